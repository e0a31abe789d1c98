/*
 * Runs the smart-group editor as a modal window and stores its result. openSmartGroupEditor loads
 * the parent's reused editor with a group, blocks while the window runs, and hands name, rules and
 * match style to the callback only after OK, which it learns from a notification.
 * KLDApplySmartGroupEditorAnswer turns such an answer into a new group, which replaces the edited
 * one in the manager or is added to it.
 */
#include "KLDWidgets/KLDSmartGroupEditor.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDSmartGroupsManager.h>

#include <QApplication>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "KLDSmartGroupWindowController.h"

namespace kld {

namespace {

// A parent's editor, a child object of it under this name.
constexpr const char* kHolderName = "KLDSmartGroupEditor";

class EditorHolder : public QObject {
public:
    explicit EditorHolder(QObject* parent) : QObject(parent) { setObjectName(QString::fromUtf8(kHolderName)); }
    KLDSmartGroupWindowController editor;
};

// Reuses the holder among the owner's children or makes one, so the editor lives as long as its
// owner; without a parent the application object owns it. EditorHolder declares no Q_OBJECT, hence
// dynamic_cast and not qobject_cast.
KLDSmartGroupWindowController& EditorOf(QWidget* parent)
{
    QObject* owner = parent ? static_cast<QObject*>(parent) : QApplication::instance();
    for (QObject* child : owner->children()) {
        if (auto* holder = dynamic_cast<EditorHolder*>(child))
            return holder->editor;
    }
    return (new EditorHolder(owner))->editor;
}

struct Finish {
    KLDSmartGroupWindowController* editor;
    bool finished = false;
};

void DidFinish(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<Finish*>(observer)->finished = true;
}

bool NameIsTaken(const KLDSmartGroupsManager& manager, const std::string& name, const KLDSmartGroup* edited)
{
    const KLDSmartGroupRef holder = manager.smartGroupWithName(name);
    return holder && holder.get() != edited;
}

}  // namespace

bool openSmartGroupEditor(QWidget* parent, KLDSmartGroupRef group,
                          const std::function<void(const KLDSmartGroupEditorAnswer&)>& answer)
{
    KLDSmartGroupWindowController& editor = EditorOf(parent);
    editor.setRepresentedObject(group);
    editor.updateWithSmartGroup(group.get());
    Finish finish{&editor};
    const TRVCFOwner<CFStringRef> name(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(kKLDSmartGroupWindowDidFinishNotification.data()),
        static_cast<CFIndex>(kKLDSmartGroupWindowDidFinishNotification.size()), kCFStringEncodingUTF8, false));
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // Filtered by object: ok() posts with its controller, so another parent's editor cannot set
    // this flag.
    CFNotificationCenterAddObserver(center, &finish, DidFinish, name.get(), &editor,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    editor.showWindow();
    // finish lives on this stack frame, so the center must forget its address before the function
    // returns.
    CFNotificationCenterRemoveEveryObserver(center, &finish);
    if (!finish.finished)
        return false;
    if (answer)
        answer({editor.smartGroupName(), editor.smartGroupRules(), editor.matchStyle(), editor.representedObject()});
    editor.setRepresentedObject(nullptr);
    return true;
}

KLDSmartGroupRef KLDApplySmartGroupEditorAnswer(KLDSmartGroupsManager& manager, const KLDSmartGroupEditorAnswer& answer)
{
    std::optional<std::size_t> index;
    // An edited group that has left the manager yields null and changes nothing.
    if (answer.editedGroup) {
        index = manager.indexOfSmartGroup(answer.editedGroup.get());
        if (!index)
            return nullptr;
    }
    // The name stays when no other group has it; a numbered one must be
    // free of every group.
    std::string name = answer.name;
    // While another group is called Work, the answer Work becomes Work 1, or Work 2 if that is
    // taken. Numbered names get no exception for the edited group, so renaming Work 1 to Work
    // gives Work 2.
    if (NameIsTaken(manager, name, answer.editedGroup.get())) {
        unsigned long number = 1;
        do
            name = answer.name + " " + std::to_string(number++);
        while (manager.smartGroupWithName(name));
    }
    KLDSmartGroupRef made = KLDSmartGroupsManager::smartGroupWithName(std::move(name), answer.rules, answer.matchStyle);
    if (index)
        manager.replaceSmartGroupAtIndex(*index, made);
    else
        manager.addSmartGroup(made);
    manager.update();
    return made;
}

}  // namespace kld
