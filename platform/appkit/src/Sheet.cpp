#include "AppKit/Sheet.h"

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

void Attach(QWidget* window, Entry entry) {
  QWidget* sheet = entry.sheet;
  Windows()[window].attached = std::move(entry);
  sheet->setParent(window, Qt::Sheet);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->adjustSize();
  // Centred under the window's title.
  const QRect frame = window->geometry();
  sheet->move(frame.x() + (frame.width() - sheet->width()) / 2, frame.y());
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
    if (next.sheet) {
      Attach(window, std::move(next));
      return;
    }
  }
  Windows().erase(found);
}

}  // namespace

void BeginSheet(QWidget* sheet, QWidget* window, std::function<void(int)> didEnd) {
  if (!sheet || !window) return;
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
      sheets.attached = Entry{};
      sheet->hide();
      if (didEnd) didEnd(returnCode);
      if (!AttachedSheet(host)) AttachNext(host);
      return;
    }
    for (auto it = sheets.waiting.begin(); it != sheets.waiting.end(); ++it) {
      if (it->sheet == sheet) {
        didEnd = std::move(it->didEnd);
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
