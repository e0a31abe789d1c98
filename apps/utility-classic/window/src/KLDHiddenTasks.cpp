/*
 * Collects the keys typed with only Option held into one sequence and, when it matches, takes the
 * matching tasks off the hidden list and returns the first.
 */
#include "UtilityClassicWindow/KLDHiddenTasks.h"

#include <algorithm>

namespace kldclassic {

namespace {

constexpr double kSequenceSeconds = 3.0;

bool OnlyOption(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::AltModifier;
}

}  // namespace

bool KLDHiddenTasks::isHidden(const KLDTask* task) const
{
    return std::find(hidden_.begin(), hidden_.end(), task) != hidden_.end();
}

void KLDHiddenTasks::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    if (!OnlyOption(modifiers))
        sequence_.reset();
}

KLDTask* KLDHiddenTasks::keyDown(const QString& characters, Qt::KeyboardModifiers modifiers, double timestamp)
{
    if (hidden_.empty())
        return nullptr;
    if (!OnlyOption(modifiers)) {
        sequence_.reset();
        return nullptr;
    }
    // The time runs from the first key: after a key at 10.0, one at 12.9 continues the sequence
    // and one at 13.0 starts another.
    if (!sequence_ || timestamp - sequenceBegin_ >= kSequenceSeconds) {
        sequence_ = QString();
        sequenceBegin_ = timestamp;
    }
    sequence_->append(characters);
    KLDTask* first = nullptr;
    for (auto it = hidden_.begin(); it != hidden_.end();) {
        if ((*it)->isUnhideKeySequence(*sequence_)) {
            if (!first)
                first = *it;
            // Every match is unhidden, though only the first is returned.
            it = hidden_.erase(it);
        } else {
            ++it;
        }
    }
    if (first)
        sequence_.reset();
    return first;
}

}  // namespace kldclassic
