// One selectable value of a UI option: *Option Choice/Translation: "code".
#ifndef PPDGEN_IPPDCHOICE_H
#define PPDGEN_IPPDCHOICE_H

#include <ppdgen/IPPDObject.h>
#include <ppdgen/PPDLibcups.h>

namespace PPDGeneration {

class IPPDOption;

class IPPDChoice : public IPPDObject {
public:
    static IPPDChoice* Create(AQVString const& keyword, AQVString const& userText, AQVString const& code,
                              AQVString const& comment);
    static IPPDChoice* Create(ppd_choice_s const* choice);

    IPPDChoice* Clone() override = 0;

    virtual AQVString GetKeyword() const = 0;
    virtual void SetKeyword(AQVString const& keyword) = 0;
    virtual AQVString GetUserText() const = 0;
    virtual void SetUserText(AQVString const& text) = 0;  // also clears the translations
    virtual AQVString GetCode() const = 0;
    virtual void SetCode(AQVString const& code) = 0;
    virtual IPPDOption* GetOption() const = 0;
    virtual void SetOption(IPPDOption* option) = 0;
    // Keyword, user text and code equal (literally).
    virtual bool IsEqual(IPPDChoice const* other) const = 0;
    virtual bool IsNotEqual(IPPDChoice const* other) const = 0;
};

}  // namespace PPDGeneration

#endif
