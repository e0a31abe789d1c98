// The smart-group editor: a window with the group's name, whether all or
// any of its rules must hold, and one row per rule. It works on copies of
// a group's rules; the caller reads the result (name, rules, match style,
// the group edited) when OK posts kKLDSmartGroupWindowDidFinishNotification
// with the controller as object. Cancel posts nothing.
//
// The window grows by one row (30 points) for every rule added and shrinks
// for every rule removed, its top edge staying where it is; once its bottom
// edge would come within a row of the screen's bottom, the rules scroll
// instead. Frames here are in screen points, y upwards (AppKit/Geometry.h).
#ifndef TRV_KLDWIDGETS_KLDSMARTGROUPWINDOWCONTROLLER_H
#define TRV_KLDWIDGETS_KLDSMARTGROUPWINDOWCONTROLLER_H

#include <AppKit/Geometry.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <KLDCommonLib/KLDSmartGroup.h>

#include <QMargins>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KLDSmartGroupRuleControl.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace kld {

class KLDSmartGroupRulesView;
class KLDTextFormatter;

class KLDSmartGroupWindowController {
public:
    static constexpr double kRowHeight = 30;

    // Shows the default group: the localized default name, one empty rule.
    KLDSmartGroupWindowController();
    ~KLDSmartGroupWindowController();
    KLDSmartGroupWindowController(const KLDSmartGroupWindowController&) = delete;
    KLDSmartGroupWindowController& operator=(const KLDSmartGroupWindowController&) = delete;

    // Shows a copy of the group, or the default group for null; OK is off
    // until something changes.
    void updateWithSmartGroup(const KLDSmartGroup* group);
    void setRepresentedObject(KLDSmartGroupRef group) { representedObject_ = std::move(group); }
    const KLDSmartGroupRef& representedObject() const { return representedObject_; }

    // The name without the spaces and tabs around it.
    std::string smartGroupName() const;
    std::vector<KLDSmartGroupRule> smartGroupRules() const;
    std::int32_t matchStyle() const { return matchStyle_; }

    // Runs the window application-modal; returns once it has closed.
    void showWindow();
    // Shows it as the sheet of `window`.
    void showWindowModalForWindow(QWidget* window);
    // Ends the sheet (code 1) or closes the window.
    void closeWindow();
    // The buttons' actions.
    void ok();
    void cancel();

    QWidget* window() const { return window_; }
    QLineEdit* nameField() const { return nameField_; }
    QComboBox* matchPopUp() const { return matchPopUp_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QScrollArea* scrollView() const { return scrollView_; }
    KLDSmartGroupRulesView* rulesView() const { return rulesView_; }
    bool hasVerticalScroller() const;
    appkit::Rect scrollViewFrame() const { return scrollFrame_; }

private:
    static void Observe(CFNotificationCenterRef, void* observer, CFStringRef name, const void* object,
                        CFDictionaryRef userInfo);
    void insertSmartGroupRule(std::uintptr_t after);
    void removeSmartGroupRule(std::uintptr_t rule);
    void validateOK();
    void changeSmartGroupName(const QString& text);
    void updateKeyViewLoop();
    void windowWillClose();

    // The geometry.
    void layoutContent();
    void setWindowFrame(const appkit::Rect& frame);
    void followDecoration();
    void setScrollViewFrame(const appkit::Rect& frame);
    void setHasVerticalScroller(bool scroller);
    void growBy(int rows);
    void setTwoRowFrames(int windowRowsUp);
    int numberOfRuleControlsShown() const;
    int numberOfRuleControlsToAdd() const;
    int numberOfRuleControlsToRemove() const;
    void enlargeWindowFrame();
    void decreaseWindowFrame();
    void decreaseScrollViewAndWindowFrames();

    QPointer<QWidget> window_;
    QLineEdit* nameField_ = nullptr;
    QComboBox* matchPopUp_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    KLDSmartGroupRulesView* rulesView_ = nullptr;
    std::unique_ptr<KLDTextFormatter> nameFormatter_;
    appkit::Rect scrollFrame_;
    appkit::Rect windowFrame_;  // as last set
    QMargins decoration_;       // the window manager's frame around the window then

    std::vector<KLDSmartGroupRuleRef> smartGroupRules_;
    std::string smartGroupName_;
    std::int32_t matchStyle_ = KLDSmartGroup::kMatchAll;
    KLDSmartGroupRef representedObject_;
    bool asSheet_ = false;
};

}  // namespace kld

#endif
