/*
 * Models the media and quality panel as a map from PPD keywords to options, and builds the set of
 * panels for the print dialog. Restoring gives each option its model default and then lets a
 * choice marked in the host's PPD replace it. Later changes reported by the host move the matching
 * option's selection, and the summary reads the selections back as display texts.
 */
#include "DiscSettings/TRVTypeAndQualityPDE.h"

#include <AppKit/BundleResources.h>

namespace discsettings {

std::unique_ptr<TRVTypeAndQualityPDE> TRVTypeAndQualityPDE::pdeWithPDECallback(TRVPPDOption::Callback callback)
{
    if (!callback || !callback->ppdFile())
        return nullptr;
    auto panel = std::make_unique<TRVTypeAndQualityPDE>();
    // One missing keyword gives up the whole panel. summaryInfo() relies on this: it uses its
    // options without a null check.
    for (const QString& keyword : supportedPPDOptionKeys()) {
        auto option = TRVPPDOption::optionWithName(keyword, callback);
        if (!option)
            return nullptr;
        panel->options_.emplace(keyword, std::move(option));
    }
    panel->callback_ = std::move(callback);
    return panel;
}

QStringList TRVTypeAndQualityPDE::supportedPPDOptionKeys()
{
    return {QStringLiteral("MediaType"), QStringLiteral("OutputMode"), QStringLiteral("TRVColorMode"),
            QStringLiteral("Resolution"), QStringLiteral("ColorModel")};
}

QString TRVTypeAndQualityPDE::panelName() const
{
    return appkit::LocalizedString(QStringLiteral("Media Type/Quality"));
}

QString TRVTypeAndQualityPDE::panelKind()
{
    return QStringLiteral("com.varnholt.print.pde.type_and_qulity");
}

std::shared_ptr<TRVPPDOption> TRVTypeAndQualityPDE::option(const char* keyword) const
{
    const auto found = options_.find(QString::fromLatin1(keyword));
    return found == options_.end() ? nullptr : found->second;
}

void TRVTypeAndQualityPDE::PPDOptionKeyValueDidChange(const QString& keyword, const QString& choice)
{
    // A keyword outside this panel is ignored, and a choice the option does not know leaves its
    // selection alone.
    if (keyword.isEmpty() || choice.isEmpty())
        return;
    const auto found = options_.find(keyword);
    if (found != options_.end())
        found->second->setCurrentChoiceWithString(choice);
}

bool TRVTypeAndQualityPDE::restoreValues()
{
    // The defaults must come first: adoptMarkedChoice() changes nothing for an unmarked option,
    // which then keeps its default, while the reverse order would overwrite the marked choices.
    for (auto& [keyword, option] : options_)
        option->setModelChoiceDefault();
    for (auto& [keyword, option] : options_)
        option->adoptMarkedChoice(callback_->ppdFile());
    return true;
}

std::vector<std::pair<QString, QString>> TRVTypeAndQualityPDE::summaryInfo() const
{
    std::vector<std::pair<QString, QString>> summary;
    // The list fixes the order of the summary, which the map's key order would not give.
    for (const auto& option : {TRVColorMode(), OutputMode(), MediaType()}) {
        const auto choice = option->currentChoice();
        if (!choice || option->optionText().isNull() || choice->choiceText().isNull())
            continue;
        summary.emplace_back(option->optionText(), choice->choiceText());
    }
    return summary;
}

std::optional<PDEPanels> PDEPanelsForType(const QString& type, TRVPPDOption::Callback callback)
{
    // Another panel type gets an empty set, whereas nullopt is kept for the right type when
    // neither panel could be built.
    PDEPanels panels;
    if (type.isNull() || type != QString::fromLatin1(kPrintDialogPanelType))
        return panels;
    panels.typeAndQuality = TRVTypeAndQualityPDE::pdeWithPDECallback(callback);
    panels.diskPrinting = TRVDiskPrintingPDE::pdeWithPDECallback(callback);
    if (panels.size() == 0)
        return std::nullopt;
    return panels;
}

}  // namespace discsettings
