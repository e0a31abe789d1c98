/*
 * Wraps one option of a CUPS PPD file together with its choices and the choice now selected. The
 * factories turn unusable input into null, and the constructor wraps the choices once, in PPD
 * order. The selection begins as the PPD's default, then moves by name or to whatever is marked in
 * the PPD. The raw option is only borrowed from the ppd_file_t, so that file must stay open as
 * long as the wrapper is in use.
 */
#include "DiscSettings/TRVPPDOption.h"

#include <cstring>

namespace discsettings {

namespace {

// toLatin1() would turn a foreign character into '?' or a high byte, so names are checked first
// and the lookup sees exactly what the caller passed.
bool IsASCII(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

}  // namespace

std::shared_ptr<TRVPPDOption> TRVPPDOption::optionWithName(const QString& name, Callback callback)
{
    if (name.isNull() || !callback || !callback->ppdFile() || !IsASCII(name))
        return nullptr;
    ppd_option_t* option = ppdFindOption(callback->ppdFile(), name.toLatin1().constData());
    return option ? std::make_shared<TRVPPDOption>(option, std::move(callback)) : nullptr;
}

std::shared_ptr<TRVPPDOption> TRVPPDOption::optionWithPPDOption(ppd_option_t* option, Callback callback)
{
    return option && callback ? std::make_shared<TRVPPDOption>(option, std::move(callback)) : nullptr;
}

TRVPPDOption::TRVPPDOption(ppd_option_t* option, Callback callback) : option_(option), callback_(std::move(callback))
{
    for (int i = 0; i < option_->num_choices; ++i)
        choices_.push_back(TRVPPDChoice::choiceWithPPDChoice(&option_->choices[i]));
}

QString TRVPPDOption::optionName() const
{
    return ASCIIField(option_->keyword, sizeof option_->keyword);
}

QString TRVPPDOption::optionText() const
{
    return UTF8Field(option_->text, sizeof option_->text);
}

std::shared_ptr<TRVPPDChoice> TRVPPDOption::currentChoice()
{
    // The default is looked up on first use; a null result is not remembered, so the next call
    // looks again.
    if (!current_)
        current_ = findPPDChoice(option_->defchoice);
    return current_;
}

std::shared_ptr<TRVPPDChoice> TRVPPDOption::findPPDChoice(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& choice : choices_)
        if (choice && std::strcmp(choice->ppdChoice()->choice, name) == 0)
            return choice;
    return nullptr;
}

void TRVPPDOption::setCurrentChoiceWithString(const QString& name)
{
    if (name.isNull() || !IsASCII(name))
        return;
    // An unknown name leaves the earlier selection as it was.
    if (auto choice = findPPDChoice(name.toLatin1().constData()))
        current_ = std::move(choice);
}

void TRVPPDOption::adoptMarkedChoice(ppd_file_t* ppd)
{
    if (!ppd)
        return;
    // With nothing marked for this keyword the selection stays unchanged.
    ppd_choice_t* marked = ppdFindMarkedChoice(ppd, option_->keyword);
    if (marked)
        current_ = findPPDChoice(marked->choice);
}

bool TRVPPDOption::validateCurrentChoice(const std::shared_ptr<TRVPPDChoice>* value, PPDError* error) const
{
    if (!value)
        return false;
    // A null choice is put to the host as an empty string, while a null value pointer is refused
    // without asking. The selection itself is not touched here; the caller sets it after a yes.
    const QString choice = *value ? (*value)->choiceName() : QString();
    const bool accepted = callback_->willChangePPDOptionKeyValue(optionName().toStdString(), choice.toStdString());
    if (!accepted && error)
        *error = PPDError{kPPDConflictErrorDomain, 1, {}, {}};
    return accepted;
}

}  // namespace discsettings
