// The keys of a device window: letters typed with Option alone held make
// the unhide sequence (within 3 seconds of its first key), which the window
// posts as "UnhideTask" for the tasks that a sequence shows.
#ifndef TRV_QVUTILITY_KLDUNHIDEKEYS_H
#define TRV_QVUTILITY_KLDUNHIDEKEYS_H

#include <QString>

namespace kld::utility {

class KLDUtilityWindowController;

// A key typed in the window, as the unhide sequence reads it.
struct KLDKeyEvent {
    Qt::KeyboardModifiers modifiers;
    QString characters;  // ignoring the modifiers
    double timestamp;    // seconds
};

class KLDUnhideKeys {
public:
    explicit KLDUnhideKeys(KLDUtilityWindowController& window) : window_(window) {}

    void keyDown(const KLDKeyEvent& event);
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    const QString& unhideSequence() const { return unhideSequence_; }

private:
    KLDUtilityWindowController& window_;
    QString unhideSequence_;
    double unhideSequenceBegin_ = 0;
};

}  // namespace kld::utility

#endif
