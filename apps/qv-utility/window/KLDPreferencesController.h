// The utility's preferences: what the next start opens ("postLaunchAction":
// "openLastSession", the windows of the last session, or "openTolvast",
// one window only), and the about panel. Made at start-up, it registers
// "openLastSession" as the default; its window and panel are built when
// first shown.
#ifndef TRV_QVUTILITY_KLDPREFERENCESCONTROLLER_H
#define TRV_QVUTILITY_KLDPREFERENCESCONTROLLER_H

#include <CoreFoundation/CFString.h>

#include <QPointer>

class QLabel;
class QRadioButton;
class QWidget;
namespace appkit {
class NSUserDefaults;
}

namespace kld::utility {

inline constexpr const char* kKLDPostLaunchActionKey = "postLaunchAction";
inline constexpr const char* kKLDOpenLastSession = "openLastSession";
inline constexpr const char* kKLDOpenTolvast = "openTolvast";

// The choice's row of a "postLaunchAction" value (0 the last session, 1
// anything else), and the value a row stores (none for another row).
int KLDPostLaunchActionRow(CFTypeRef value);
CFStringRef KLDPostLaunchActionOfRow(int row);

class KLDPreferencesController {
public:
    explicit KLDPreferencesController(appkit::NSUserDefaults& defaults);
    ~KLDPreferencesController();
    KLDPreferencesController(const KLDPreferencesController&) = delete;
    KLDPreferencesController& operator=(const KLDPreferencesController&) = delete;

    // The choice's action: stores the row's value.
    void setPostLaunchAction(int row);
    void showPreferences();
    void showAboutBox();

    // Built on first use.
    QWidget* preferencesWindow();
    QRadioButton* launchActionRow(int row);
    QWidget* aboutBox();
    QLabel* nameField();
    QLabel* versionField();
    QLabel* copyrightField();

private:
    void buildPreferences();
    void buildAboutBox();

    appkit::NSUserDefaults& defaults_;
    QPointer<QWidget> preferences_;
    QRadioButton* rows_[2] = {nullptr, nullptr};
    QPointer<QWidget> about_;
    QLabel* name_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* copyright_ = nullptr;
};

}  // namespace kld::utility

#endif
