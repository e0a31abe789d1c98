// The print dialog's media type and quality panel over the PPD options it
// follows, and the extension's entry that offers it beside the disc panel.
#ifndef TRV_DISCSETTINGS_TRVTYPEANDQUALITYPDE_H
#define TRV_DISCSETTINGS_TRVTYPEANDQUALITYPDE_H

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DiscSettings/TRVDiskPrintingPDE.h"
#include "DiscSettings/TRVPPDOption.h"

namespace discsettings {

class TRVTypeAndQualityPDE {
public:
    // Null when the callback is missing or the PPD lacks any of the options.
    static std::unique_ptr<TRVTypeAndQualityPDE> pdeWithPDECallback(TRVPPDOption::Callback callback);

    static QStringList supportedPPDOptionKeys();
    QString panelName() const;
    static QString panelKind();
    const std::map<QString, std::shared_ptr<TRVPPDOption>>& supportedOptions() const { return options_; }
    std::shared_ptr<TRVPPDOption> MediaType() const { return option("MediaType"); }
    std::shared_ptr<TRVPPDOption> OutputMode() const { return option("OutputMode"); }
    std::shared_ptr<TRVPPDOption> TRVColorMode() const { return option("TRVColorMode"); }

    // The dialog changed a choice itself: the option follows, unless it has
    // no choice of that name.
    void PPDOptionKeyValueDidChange(const QString& keyword, const QString& choice);
    // Every option back to the PPD's default, then to what the dialog marked.
    bool restoreValues();
    bool saveValues() const { return true; }
    // Option text to choice text for the colour mode, the quality and the
    // media, each only when both texts are there.
    std::vector<std::pair<QString, QString>> summaryInfo() const;

private:
    std::shared_ptr<TRVPPDOption> option(const char* keyword) const;
    TRVPPDOption::Callback callback_;
    std::map<QString, std::shared_ptr<TRVPPDOption>> options_;
};

// The extension's panels for a panel type: none for another type; the media
// panel first, then the disc panel, each when the PPD allows it; no list
// (nullopt) when neither can be made.
struct PDEPanels {
    std::unique_ptr<TRVTypeAndQualityPDE> typeAndQuality;
    std::unique_ptr<TRVDiskPrintingPDE> diskPrinting;
    size_t size() const { return (typeAndQuality ? 1 : 0) + (diskPrinting ? 1 : 0); }
};
inline constexpr const char* kPrintDialogPanelType = "BDB091F4-E57F-11D3-B5CC-0050E4603277";
std::optional<PDEPanels> PDEPanelsForType(const QString& type, TRVPPDOption::Callback callback);

}  // namespace discsettings

#endif
