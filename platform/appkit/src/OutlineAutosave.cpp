/*
 * Remembers which rows of an outline are expanded, as an array of persistent names in the user
 * defaults. SetOutlineAutosaveName reads the stored names, expands the matching rows from the top
 * down, and then connects to the view so that each expansion or collapse stores the whole list
 * afresh. Rows are matched by the name the persistence object gives their item, not by position,
 * so the names survive reordering.
 */
#include "AppKit/OutlineAutosave.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QSet>
#include <QTreeView>

#include <vector>

#include "AppKit/CFQtString.h"
#include "AppKit/DataSource.h"
#include "AppKit/NSUserDefaults.h"

namespace appkit {

namespace {

// Outlines deeper than this are neither restored nor stored below it.
constexpr int kMaxDepth = 32;

void Restore(QTreeView* view, OutlineModel* model, const NSOutlinePersistence* persistence, const QSet<QString>& names,
             const QModelIndex& parent, int depth) {
  if (depth >= kMaxDepth) return;
  for (int row = 0; row < model->rowCount(parent); ++row) {
    const QModelIndex index = model->index(row, 0, parent);
    const QString name = persistence->persistentObjectForItem(OutlineModel::itemAt(index));
    // A row that does not match ends the search on its branch, so a stored name below it is not
    // reached.
    if (name.isEmpty() || !names.contains(name)) continue;
    view->expand(index);
    Restore(view, model, persistence, names, index, depth + 1);
  }
}

void Collect(const QTreeView* view, const OutlineModel* model, const NSOutlinePersistence* persistence,
             const QModelIndex& parent, int depth, std::vector<QString>& names) {
  if (depth >= kMaxDepth) return;
  for (int row = 0; row < model->rowCount(parent); ++row) {
    const QModelIndex index = model->index(row, 0, parent);
    // Children of a collapsed row are not visited, so their own expanded state is dropped from the
    // next stored list.
    if (!view->isExpanded(index)) continue;
    const QString name = persistence->persistentObjectForItem(OutlineModel::itemAt(index));
    if (!name.isEmpty()) names.push_back(name);
    Collect(view, model, persistence, index, depth + 1, names);
  }
}

}  // namespace

void SetOutlineAutosaveName(QTreeView* view, OutlineModel* model, const NSOutlinePersistence* persistence,
                            const QString& name, NSUserDefaults* given) {
  NSUserDefaults& defaults = given ? *given : NSUserDefaults::standardUserDefaults();
  const QString key = QStringLiteral("NSOutlineView Items ") + name;
  QSet<QString> names;
  {
    TRVCFOwner<CFStringRef> cfKey(CreateCFString(key));
    TRVCFOwner<CFPropertyListRef> stored(defaults.copyObjectForKey(cfKey));
    // A missing value or one of another type leaves names empty, and then nothing is expanded.
    if (stored && CFGetTypeID(stored) == CFArrayGetTypeID()) {
      const auto array = static_cast<CFArrayRef>(stored.get());
      for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        const void* value = CFArrayGetValueAtIndex(array, i);
        if (value && CFGetTypeID(value) == CFStringGetTypeID())
          names.insert(ToQString(static_cast<CFStringRef>(value)));
      }
    }
  }
  // Must come before the signals are connected. With A and B stored, expanding A would otherwise
  // store a list holding only A while B was still to be restored.
  Restore(view, model, persistence, names, {}, 0);
  // Runs for as long as the view lives. The model, the persistence object and the defaults are
  // held by address only, so they must outlive the view.
  auto store = [view, model, persistence, key, &defaults] {
    std::vector<QString> expanded;
    Collect(view, model, persistence, {}, 0, expanded);
    // Owns the strings until the array, which retains its values, has been created. values only
    // borrows them.
    std::vector<TRVCFOwner<CFStringRef>> texts;
    std::vector<const void*> values;
    for (const QString& text : expanded) {
      texts.emplace_back(CreateCFString(text));
      if (texts.back()) values.push_back(texts.back().get());
    }
    TRVCFOwner<CFArrayRef> array(
        CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
    TRVCFOwner<CFStringRef> cfKey(CreateCFString(key));
    if (array && cfKey) defaults.setObject(array, cfKey);
  };
  QObject::connect(view, &QTreeView::expanded, view, store);
  QObject::connect(view, &QTreeView::collapsed, view, store);
}

}  // namespace appkit
