// The load policy decides, while description files are read, which elements
// enter the tree, and, while they are merged, where a node of a later file
// goes. AKorvathAttribLoadPolicy is the driver's policy.
#ifndef PRINTERDB_AATTRIBLOADPOLICY_H
#define PRINTERDB_AATTRIBLOADPOLICY_H

#include <trvutils/AQVString.h>

class AAttribute;

class AAttribLoadPolicy {
public:
    virtual ~AAttribLoadPolicy() = default;
    virtual bool ShouldLoad(AAttribute* parent, AAttribute* child) = 0;
    virtual bool IndexChildByName(AAttribute* parent, AAttribute* child) = 0;
    // 0: `found` is the node of `target` that `child` merges into; 1: none.
    virtual int FindMergeTarget(AAttribute* target, AAttribute* child, AAttribute*& found) = 0;
    virtual bool IsPlatformSupported(trvutils::AQVString const& platform) = 0;
};

class AKorvathAttribLoadPolicy : public AAttribLoadPolicy {
public:
    enum CodeBase : int {
        kCodeBaseTamsel = 0,
        kCodeBaseTessik = 1,
    };

    // Owned by the caller. A set printers-root flag loads the elements
    // directly below "tamsel printers" whatever their "Platform" says.
    static AKorvathAttribLoadPolicy* Create(CodeBase codeBase, int printersRoot);

    AKorvathAttribLoadPolicy(CodeBase codeBase, int printersRoot) : codeBase_(codeBase), printersRoot_(printersRoot) {}

    bool ShouldLoad(AAttribute* parent, AAttribute* child) override;
    bool IndexChildByName(AAttribute* parent, AAttribute* child) override;
    int FindMergeTarget(AAttribute* target, AAttribute* child, AAttribute*& found) override;
    bool IsPlatformSupported(trvutils::AQVString const& platform) override;

    CodeBase GetCodeBase() const { return codeBase_; }
    // "Tamsel" for code base 0, "Tessik" otherwise.
    trvutils::AQVString GetCodeBaseName() const;
    int GetPrintersRoot() const { return printersRoot_; }
    void SetPrintersRoot(int printersRoot) { printersRoot_ = printersRoot; }

private:
    CodeBase codeBase_;
    int printersRoot_;
};

#endif
