// Attribute paths of the printer description that the older printer
// information reads (below the model's node unless they start with "tamsel").
#ifndef LEGACYPRINTERINFO_PRINTERINFODEFS_H
#define LEGACYPRINTERINFO_PRINTERINFODEFS_H

namespace classic::PrinterInfoDefs {

// A blank separates the steps of a path. The constants holding a single name are often passed as
// one child name or appended as one path component, so they must stay a single step.
inline constexpr char kPrinterInfoAttr[] = "tamsel printers";
inline constexpr char kPrinterTicketStdAttr[] = "printer-ticket standard";
inline constexpr char kPBMInfoAttr[] = "pbm-info";
// Used in two ways: as the name of the child that the list readers leave out, and as the path to
// the name of the default entry.
inline constexpr char kDefaultTagAttr[] = "Default";
inline constexpr char kIconFileAttr[] = "icon-file";
inline constexpr char kPDEsAttr[] = "other-printer-settings PDEs";
// Lies below kPrinterTicketStdAttr, so the same node also turns up in the table of the standard
// printer ticket.
inline constexpr char kSupportsColorAttr[] = "printer-ticket standard PMSupportsColor";
inline constexpr char kSupportsBrightness[] = "other-printer-settings supports-brightness";
inline constexpr char kSupportsSaturation[] = "other-printer-settings supports-saturation";
inline constexpr char kSupportsColorTone[] = "other-printer-settings supports-colortone";
inline constexpr char kSupportsAutoDuplex[] = "other-printer-settings supports-auto-duplex";
inline constexpr char kShipsWithAutoDuplexer[] = "other-printer-settings ships-with-auto-duplexer";
inline constexpr char kSupportsAutoCutter[] = "other-printer-settings supports-autocutter";
inline constexpr char kSupportsPenConfigUI[] = "other-printer-settings supports-pen-config-ui";
inline constexpr char kReversePageOrderDefault[] = "other-printer-settings reverse-page-order-default";
// This and the next two are tested for presence, so a node whose value is false still counts as
// yes.
inline constexpr char kSupportsOptimization[] = "other-printer-settings supports-optimization";
inline constexpr char kDuplexerCustomPaperInfoAttr[] = "other-printer-settings duplexer-custom-paper-info";
inline constexpr char kDontValidateCustomPaperSizeAttr[] = "other-printer-settings dont-validate-custom-paper-size";
// In 1/2400 inch, like the paper lengths and margins.
inline constexpr char kMaxPrintSwathWidthAttr[] = "other-printer-settings maximum-print-swath-width";
inline constexpr char kCustomColorSyncProfilesAttr[] = "other-printer-settings custom-colorsync-profiles";
// This and the next two also serve as the start of longer paths, with the code name of an entry
// and one of its children appended.
inline constexpr char kMediaSizeAttr[] = "job-template custom PMPaperInfo";
inline constexpr char kMediaTypeAttr[] = "job-template custom PMPaperType";
inline constexpr char kMediaSrcAttr[] = "job-template custom PMPaperSource";
inline constexpr char kPrintQualitiesAttr[] = "job-template custom TRVPrintQualities";
inline constexpr char kColorModeAttr[] = "job-template custom TRVColorModes";
inline constexpr char kPenConfigurationsAttr[] = "job-template custom TRVPenConfigurations";
// Holds lists of profiles, not profiles, so reading it takes two nested loops.
inline constexpr char kColorSyncProfileListAttr[] = "printer-ticket custom colorsync-profiles";
// Sits below one paper size, as does kDisallowedQualitiesAttr. kPaperTypeQualitiesAttr sits below
// one paper type.
inline constexpr char kDisallowedMediaTypesAttr[] = "disallowed-media-types";
inline constexpr char kDisallowedQualitiesAttr[] = "disallowed-qualities";
inline constexpr char kPaperTypeQualitiesAttr[] = "print-quality";
inline constexpr char kInstallableAttr[] = "installable";
inline constexpr char kShipsWithAttr[] = "ships-with";
inline constexpr char kOversprayAttr[] = "overspray-size";
// Sits below one paper source and holds the minimum, maximum and margin nodes.
inline constexpr char kCustomPaperInfoAttr[] = "custom-paper-info";
inline constexpr char kCustomPaperMinimumAttr[] = "minimum";
inline constexpr char kCustomPaperMaximumAttr[] = "maximum";
// Lengths are scaled by the vertical resolution and widths by the horizontal one.
inline constexpr char kPaperLengthAttr[] = "Physical-Length";
inline constexpr char kPaperWidthAttr[] = "Physical-Width";
inline constexpr char kMarginInfoAttr[] = "margin-information";
inline constexpr char kTopMarginAttr[] = "Top-Margin";
inline constexpr char kLeftMarginAttr[] = "Left-Margin";
inline constexpr char kBottomMarginAttr[] = "Bottom-Margin";
inline constexpr char kRightMarginAttr[] = "Right-Margin";
inline constexpr char kMarvishSettingsAttr[] = "marvish-settings";
// Within one mapping record, this child is the number searched for and kTamselAttr the text
// returned.
inline constexpr char kMarvishAttr[] = "marvish";
inline constexpr char kTamselAttr[] = "tamsel";
inline constexpr char kRendererInfoAttr[] = "renderer-info";
inline constexpr char kToRendererAttr[] = "to-renderer";

}  // namespace classic::PrinterInfoDefs

#endif
