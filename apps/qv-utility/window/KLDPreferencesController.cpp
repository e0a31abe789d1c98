/*
 * Ties the launch choice to the user defaults and builds the preferences window and about panel on
 * demand. A row number links the parts: it is the radio button's id, its index in rows_ and the
 * argument of the conversion functions. A click stores the row's value, and showPreferences reads
 * the stored value back before each showing. Every accessor runs the builder first, so the widgets
 * it returns exist.
 */
#include "KLDPreferencesController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "KLDApplicationMenus.h"
#include "KLDLocalizedText.h"

namespace kld::utility {

namespace {

// A text of the main bundle's Info.plist, empty when it has none.
QString InfoText(CFStringRef key)
{
    CFBundleRef bundle = CFBundleGetMainBundle();
    const void* value = bundle ? CFBundleGetValueForInfoDictionaryKey(bundle, key) : nullptr;
    // A value of another type counts as missing, because the cast is valid only for a string.
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? appkit::ToQString(static_cast<CFStringRef>(value))
                                                              : QString();
}

TRVCFOwner<CFStringRef> CFText(const char* text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

}  // namespace

int KLDPostLaunchActionRow(CFTypeRef value)
{
    // Null, a value of another type and an unknown string all give row 1, so the result can index
    // the two-element rows_ directly.
    return value && CFGetTypeID(value) == CFStringGetTypeID() && CFEqual(value, CFSTR("openLastSession")) ? 0 : 1;
}

CFStringRef KLDPostLaunchActionOfRow(int row)
{
    // The strings are constants that the caller must not release.
    if (row == 0)
        return CFSTR("openLastSession");
    if (row == 1)
        return CFSTR("openTolvast");
    return nullptr;
}

KLDPreferencesController::KLDPreferencesController(appkit::NSUserDefaults& defaults) : defaults_(defaults)
{
    const void* key = CFSTR("postLaunchAction");
    const void* value = CFSTR("openLastSession");
    TRVCFOwner<CFDictionaryRef> registered(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // A registered default is only a fallback: it answers while no choice is stored and does not
    // replace one that is.
    defaults_.registerDefaults(registered);
}

KLDPreferencesController::~KLDPreferencesController()
{
    // The dialogs have no parent widget to delete them. A QPointer is null once its widget is
    // gone, and deleting null does nothing.
    delete preferences_.data();
    delete about_.data();
}

void KLDPreferencesController::setPostLaunchAction(int row)
{
    // A row other than 0 or 1 has no value and leaves the stored choice untouched.
    if (CFStringRef value = KLDPostLaunchActionOfRow(row))
        defaults_.setObject(value, CFText(kKLDPostLaunchActionKey));
}

void KLDPreferencesController::buildPreferences()
{
    // Closing only hides the dialog, so it is normally built once. If it is destroyed elsewhere,
    // the QPointer turns null and the next call rebuilds it along with rows_.
    if (preferences_)
        return;
    auto* window = new QDialog;
    window->setWindowTitle(KLDWithBundleName(KLDLocalized("PreferencesWindowTitle"), KLDApplicationName()));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(
        new QLabel(KLDWithBundleName(KLDLocalized("PostLaunchActionLabel"), KLDApplicationName()), window));
    auto* group = new QButtonGroup(window);
    // The order must match KLDPostLaunchActionOfRow, since the index becomes the button's id and
    // so selects the stored value.
    const char* titles[] = {"PostLaunchActionOpenLastSession", "PostLaunchActionOpenNewWindow"};
    for (int row = 0; row < 2; ++row) {
        rows_[row] = new QRadioButton(KLDLocalized(titles[row]), window);
        group->addButton(rows_[row], row);
        layout->addWidget(rows_[row]);
    }
    // idClicked follows a click and not setChecked, so showing the window does not write the
    // choice back.
    QObject::connect(group, &QButtonGroup::idClicked, window, [this](int row) { setPostLaunchAction(row); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    layout->addWidget(buttons);
    preferences_ = window;
}

QWidget* KLDPreferencesController::preferencesWindow()
{
    buildPreferences();
    return preferences_;
}

QRadioButton* KLDPreferencesController::launchActionRow(int row)
{
    buildPreferences();
    // The range check keeps any other row from reading outside the array.
    return row == 0 || row == 1 ? rows_[row] : nullptr;
}

void KLDPreferencesController::showPreferences()
{
    buildPreferences();
    TRVCFOwner<CFPropertyListRef> value(defaults_.copyObjectForKey(CFText(kKLDPostLaunchActionKey)));
    // The value is read at every showing, so a choice changed elsewhere since the last one is
    // picked up; the exclusive group unchecks the other button.
    rows_[KLDPostLaunchActionRow(value.get())]->setChecked(true);
    preferences_->show();
    preferences_->raise();
    preferences_->activateWindow();
}

void KLDPreferencesController::buildAboutBox()
{
    if (about_)
        return;
    auto* panel = new QDialog;
    const QString name = KLDApplicationName();
    panel->setWindowTitle(KLDWithBundleName(KLDLocalized("AboutItemTitle"), name));
    auto* layout = new QVBoxLayout(panel);
    name_ = new QLabel(name, panel);
    QFont bold = name_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name_->setFont(bold);
    QString version = InfoText(CFSTR("CFBundleShortVersionString"));
    // The build version stands in when there is no short version; with neither, the label shows
    // the prefix alone.
    if (version.isEmpty())
        version = InfoText(CFSTR("CFBundleVersion"));
    // The panel's text is a prefix; the bundle's version follows it.
    version_ = new QLabel(KLDLocalized("AboutVersionPrefix") + version, panel);
    copyright_ = new QLabel(InfoText(CFSTR("NSHumanReadableCopyright")), panel);
    copyright_->setVisible(!copyright_->text().isEmpty());
    for (QLabel* label : {name_, version_, copyright_}) {
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, panel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, panel, &QDialog::accept);
    layout->addWidget(buttons);
    about_ = panel;
}

QWidget* KLDPreferencesController::aboutBox()
{
    buildAboutBox();
    return about_;
}

QLabel* KLDPreferencesController::nameField()
{
    buildAboutBox();
    // The label belongs to the panel and is replaced if the panel is rebuilt, so ask for it again
    // instead of keeping the pointer.
    return name_;
}

QLabel* KLDPreferencesController::versionField()
{
    buildAboutBox();
    return version_;
}

QLabel* KLDPreferencesController::copyrightField()
{
    buildAboutBox();
    return copyright_;
}

void KLDPreferencesController::showAboutBox()
{
    buildAboutBox();
    about_->show();
    // The panel may already be open behind other windows, where show alone would not bring it
    // forward.
    about_->raise();
    about_->activateWindow();
}

}  // namespace kld::utility
