// The printer's hidden tasks, which the window lists once their key
// sequence is typed: letters typed with Option alone held, within 3
// seconds of the sequence's first key.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDHIDDENTASKS_H
#define TRV_UTILITYCLASSICWINDOW_KLDHIDDENTASKS_H

#include <QString>

#include <optional>
#include <vector>

#include "UtilityClassicWindow/KLDTask.h"

namespace kldclassic {

class KLDHiddenTasks {
public:
    void add(KLDTask* task) { hidden_.push_back(task); }
    void clear() { hidden_.clear(); }
    bool isHidden(const KLDTask* task) const;

    // A key typed: the first task whose sequence it completes, or null. The
    // tasks it completes are hidden no more.
    KLDTask* keyDown(const QString& characters, Qt::KeyboardModifiers modifiers, double timestamp);
    // A modifier pressed or let go.
    void flagsChanged(Qt::KeyboardModifiers modifiers);

private:
    std::vector<KLDTask*> hidden_;
    std::optional<QString> sequence_;
    double sequenceBegin_ = 0;
};

}  // namespace kldclassic

#endif
