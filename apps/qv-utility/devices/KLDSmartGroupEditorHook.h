// How the device list opens the smart-group editor: one function, set by
// whoever provides the editor, that opens it on a group (null: a new
// group) over a window and answers once, with the edited name (trimmed),
// rules and match style on OK, or nothing on Cancel.
#ifndef TRV_QVUTILITY_KLDSMARTGROUPEDITORHOOK_H
#define TRV_QVUTILITY_KLDSMARTGROUPEDITORHOOK_H

#include <KLDCommonLib/KLDSmartGroup.h>
#include <KLDCommonLib/KLDSmartGroupRule.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kld::utility {

struct KLDSmartGroupEditorResult {
    std::string name;
    std::vector<KLDSmartGroupRule> rules;
    std::int32_t matchStyle = KLDSmartGroup::kMatchAll;
};

using KLDSmartGroupEditorFinished = std::function<void(std::optional<KLDSmartGroupEditorResult>)>;
using KLDSmartGroupEditorOpener =
    std::function<void(QWidget* window, const KLDSmartGroupRef& group, KLDSmartGroupEditorFinished finished)>;

// The editor the device lists open (none set: New and Edit do nothing).
void KLDSetSmartGroupEditorOpener(KLDSmartGroupEditorOpener opener);
const KLDSmartGroupEditorOpener& KLDSmartGroupEditorOpenerFunction();

}  // namespace kld::utility

#endif
