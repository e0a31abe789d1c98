/*
 * Shows at most one sheet at a time on a window and keeps the others waiting in the order they
 * were begun. BeginSheet attaches or queues, and EndSheet calls the sheet's didEnd and then brings
 * up the next one. The state is a table keyed by window, and an entry goes when its last sheet
 * ends or the window is destroyed. One shared event filter keeps attached sheets in place.
 */
#include "AppKit/Sheet.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <map>
#include <utility>

namespace appkit {

namespace {

struct Entry {
  QPointer<QWidget> sheet;
  std::function<void(int)> didEnd;
};

struct WindowSheets {
  Entry attached;
  std::deque<Entry> waiting;
};

std::map<const QWidget*, WindowSheets>& Windows() {
  static std::map<const QWidget*, WindowSheets> windows;
  return windows;
}

// Centred under the window's title.
void Place(const QWidget* window, QWidget* sheet) {
  const QRect frame = window->geometry();
  sheet->move(frame.x() + (frame.width() - sheet->width()) / 2, frame.y());
}

// Keeps a window's attached sheet in its place as the window moves or
// changes size: also when the window manager first places a window whose
// sheet was begun before (the window's position was not known yet).
class Follower : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      auto* window = static_cast<QWidget*>(watched);
      if (QWidget* sheet = AttachedSheet(window)) Place(window, sheet);
    }
    return false;
  }
};

Follower& SheetFollower() {
  static Follower* follower = new Follower;
  return *follower;
}

void Attach(QWidget* window, Entry entry) {
  // Taken before the entry is moved into the table.
  QWidget* sheet = entry.sheet;
  Windows()[window].attached = std::move(entry);
  // setParent hides the widget, hence the show below. The size is settled before Place, which
  // centres by width: a 200 wide sheet on a 400 wide window at x 100 goes to x 200.
  sheet->setParent(window, Qt::Sheet);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->adjustSize();
  Place(window, sheet);
  window->installEventFilter(&SheetFollower());
  sheet->show();
  sheet->raise();
}

// The next sheet still there, attached.
void AttachNext(QWidget* window) {
  auto found = Windows().find(window);
  if (found == Windows().end()) return;
  while (!found->second.waiting.empty()) {
    Entry next = std::move(found->second.waiting.front());
    found->second.waiting.pop_front();
    // A sheet destroyed while waiting is passed over, and its didEnd is dropped without being
    // called.
    if (next.sheet) {
      Attach(window, std::move(next));
      return;
    }
  }
  window->removeEventFilter(&SheetFollower());
  Windows().erase(found);
}

}  // namespace

void BeginSheet(QWidget* sheet, QWidget* window, std::function<void(int)> didEnd) {
  if (!sheet || !window) return;
  // Asked before the next line, whose operator[] creates the entry and would make every window
  // look known.
  const bool known = Windows().count(window) != 0;
  WindowSheets& sheets = Windows()[window];
  if (!known) QObject::connect(window, &QObject::destroyed, [window] { Windows().erase(window); });
  if (sheets.attached.sheet) {
    sheets.waiting.push_back(Entry{sheet, std::move(didEnd)});
    return;
  }
  Attach(window, Entry{sheet, std::move(didEnd)});
}

void EndSheet(QWidget* sheet, int returnCode) {
  for (auto& [window, sheets] : Windows()) {
    std::function<void(int)> didEnd;
    QWidget* host = const_cast<QWidget*>(window);
    if (sheets.attached.sheet == sheet) {
      didEnd = std::move(sheets.attached.didEnd);
      // Cleared before didEnd runs, so the callback can begin another sheet on this window and
      // have it attached at once.
      sheets.attached = Entry{};
      sheet->hide();
      if (didEnd) didEnd(returnCode);
      // The callback may have attached a new sheet, and then the waiting ones stay queued. It may
      // also have destroyed the window, so the table is searched again instead of using sheets.
      if (!AttachedSheet(host)) AttachNext(host);
      return;
    }
    for (auto it = sheets.waiting.begin(); it != sheets.waiting.end(); ++it) {
      if (it->sheet == sheet) {
        didEnd = std::move(it->didEnd);
        // A sheet ended while still waiting was never shown, so there is nothing to hide. The loop
        // must stop after the callback, which may change the queue or the table.
        sheets.waiting.erase(it);
        if (didEnd) didEnd(returnCode);
        return;
      }
    }
  }
}

QWidget* AttachedSheet(const QWidget* window) {
  auto found = Windows().find(window);
  return found == Windows().end() ? nullptr : found->second.attached.sheet.data();
}

}  // namespace appkit
