/*
 * Joins a custom PPD option with the numeric parameters it must have, and turns their current
 * values into one choice text. The factory returns an object only when the option and each
 * required parameter are found, so callers need no half-built state. The CUPS structures are held
 * by raw pointer and belong to the open PPD file, which must outlive this object.
 */
#include "DiscSettings/TRVCustomPPDOption.h"

#include <cstring>

#include "DiscSettings/DiscConstants.h"

namespace discsettings {

std::shared_ptr<TRVCustomPPDOption> TRVCustomPPDOption::PPDCustomOptionWithName(const QString& name,
                                                                                const QStringList& requiredParameters,
                                                                                TRVPPDOption::Callback callback)
{
    if (name.isNull() || !callback || !callback->ppdFile())
        return nullptr;
    // The round trip rejects names CUPS could not match: toLatin1 turns characters beyond Latin-1
    // into "?", other non-ASCII bytes give an empty result, and an embedded NUL cuts the text
    // short. The extra 1 covers the terminator.
    const QString ascii = ASCIIField(name.toLatin1().constData(), static_cast<size_t>(name.size()) + 1);
    if (ascii != name)
        return nullptr;
    ppd_coption_t* custom = ppdFindCustomOption(callback->ppdFile(), name.toLatin1().constData());
    if (!custom || !custom->option)
        return nullptr;
    auto option = TRVPPDOption::optionWithPPDOption(custom->option, callback);
    if (!option)
        return nullptr;
    Parameters parameters;
    for (const QString& required : requiredParameters) {
        if (ASCIIField(required.toLatin1().constData(), static_cast<size_t>(required.size()) + 1) != required)
            return nullptr;
        auto parameter = TRVPPDNumberParameter::parameterWithPPDParameter(
            ppdFindCustomParam(custom, required.toLatin1().constData()));
        if (!parameter)
            return nullptr;
        parameters.emplace_back(required, std::move(parameter));
    }
    return std::make_shared<TRVCustomPPDOption>(std::move(option), custom, std::move(parameters), std::move(callback));
}

TRVCustomPPDOption::TRVCustomPPDOption(std::shared_ptr<TRVPPDOption> option, ppd_coption_t* customOption,
                                       Parameters parameters, TRVPPDOption::Callback callback)
    : option_(std::move(option)),
      customOption_(customOption),
      parameters_(std::move(parameters)),
      callback_(std::move(callback))
{
}

// Returns null for an unknown name; with duplicate names the first entry wins.
std::shared_ptr<TRVPPDNumberParameter> TRVCustomPPDOption::parameterForName(const QString& name) const
{
    for (const auto& [parameterName, parameter] : parameters_)
        if (parameterName == name)
            return parameter;
    return nullptr;
}

// Builds the CUPS form for several custom values, for example "{ A=22 B=118 }", in the order the
// parameters were required.
QString TRVCustomPPDOption::currentChoice() const
{
    QString choice = QStringLiteral("{ ");
    for (const auto& entry : parameters_)
        choice += entry.second->choiceElement() + u' ';
    return choice + u'}';
}

void TRVCustomPPDOption::restoreParametersFromPPD() const
{
    ppd_file_t* ppd = callback_->ppdFile();
    if (!ppd)
        return;
    const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, kClippingDiametersName);
    // Only the prefix is compared, so a marked choice with more text after the custom name also
    // counts. With another choice marked, the parameters keep their present values.
    if (!marked || std::strncmp(marked->choice, kCustomChoiceName, std::strlen(kCustomChoiceName)) != 0)
        return;
    for (const auto& entry : parameters_)
        entry.second->restoreCurrentValueFromPPD();
}

}  // namespace discsettings
