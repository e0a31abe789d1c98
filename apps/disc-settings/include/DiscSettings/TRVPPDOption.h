// A PPD option with its choices and the choice the panel holds as current.
// Changes of the current choice through validateCurrentChoice go to the
// print dialog, which marks the PPD; the wrapper never writes a PPD record.
#ifndef TRV_DISCSETTINGS_TRVPPDOPTION_H
#define TRV_DISCSETTINGS_TRVPPDOPTION_H

#include <cups/ppd.h>

#include <QString>

#include <memory>
#include <vector>

#include "DiscSettings/PPDError.h"
#include "DiscSettings/TRVPPDChoice.h"
#include "PrintDialog/PDECallback.h"

namespace discsettings {

class TRVPPDOption {
public:
    using Callback = std::shared_ptr<printdialog::PDECallback>;
    // Null when the name or callback is missing, the dialog has no PPD, the
    // name is not ASCII or the PPD has no option of that keyword.
    static std::shared_ptr<TRVPPDOption> optionWithName(const QString& name, Callback callback);
    // Null for a null record or callback.
    static std::shared_ptr<TRVPPDOption> optionWithPPDOption(ppd_option_t* option, Callback callback);
    TRVPPDOption(ppd_option_t* option, Callback callback);

    ppd_option_t* ppdOption() const { return option_; }
    QString optionName() const;
    QString optionText() const;
    // One per record choice, in record order.
    const std::vector<std::shared_ptr<TRVPPDChoice>>& choices() const { return choices_; }

    // The current choice; when none is held, the PPD's default choice is
    // taken (null when the option has no choice of the default's name).
    std::shared_ptr<TRVPPDChoice> currentChoice();
    void setCurrentChoice(std::shared_ptr<TRVPPDChoice> choice) { current_ = std::move(choice); }
    // The first choice of that name (byte comparison); null for none.
    std::shared_ptr<TRVPPDChoice> findPPDChoice(const char* name) const;
    // Takes the choice of that name; keeps the current one when there is none.
    void setCurrentChoiceWithString(const QString& name);
    // Takes the choice the PPD has marked for this keyword (none held when
    // the wrapper has no choice of that name); nothing when none is marked.
    void adoptMarkedChoice(ppd_file_t* ppd);
    // Forgets the current choice: the next read takes the PPD's default.
    void setModelChoiceDefault() { current_.reset(); }
    // Whether the dialog marks the proposed choice; on a refusal `error`
    // (when given) becomes a "ppdConflict" error of code 1.
    bool validateCurrentChoice(const std::shared_ptr<TRVPPDChoice>* value, PPDError* error) const;

private:
    ppd_option_t* option_;
    Callback callback_;
    std::vector<std::shared_ptr<TRVPPDChoice>> choices_;
    std::shared_ptr<TRVPPDChoice> current_;
};

}  // namespace discsettings

#endif
