// The older library's settings container over a print-settings ticket: the
// ticket's items read as a job's options dictionary, each setting under its
// code name (the job-dictionary container's rules). It only reads; writes to
// it change a copy of the items, never the ticket. It holds no debug-dump
// setting ("QVDumpRawImage", "QVPrintToDisk"): a job's options never switch
// a dump on.
#ifndef TICKETSETTINGS_ATICKETSETTINGSCONTAINER_H
#define TICKETSETTINGS_ATICKETSETTINGSCONTAINER_H

#include <legacyutility/ATamselTicketUnique.h>
#include <ticketsettings/AForwardingSettingsContainer.h>

class AJobDictionarySettingsContainer;

namespace classic {

class ATicketSettingsContainer final : public AForwardingSettingsContainer {
public:
    // The items of the ticket's top level as they are now; an empty handle
    // gives an empty container. AQVInternalException when no container can
    // be made.
    explicit ATicketSettingsContainer(ATamselTicketUnique const& ticket);
    ATicketSettingsContainer(ATicketSettingsContainer const&) = delete;
    ATicketSettingsContainer& operator=(ATicketSettingsContainer const&) = delete;
    ~ATicketSettingsContainer() override;

private:
    trvutils::ISettingsContainer& Target() const override;

    AJobDictionarySettingsContainer* container_ = nullptr;
};

}  // namespace classic

#endif
