// A choice of a PPD option: its name and text, over libcups' record (borrowed
// from the dialog's opened PPD).
#ifndef TRV_DISCSETTINGS_TRVPPDCHOICE_H
#define TRV_DISCSETTINGS_TRVPPDCHOICE_H

#include <cups/ppd.h>

#include <QString>

#include <memory>

namespace discsettings {

class TRVPPDChoice {
public:
    // Null for a null record.
    static std::shared_ptr<TRVPPDChoice> choiceWithPPDChoice(ppd_choice_t* choice);
    explicit TRVPPDChoice(ppd_choice_t* choice);

    ppd_choice_t* ppdChoice() const { return choice_; }
    // The name as ASCII, the text as UTF-8; null strings when the record's
    // bytes are not of that encoding.
    QString choiceName() const;
    QString choiceText() const;

private:
    ppd_choice_t* choice_;
};

// The record's fixed-size field as text, null when it is not ASCII / UTF-8.
QString ASCIIField(const char* field, size_t size);
QString UTF8Field(const char* field, size_t size);

}  // namespace discsettings

#endif
