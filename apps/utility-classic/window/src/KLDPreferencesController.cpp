/*
 * Shows the preferences panel and keeps its controls, the stored defaults and the rest of the
 * application in step. A change made in the panel is first written to the defaults and then
 * announced with PostUserDefaultsDidChange, so listeners that read the defaults find the new
 * value. The advanced mode check box is set from that announcement, also when another object posts
 * it. The number of recents is set directly in the field and the slider.
 */
#include "UtilityClassicWindow/KLDPreferencesController.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QWidget>

#include "AppKit/BundleResources.h"
#include "AppKit/CFQtString.h"
#include "AppKit/NSUserDefaults.h"

namespace kldclassic {

namespace {

CFStringRef const kAdvancedMode = CFSTR("AdvancedMode");
CFStringRef const kNumberOfRecents = CFSTR("NumberOfRecents");
constexpr int kDefaultNumberOfRecents = 10;

TRVCFOwner<CFStringRef> NotificationName()
{
    return TRVCFOwner<CFStringRef>(
        CFStringCreateWithCString(nullptr, kKLDUserDefaultsDidChangeNotification, kCFStringEncodingUTF8));
}

// Accepts a boolean or a number that converts to a non-zero int; null and other types count as
// off.
bool BoolValue(CFPropertyListRef value)
{
    if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    int number = 0;
    return value && CFGetTypeID(value) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &number) && number != 0;
}

int IntegerValue(CFPropertyListRef value, int fallback)
{
    int number = fallback;
    // When a conversion loses information, CFNumberGetValue returns false but may already have
    // written an approximate number, so the fallback itself is returned: a stored 2.5 gives 10,
    // not 2.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &number))
        return fallback;
    return number;
}

void PreferencesDefaultsDidChange(CFNotificationCenterRef, void* observer, CFStringRef, const void* object,
                                  CFDictionaryRef userInfo)
{
    static_cast<KLDPreferencesController*>(observer)->processDefaultsChange(object, userInfo);
}

}  // namespace

void PostUserDefaultsDidChange(CFStringRef key, CFPropertyListRef value)
{
    const void* keys[] = {key};
    const void* values[] = {value};
    const TRVCFOwner<CFDictionaryRef> userInfo(
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The sender is null, so a receiver's test for its own posts does not match and the controller
    // that made the change hears of it too. The local centre delivers before this call returns, so
    // callers must store the value first.
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), NotificationName().get(), nullptr,
                                         userInfo.get(), true);
}

KLDPreferencesController::KLDPreferencesController(appkit::NSUserDefaults& defaults) : defaults_(defaults)
{
    const int defaultRecents = kDefaultNumberOfRecents;
    const TRVCFOwner<CFNumberRef> recents(CFNumberCreate(nullptr, kCFNumberIntType, &defaultRecents));
    const void* keys[] = {kAdvancedMode, kNumberOfRecents};
    const void* values[] = {kCFBooleanFalse, recents.get()};
    const TRVCFOwner<CFDictionaryRef> registered(
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Registered values answer only for keys with no stored value, and they have to be in place
    // before the controls are filled below.
    defaults_.registerDefaults(registered.get());

    panel_ = new QWidget(nullptr, Qt::Window);
    panel_->setObjectName(QStringLiteral("Preferences"));
    panel_->setWindowTitle(appkit::LocalizedString(QStringLiteral("PreferencesTitle")));
    auto* form = new QFormLayout(panel_);
    advancedCheck_ = new QCheckBox(appkit::LocalizedString(QStringLiteral("AdvancedModeTitle")), panel_);
    recentField_ = new QLineEdit(panel_);
    recentField_->setValidator(new QIntValidator(kMinRecents, kMaxRecents, recentField_));
    recentSlider_ = new QSlider(Qt::Horizontal, panel_);
    recentSlider_->setRange(kMinRecents, kMaxRecents);
    recentSlider_->setSingleStep(1);
    form->addRow(advancedCheck_);
    form->addRow(appkit::LocalizedString(QStringLiteral("NumberOfRecentsTitle")), recentField_);
    form->addRow(QString(), recentSlider_);

    const TRVCFOwner<CFPropertyListRef> advanced(defaults_.copyObjectForKey(kAdvancedMode));
    advancedCheck_->setChecked(BoolValue(advanced.get()));
    const TRVCFOwner<CFPropertyListRef> stored(defaults_.copyObjectForKey(kNumberOfRecents));
    const int count = IntegerValue(stored.get(), kDefaultNumberOfRecents);
    recentField_->setText(QString::number(count));
    {
        const QSignalBlocker quiet(recentSlider_);
        recentSlider_->setValue(count);
    }

    // The check box shows the stored mode: the click flips the default, and
    // the notification sets the box.
    QObject::connect(advancedCheck_, &QCheckBox::clicked, panel_, [this] { showAdvancedOptions(); });
    QObject::connect(recentSlider_, &QSlider::valueChanged, panel_, [this](int value) { setNumberOfRecents(value); });
    QObject::connect(recentField_, &QLineEdit::editingFinished, panel_,
                     [this] { setNumberOfRecents(recentField_->text().toInt()); });
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, PreferencesDefaultsDidChange,
                                    NotificationName().get(), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

KLDPreferencesController::~KLDPreferencesController()
{
    // The centre holds a bare pointer to this object, so it is removed before the panel is
    // destroyed.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    // The panel has no parent to delete it. Its child controls, and the connections that use it as
    // their context, go with it.
    delete panel_.data();
}

void KLDPreferencesController::showAdvancedOptions()
{
    const TRVCFOwner<CFPropertyListRef> stored(defaults_.copyObjectForKey(kAdvancedMode));
    // The flip starts from the stored value and not from the box, which the click has already
    // toggled.
    CFBooleanRef flipped = BoolValue(stored.get()) ? kCFBooleanFalse : kCFBooleanTrue;
    defaults_.setObject(flipped, kAdvancedMode);
    PostUserDefaultsDidChange(kAdvancedMode, flipped);
}

// Serves both the slider and the field. Moving the slider from 10 to 7 puts 7 in the field, finds
// 10 stored, then stores and posts 7; a second call with 7 stops at the comparison.
void KLDPreferencesController::setNumberOfRecents(int value)
{
    recentField_->setText(QString::number(value));
    const TRVCFOwner<CFPropertyListRef> stored(defaults_.copyObjectForKey(kNumberOfRecents));
    if (IntegerValue(stored.get(), kDefaultNumberOfRecents) == value)
        return;
    {
        // Without the blocker, a number typed in the field would move the slider, whose signal
        // would call this method again before the value is stored, and the change would be posted
        // twice.
        const QSignalBlocker quiet(recentSlider_);
        recentSlider_->setValue(value);
    }
    const TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &value));
    defaults_.setObject(number.get(), kNumberOfRecents);
    PostUserDefaultsDidChange(kNumberOfRecents, number.get());
}

void KLDPreferencesController::processDefaultsChange(const void* object, CFDictionaryRef userInfo)
{
    if (object == this || !userInfo)
        return;
    const void* advanced = CFDictionaryGetValue(userInfo, kAdvancedMode);
    // setChecked does not emit clicked, so updating the box here does not flip the mode again.
    if (advanced)
        advancedCheck_->setChecked(BoolValue(advanced));
}

void KLDPreferencesController::showAboutBox()
{
    // The application's name without a build version.
    const QString name = appkit::LocalizedString(QStringLiteral("CFBundleName"), QStringLiteral("InfoPlist"));
    QMessageBox about(QMessageBox::NoIcon, name, name, QMessageBox::Ok, panel_);
    about.exec();
}

}  // namespace kldclassic
