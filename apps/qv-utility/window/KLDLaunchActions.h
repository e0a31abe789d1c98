// The tasks a device window selects for launch actions: an action names a
// task bundle, or an entry of the model configuration's "actionsMap" that
// names its task and the call the task gets once shown. A selection waits
// for the change guard and is posted as "SelectTask" with the window's
// controller as object. Task bundles built for another application that
// the window's connection found are said in an alert.
#ifndef TRV_QVUTILITY_KLDLAUNCHACTIONS_H
#define TRV_QVUTILITY_KLDLAUNCHACTIONS_H

#include <KLDCommonLib/KLDAppleEventListener.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace objc {
class Invocation;
class Object;
}  // namespace objc

namespace kld::utility {

class KLDUtilityWindowController;

// The task a launch action selects: its bundle's name, and the call it
// gets once shown (none when the action names none).
struct KLDTaskRequest {
    std::string pluginName;
    std::shared_ptr<objc::Invocation> invocation;
};

class KLDLaunchActions {
public:
    explicit KLDLaunchActions(KLDUtilityWindowController& window);
    ~KLDLaunchActions();

    void applyLaunchOptions(const KLDLaunchOptions& options);
    void performAction(const std::string& action, const std::vector<std::string>& arguments);
    // Selects the task once the guard allows; false for an empty name.
    bool selectTaskWithBundleName(const std::string& name, std::shared_ptr<objc::Invocation> invocation);
    // The guard allowed the selection asked with `request`.
    void performSelectTask(objc::Object* request);
    // The task selected last.
    const std::optional<KLDTaskRequest>& selectedTask() const { return selectedTask_; }

    // Task bundles built for another application were found
    // (kIncompatiblePluginsFoundNotification): an alert when `connection`
    // is this window's.
    void incompatibleTasksFound(const void* connection);

private:
    KLDUtilityWindowController& window_;
    std::optional<KLDTaskRequest> selectedTask_;
};

}  // namespace kld::utility

#endif
