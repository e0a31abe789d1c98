// An outline's expanded rows kept in the user defaults under its autosave
// name, as "NSOutlineView Items <name>": an array of the expanded items'
// persistent texts, which the data source gives for its items.
#ifndef TRV_APPKIT_OUTLINEAUTOSAVE_H
#define TRV_APPKIT_OUTLINEAUTOSAVE_H

#include <QString>

class QTreeView;

namespace appkit {

class NSUserDefaults;
class OutlineModel;

class NSOutlinePersistence {
 public:
  virtual ~NSOutlinePersistence() = default;
  // A text that names the item across runs (empty: not kept).
  virtual QString persistentObjectForItem(void* item) const = 0;
};

// Expands the rows stored under the name (each whose text is stored, below
// expanded rows), then stores the expanded rows whenever one expands or
// collapses. The view shows `model`; neither the model nor `persistence`
// is owned, and both must outlive the view.
void SetOutlineAutosaveName(QTreeView* view, OutlineModel* model, const NSOutlinePersistence* persistence,
                            const QString& name, NSUserDefaults* defaults = nullptr);

}  // namespace appkit

#endif
