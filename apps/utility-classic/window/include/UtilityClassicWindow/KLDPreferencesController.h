// The preferences panel of the single-device utility: the advanced mode
// (advanced tasks are listed) and how many recent printers the menu lists.
// It registers both defaults, edits them and announces each change with
// "KLDUserDefaultsDidChangeNotification" on the local notification center
// (object null, user info {changed key: new value}). The check box follows
// that notification only, so that a mode the application switches back
// after a cancelled change shows right.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDPREFERENCESCONTROLLER_H
#define TRV_UTILITYCLASSICWINDOW_KLDPREFERENCESCONTROLLER_H

#include <CoreFoundation/CoreFoundation.h>

#include <QPointer>

class QCheckBox;
class QLineEdit;
class QSlider;
class QWidget;

namespace appkit {
class NSUserDefaults;
}

namespace kldclassic {

inline constexpr const char* kKLDUserDefaultsDidChangeNotification = "KLDUserDefaultsDidChangeNotification";

class KLDPreferencesController {
public:
    // The field's and the slider's range.
    static constexpr int kMinRecents = 0, kMaxRecents = 30;

    explicit KLDPreferencesController(appkit::NSUserDefaults& defaults);
    ~KLDPreferencesController();
    KLDPreferencesController(const KLDPreferencesController&) = delete;
    KLDPreferencesController& operator=(const KLDPreferencesController&) = delete;

    QWidget* panel() const { return panel_; }
    QCheckBox* advancedCheck() const { return advancedCheck_; }
    QLineEdit* recentField() const { return recentField_; }
    QSlider* recentSlider() const { return recentSlider_; }

    // Actions: the check box flips the stored mode; the field or the slider
    // stores its number when it differs from the stored one.
    void showAdvancedOptions();
    void setNumberOfRecents(int value);
    void showAboutBox();

    // A change announced by anyone (not this controller): the check box
    // takes an "AdvancedMode" it carries.
    void processDefaultsChange(const void* object, CFDictionaryRef userInfo);

private:
    appkit::NSUserDefaults& defaults_;
    QPointer<QWidget> panel_;
    QCheckBox* advancedCheck_ = nullptr;
    QLineEdit* recentField_ = nullptr;
    QSlider* recentSlider_ = nullptr;
};

// Posts the change of one default: {key: value}, object null.
void PostUserDefaultsDidChange(CFStringRef key, CFPropertyListRef value);

}  // namespace kldclassic

#endif
