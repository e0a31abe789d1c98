// The command groups of a printer as its description lists them: below the
// model's node, "renderer-info pdl-commands" holds one element per group
// whose children are named by the command keys.
#ifndef PRINTERINFO_AXMLPDLPROVIDER_H
#define PRINTERINFO_AXMLPDLPROVIDER_H

#include <raster/IPDLProvider.h>

class AAttribute;

class AXMLPDLProvider : public IPDLProvider {
public:
    // The node is borrowed; it must outlive the provider.
    explicit AXMLPDLProvider(AAttribute* printerNode);

    // Looks the group up on every call (links followed); an empty group names
    // no group.
    void GetCommandNames(trvutils::AQVString const& group, trvutils::AArray& names) override;

private:
    AAttribute* printerNode_;
};

#endif
