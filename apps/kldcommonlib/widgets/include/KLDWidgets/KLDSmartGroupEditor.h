// The smart-group editor, as the device list opens it: to make a new smart
// group or to edit one. Each parent window keeps one editor, made on first
// use and gone with the window.
//
//   openSmartGroupEditor(window, nullptr, [&](const KLDSmartGroupEditorAnswer& answer) {
//       KLDSmartGroupRef made = KLDApplySmartGroupEditorAnswer(manager, answer);
//       ... refresh the smart-groups row; select `made` when the edited group was selected ...
//   });
#ifndef TRV_KLDWIDGETS_KLDSMARTGROUPEDITOR_H
#define TRV_KLDWIDGETS_KLDSMARTGROUPEDITOR_H

#include <KLDCommonLib/KLDSmartGroup.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kld {

class KLDSmartGroupsManager;

// What the user confirmed with OK.
struct KLDSmartGroupEditorAnswer {
    std::string name;  // without the spaces and tabs around it; may be another group's
    std::vector<KLDSmartGroupRule> rules;
    std::int32_t matchStyle = KLDSmartGroup::kMatchAll;
    KLDSmartGroupRef editedGroup;  // null for a new group
};

// Runs the editor application-modal for `group` (null: a new group, with
// the default name and one empty rule) and returns once it has closed:
// true when the user pressed OK, after `answer` got the result; false for
// Cancel or a closed window (`answer` is not called). `parent` (may be null:
// the application's editor) only owns the editor; the window opens at its
// own place. Main thread only.
bool openSmartGroupEditor(QWidget* parent, KLDSmartGroupRef group,
                          const std::function<void(const KLDSmartGroupEditorAnswer&)>& answer);

// Puts the answer into the manager: a new group is appended, an edited one
// replaced by a new group object at its place (nothing when it is no longer
// managed); the manager updates the members. The name is the answer's when
// no other group has it (an edited group keeps its own name), else the
// first free one of "name 1", "name 2" and so on. The group made, or null.
KLDSmartGroupRef KLDApplySmartGroupEditorAnswer(KLDSmartGroupsManager& manager,
                                                const KLDSmartGroupEditorAnswer& answer);

}  // namespace kld

#endif
