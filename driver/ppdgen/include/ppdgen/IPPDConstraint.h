// A constraint between two options (or choices of them), written as one or
// two *UIConstraints (or *NonUIConstraints) lines.
#ifndef PPDGEN_IPPDCONSTRAINT_H
#define PPDGEN_IPPDCONSTRAINT_H

#include <ppdgen/IPPDObject.h>
#include <ppdgen/PPDLibcups.h>

namespace PPDGeneration {

class IPPD;

class IPPDConstraint : public IPPDObject {
public:
    // Option keywords without the leading "*"; an empty choice means the whole option.
    static IPPDConstraint* Create(AQVString const& option1, AQVString const& option2, AQVString const& choice1,
                                  AQVString const& choice2, bool nonUI, AQVString const& comment);
    // From a libcups constraint; a side naming "Custom" + an option keyword
    // with the choice "True" makes it non-UI.
    static IPPDConstraint* Create(ppd_const_s const* constraint);

    IPPDConstraint* Clone() override = 0;

    virtual AQVString GetOption1() const = 0;
    virtual void SetOption1(AQVString const& option) = 0;
    virtual AQVString GetChoice1() const = 0;
    virtual void SetChoice1(AQVString const& choice) = 0;
    virtual AQVString GetOption2() const = 0;
    virtual void SetOption2(AQVString const& option) = 0;
    virtual AQVString GetChoice2() const = 0;
    virtual void SetChoice2(AQVString const& choice) = 0;
    virtual bool IsNonUI() const = 0;
    virtual void SetNonUI(bool nonUI) = 0;
    virtual IPPD* GetDocument() const = 0;
    virtual void SetDocument(IPPD* document) = 0;
    // Same flag and the same pair in either direction.
    virtual bool IsEqual(IPPDConstraint const* other) const = 0;
    virtual bool IsNotEqual(IPPDConstraint const* other) const = 0;
};

}  // namespace PPDGeneration

#endif
