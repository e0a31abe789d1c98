/*
 * Runs the window that edits a smart group's name, match style and rules, working on copies of the
 * rules. Rows announce their buttons and edits through the local notification center; Observe
 * turns these into insertions, removals or a check of the OK button. smartGroupRules_ and the
 * rules view hold the same rule objects in the same order, and the list must change before the
 * window is resized, as the sizing counts it. Screen y runs upwards from 0 at the bottom: the
 * window grows by lowering its bottom edge, and the list scrolls once no room is left.
 */
#include "KLDSmartGroupWindowController.h"

#include <AppKit/NSApplication.h>
#include <AppKit/NSFormatter.h>
#include <AppKit/Sheet.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QShowEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <CoreFoundation/TRVCFOwner.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "KLDLocalizedText.h"
#include "KLDSmartGroupRuleNotifications.h"
#include "KLDSmartGroupRulesView.h"
#include "KLDWidgets/KLDTextFormatter.h"

namespace kld {

namespace {

// Where the window opens, and its rule list with one and with two rows
// (a row and the list's border).
const appkit::Rect kWindowFrame = appkit::MakeRect(380, 519, 650, 210);
// 30 for the row and 2 for the border; a second row makes 62 and takes the window from 210 to 240.
const appkit::Rect kScrollViewFrame = appkit::MakeRect(20, 60, 610, 32);
const appkit::Rect kTwoRowScrollViewFrame = appkit::MakeRect(20, 60, 610, 62);
constexpr int kTwoRowWindowHeight = 240;
constexpr qsizetype kMaxNameLength = 256;

QString Text(const char* key)
{
    return KLDLocalizedText(key);
}

// Cuts the ends only and leaves other white space, such as line breaks. Text of nothing but blanks
// gives an empty string, which validateOK relies on.
std::string TrimmedOfSpacesAndTabs(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

CFStringRef DidFinishNotification()
{
    static const TRVCFOwner<CFStringRef> name(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(kKLDSmartGroupWindowDidFinishNotification.data()),
        static_cast<CFIndex>(kKLDSmartGroupWindowDidFinishNotification.size()), kCFStringEncodingUTF8, false));
    return name.get();
}

// The editor's window: tells the controller when its size changes, when
// the window manager may have decorated it (some time after it shows) and
// when it closes.
class EditorWindow : public QWidget {
public:
    std::function<void()> onResize;
    std::function<void()> onDecorated;
    std::function<void()> onClose;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // The moment of decoration is not known, so the check is repeated; with the window as
        // context, the timers die with it.
        for (int ms : {50, 200, 500, 1000})
            QTimer::singleShot(ms, this, [this] {
                if (onDecorated)
                    onDecorated();
            });
    }
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (onClose)
            onClose();
    }
};

}  // namespace

KLDSmartGroupWindowController::KLDSmartGroupWindowController() : nameFormatter_(std::make_unique<KLDTextFormatter>())
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // The object is null because rows come and go, so rows of every editor are heard here; the
    // rule's address tells which are this editor's.
    for (CFStringRef name : {KLDSmartGroupRuleWillInsertAfterRuleNotification(),
                             KLDSmartGroupRuleWillRemoveNotification(), KLDSmartGroupRuleValueDidChangeNotification()})
        CFNotificationCenterAddObserver(center, this, Observe, name, nullptr,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);

    auto* window = new EditorWindow;
    window_ = window;
    window->setObjectName(QStringLiteral("KLDSmartGroupWindow"));
    window->setWindowFlag(Qt::Dialog);
    window->setWindowTitle(Text("kSmartGroupWindowTitle"));
    auto* nameLabel = new QLabel(Text("kSmartGroupNameLabel"), window);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameField_ = new QLineEdit(window);
    nameField_->setObjectName(QStringLiteral("name"));
    nameFormatter_->setMaxLength(kMaxNameLength);
    appkit::SetFormatter(nameField_, nameFormatter_.get());
    matchPopUp_ = new QComboBox(window);
    matchPopUp_->setObjectName(QStringLiteral("match"));
    matchPopUp_->addItem(Text("kKLDRulesMatchStyleAll"), KLDSmartGroup::kMatchAll);
    matchPopUp_->addItem(Text("kKLDRulesMatchStyleAny"), KLDSmartGroup::kMatchAny);
    cancelButton_ = new QPushButton(Text("Cancel"), window);
    cancelButton_->setObjectName(QStringLiteral("cancel"));
    okButton_ = new QPushButton(Text("OK"), window);
    okButton_->setObjectName(QStringLiteral("ok"));
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        QObject::connect(shortcut, &QShortcut::activated, window, [this] {
            if (okButton_->isEnabled())
                ok();
        });
    }
    QObject::connect(nameField_, &QLineEdit::textEdited, window, [this](const QString& text) {
        changeSmartGroupName(text);
        validateOK();
    });
    QObject::connect(nameField_, &QLineEdit::editingFinished, window,
                     [this] { changeSmartGroupName(nameField_->text()); });
    QObject::connect(matchPopUp_, &QComboBox::activated, window, [this] {
        if (matchPopUp_->currentIndex() >= 0)
            matchStyle_ = matchPopUp_->currentData().toInt();
    });
    QObject::connect(cancelButton_, &QPushButton::clicked, window, [this] { cancel(); });
    QObject::connect(okButton_, &QPushButton::clicked, window, [this] { ok(); });

    // The rule list: the rules view inside a scroll view without scrollers
    // until the window can grow no further.
    scrollView_ = new QScrollArea(window);
    scrollView_->setObjectName(QStringLiteral("rules"));
    scrollView_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    scrollView_->setFocusPolicy(Qt::NoFocus);  // Tab goes from row to row, not to the list
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->verticalScrollBar()->setSingleStep(static_cast<int>(kRowHeight));
    rulesView_ = new KLDSmartGroupRulesView;
    scrollView_->setWidget(rulesView_);
    // The view sets its own height from its rows; the list may be shorter than that and scroll.
    scrollView_->setWidgetResizable(false);

    // Hooked up last, because layoutContent needs the controls made above.
    window->onResize = [this] { layoutContent(); };
    window->onDecorated = [this] { followDecoration(); };
    window->onClose = [this] { windowWillClose(); };
    updateWithSmartGroup(nullptr);
}

KLDSmartGroupWindowController::~KLDSmartGroupWindowController()
{
    // Observers and callbacks hold this pointer, so both are cut before the window goes. The
    // window may be gone already, hence the null test.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    if (auto* window = static_cast<EditorWindow*>(window_.data())) {
        window->onResize = nullptr;
        window->onDecorated = nullptr;
        window->onClose = nullptr;
        delete window;
    }
}

void KLDSmartGroupWindowController::Observe(CFNotificationCenterRef, void* observer, CFStringRef name, const void*,
                                            CFDictionaryRef userInfo)
{
    auto* controller = static_cast<KLDSmartGroupWindowController*>(observer);
    if (CFEqual(name, KLDSmartGroupRuleWillInsertAfterRuleNotification()))
        controller->insertSmartGroupRule(KLDSmartGroupRuleOfNotification(userInfo));
    else if (CFEqual(name, KLDSmartGroupRuleWillRemoveNotification()))
        controller->removeSmartGroupRule(KLDSmartGroupRuleOfNotification(userInfo));
    else
        controller->validateOK();
}

// Loads the group or, for null, a default name, one default rule and match all. Focus leaves the
// old rows before they are deleted, and the frames return to the one-row state from which the
// sizing below counts.
void KLDSmartGroupWindowController::updateWithSmartGroup(const KLDSmartGroup* group)
{
    nameField_->setFocus();
    setScrollViewFrame(kScrollViewFrame);
    setHasVerticalScroller(false);
    okButton_->setEnabled(false);
    setWindowFrame(kWindowFrame);
    rulesView_->reset();
    smartGroupRules_.clear();
    if (group) {
        smartGroupName_ = group->name();
        // Copies, so leaving with Cancel does not touch the group's own rules.
        for (const KLDSmartGroupRule& rule : group->rules())
            smartGroupRules_.push_back(std::make_shared<KLDSmartGroupRule>(rule));
        matchStyle_ = group->matchStyle();
    } else {
        smartGroupName_ = Text("kSmartGroupDefaultName").toStdString();
        smartGroupRules_.push_back(std::make_shared<KLDSmartGroupRule>());
        matchStyle_ = KLDSmartGroup::kMatchAll;
    }

    appkit::SetObjectValue(nameField_, QString::fromStdString(smartGroupName_));
    matchPopUp_->setCurrentIndex(matchPopUp_->findData(matchStyle_));
    // The one-row frame already has room for a row, so one is taken off first and each rule then
    // adds its own. With rows of 30, three rules move the bottom edge from 519 to 549, 519, 489
    // and 459.
    decreaseWindowFrame();
    for (std::size_t i = 0; i < smartGroupRules_.size(); ++i) {
        rulesView_->insertSmartGroupRule(smartGroupRules_[i], i);
        enlargeWindowFrame();
    }
    rulesView_->update();
    updateKeyViewLoop();
}

// Trimmed only on reading; the stored name keeps the spaces as typed.
std::string KLDSmartGroupWindowController::smartGroupName() const
{
    return TrimmedOfSpacesAndTabs(smartGroupName_);
}

std::vector<KLDSmartGroupRule> KLDSmartGroupWindowController::smartGroupRules() const
{
    std::vector<KLDSmartGroupRule> rules;
    rules.reserve(smartGroupRules_.size());
    for (const KLDSmartGroupRuleRef& rule : smartGroupRules_)
        rules.push_back(*rule);
    return rules;
}

void KLDSmartGroupWindowController::showWindow()
{
    // Blocks until windowWillClose stops the modal run.
    appkit::NSApplication::sharedApplication().runModalForWindow(window_);
}

void KLDSmartGroupWindowController::showWindowModalForWindow(QWidget* window)
{
    if (!window)
        return;
    asSheet_ = true;
    // Kept across BeginSheet, so the sheet has the size computed for its rules.
    const QSize size = window_->size();
    appkit::BeginSheet(window_, window);
    window_->resize(size);
}

// A sheet is ended, not closed, and then freed from its parent; otherwise the window is closed,
// which leads through closeEvent to windowWillClose.
void KLDSmartGroupWindowController::closeWindow()
{
    if (!window_)
        return;
    QWidget* parent = window_->parentWidget();
    if (asSheet_ && parent && appkit::AttachedSheet(parent) == window_) {
        asSheet_ = false;
        appkit::EndSheet(window_, 1);
        // Free again for an application-modal run.
        window_->setParent(nullptr, Qt::Dialog);
        return;
    }
    window_->close();
}

void KLDSmartGroupWindowController::ok()
{
    // Delivered before the window closes, so an observer has noted it by the time the modal run
    // ends.
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), DidFinishNotification(), this, nullptr,
                                         true);
    closeWindow();
}

void KLDSmartGroupWindowController::cancel()
{
    closeWindow();
}

void KLDSmartGroupWindowController::windowWillClose()
{
    appkit::NSApplication& application = appkit::NSApplication::sharedApplication();
    // Stops the run only if it is this window's own; another window's modal run goes on.
    if (window_ && application.modalWindow() == window_)
        application.stopModal();
}

void KLDSmartGroupWindowController::changeSmartGroupName(const QString& text)
{
    smartGroupName_ = text.toStdString();
}

void KLDSmartGroupWindowController::insertSmartGroupRule(std::uintptr_t after)
{
    const auto found = std::find_if(smartGroupRules_.begin(), smartGroupRules_.end(), [after](const auto& rule) {
        return reinterpret_cast<std::uintptr_t>(rule.get()) == after;
    });
    if (after != 0 && found != smartGroupRules_.end()) {
        const auto index = static_cast<std::size_t>(found - smartGroupRules_.begin()) + 1;
        auto rule = std::make_shared<KLDSmartGroupRule>();
        // The list and the view get the same object, so what the row edits is what smartGroupRules
        // later copies. The list comes first, because enlargeWindowFrame counts it.
        smartGroupRules_.insert(smartGroupRules_.begin() + static_cast<std::ptrdiff_t>(index), rule);
        rulesView_->insertSmartGroupRule(std::move(rule), index);
        updateKeyViewLoop();
        enlargeWindowFrame();
    }
    okButton_->setEnabled(false);
}

void KLDSmartGroupWindowController::removeSmartGroupRule(std::uintptr_t address)
{
    const auto found = std::find_if(smartGroupRules_.begin(), smartGroupRules_.end(), [address](const auto& rule) {
        return reinterpret_cast<std::uintptr_t>(rule.get()) == address;
    });
    // The last rule stays; a rule of another editor is none of ours.
    if (smartGroupRules_.size() > 1 && address != 0 && found != smartGroupRules_.end()) {
        // Keeps the rule alive after the erase, while the view looks it up by its pointer.
        const KLDSmartGroupRuleRef rule = *found;
        smartGroupRules_.erase(found);
        rulesView_->removeSmartGroupRule(rule.get());
        updateKeyViewLoop();
        decreaseWindowFrame();
    }
    validateOK();
}

void KLDSmartGroupWindowController::validateOK()
{
    const bool rulesCanBeApplied = std::all_of(smartGroupRules_.begin(), smartGroupRules_.end(),
                                               [](const auto& rule) { return rule->canBeApplied(); });
    // Reads the field directly; a name of blanks alone counts as none.
    okButton_->setEnabled(rulesCanBeApplied && !TrimmedOfSpacesAndTabs(nameField_->text().toStdString()).empty());
}

// Needed after each change of rows, so that Tab runs through the name, the match style, the rows
// in order, Cancel and OK.
void KLDSmartGroupWindowController::updateKeyViewLoop()
{
    std::vector<QWidget*> order{nameField_, matchPopUp_};
    const std::vector<QWidget*> rules = rulesView_->keyViews();
    order.insert(order.end(), rules.begin(), rules.end());
    order.push_back(cancelButton_);
    order.push_back(okButton_);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Geometry. The name and the match style keep their place under the
// window's top edge, the buttons over its bottom edge; the rule list stands
// 60 points over the bottom edge, as high as its frame says.

void KLDSmartGroupWindowController::layoutContent()
{
    if (!window_)
        return;
    const int height = window_->height();
    window_->findChild<QLabel*>(QStringLiteral("nameLabel"))->setGeometry(20, 18, 130, 22);
    nameField_->setGeometry(150, 18, 480, 22);
    matchPopUp_->setGeometry(20, 52, 320, 24);
    scrollView_->setGeometry(appkit::ToQtRect(scrollFrame_, height));
    cancelButton_->setGeometry(430, height - 16 - 28, 96, 28);
    okButton_->setGeometry(534, height - 16 - 28, 96, 28);
}

void KLDSmartGroupWindowController::setWindowFrame(const appkit::Rect& frame)
{
    windowFrame_ = frame;
    appkit::SetFrame(window_, frame);
    // Measured right after the frame is set, so followDecoration can tell whether the margins have
    // changed since.
    const QRect outer = window_->frameGeometry(), inner = window_->geometry();
    decoration_ = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
}

// A frame set before the window was shown did not know the title bar the
// window manager adds: once it is known, the frame is set again.
void KLDSmartGroupWindowController::followDecoration()
{
    const QRect outer = window_->frameGeometry(), inner = window_->geometry();
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom());
    // Setting the frame also stores the new margins, so later checks do nothing unless they change
    // again.
    if (decoration != decoration_)
        setWindowFrame(windowFrame_);
}

void KLDSmartGroupWindowController::setScrollViewFrame(const appkit::Rect& frame)
{
    scrollFrame_ = frame;
    layoutContent();
}

bool KLDSmartGroupWindowController::hasVerticalScroller() const
{
    return scrollView_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

void KLDSmartGroupWindowController::setHasVerticalScroller(bool scroller)
{
    scrollView_->setVerticalScrollBarPolicy(scroller ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Rows more (fewer, for a negative count): the rule list and the window
// grow downwards, the window's top edge staying.
void KLDSmartGroupWindowController::growBy(int rows)
{
    // One more row turns a window at y 519, 210 high, into one at 489, 240 high: the top stays at
    // 729.
    const double delta = rows * kRowHeight;
    appkit::Rect scroll = scrollFrame_;
    scroll.size.height += delta;
    appkit::Rect frame = appkit::Frame(window_);
    frame.origin.y -= delta;
    frame.size.height += delta;
    // Set before the window, whose resize event lays out with this frame. The explicit
    // layoutContent covers a window not yet shown, for which Qt holds the resize event back.
    scrollFrame_ = scroll;
    setWindowFrame(frame);
    layoutContent();
}

// The rule list two rows high, the window 240 high, its bottom edge that
// many rows higher.
void KLDSmartGroupWindowController::setTwoRowFrames(int windowRowsUp)
{
    // The top edge stays when the count is the rows shown minus two. Six rows make the window 360
    // high; from y -45, four rows up gives 75, and 75 + 240 equals -45 + 360.
    appkit::Rect frame = appkit::Frame(window_);
    frame.origin.y += windowRowsUp * kRowHeight;
    frame.size.height = kTwoRowWindowHeight;
    scrollFrame_ = kTwoRowScrollViewFrame;
    setWindowFrame(frame);
    layoutContent();
}

int KLDSmartGroupWindowController::numberOfRuleControlsShown() const
{
    // The border's 2 points vanish in the rounding: 62 / 30 gives 2.
    return static_cast<int>(std::floor(scrollFrame_.size.height / kRowHeight));
}

int KLDSmartGroupWindowController::numberOfRuleControlsToAdd() const
{
    const double y = appkit::Frame(window_).origin.y;
    return y > 0 ? static_cast<int>(std::floor(y / kRowHeight)) : 0;
}

int KLDSmartGroupWindowController::numberOfRuleControlsToRemove() const
{
    const double y = appkit::Frame(window_).origin.y;
    // Whole rows below the screen's bottom edge: y -45 gives 1. Callers that must clear the edge
    // add one for the partly hidden row.
    return y < 0 ? static_cast<int>(std::floor(-y / kRowHeight)) : 0;
}

void KLDSmartGroupWindowController::enlargeWindowFrame()
{
    const int rules = static_cast<int>(smartGroupRules_.size());
    const double y = appkit::Frame(window_).origin.y;
    if (y >= 0) {
        // Less than a row's room is left, so the window stays and the list scrolls. From y 519, 17
        // more rows lead to 9, so the 19th rule switches the scroller on.
        if (y - kRowHeight < 0) {
            setHasVerticalScroller(true);
        } else if (hasVerticalScroller()) {
            // There is room again, so hidden rows appear as far as they fit. With 8 rules, 6 shown
            // and y 100, 3 fit and 2 are missing: the window grows by 2 and the scroller goes.
            const int fitBelow = numberOfRuleControlsToAdd();
            const int notShown = rules - numberOfRuleControlsShown();
            growBy(std::min(fitBelow, notShown));
            setHasVerticalScroller(fitBelow < notShown);
        } else {
            growBy(1);
        }
        return;
    }
    if (hasVerticalScroller()) {
        decreaseScrollViewAndWindowFrames();
        return;
    }
    // The window reaches below the screen. At y -45 with 8 rules and 7 rows shown, 1 + 1 rows go,
    // which leaves 5 shown and y at 15.
    const int hidden = numberOfRuleControlsToRemove() + 1;
    setHasVerticalScroller(true);
    // The new rule has no room yet, so rules - 1 rows are shown, and the two-row case moves up by
    // that minus two: rules - 3.
    if (rules - hidden > 2)
        growBy(-hidden);
    else
        setTwoRowFrames(rules - 3);
}

void KLDSmartGroupWindowController::decreaseWindowFrame()
{
    const int rules = static_cast<int>(smartGroupRules_.size());
    const double y = appkit::Frame(window_).origin.y;
    if (hasVerticalScroller()) {
        if (y > 0) {
            // With 19 rules, 18 shown and y 9, removing one leaves nothing hidden: the window
            // keeps its size and the scroller goes, as 0 < 0 is false.
            const int fitBelow = numberOfRuleControlsToAdd();
            const int notShown = rules - numberOfRuleControlsShown();
            growBy(std::min(fitBelow, notShown));
            setHasVerticalScroller(fitBelow < notShown);
        } else if (scrollFrame_.size.height > rulesView_->height() - kRowHeight) {
            setHasVerticalScroller(false);
        } else {
            decreaseScrollViewAndWindowFrames();
        }
        return;
    }
    // A window that does not reach below the screen, or is down to one rule, just gives up a row.
    if (y >= 0 || rules <= 1) {
        growBy(-1);
        return;
    }
    const int hidden = numberOfRuleControlsToRemove();
    // At y -45 with 7 of 8 rules left, hidden is 1: two rows go, y becomes 15 and 6 rows stay in
    // view. In the other case rules + 1 rows were shown, so the move up is rules - 1.
    if (rules - hidden > 1) {
        growBy(-(hidden + 1));
        setHasVerticalScroller(true);
    } else {
        setTwoRowFrames(rules - 1);
    }
}

void KLDSmartGroupWindowController::decreaseScrollViewAndWindowFrames()
{
    const int shown = numberOfRuleControlsShown();
    // A list of two rows is not made shorter, even if the window still reaches below the screen.
    if (shown <= 2)
        return;
    const int hidden = numberOfRuleControlsToRemove() + 1;
    // Six rows at y -45 lose two and end at y 15; four rows would leave no more than two, so they
    // take the fixed two-row frames.
    if (shown - hidden > 2)
        growBy(-hidden);
    else
        setTwoRowFrames(shown - 2);
}

}  // namespace kld
