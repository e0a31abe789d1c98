/*
 * Collects characters typed with Alt alone held and posts the growing sequence through the window
 * after each key. Any other combination of held modifiers, on a key or on a modifier change,
 * clears it.
 */
#include "KLDUnhideKeys.h"

#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

constexpr double kUnhideSequenceSeconds = 3.0;

Qt::KeyboardModifiers Held(Qt::KeyboardModifiers modifiers)
{
    // Drops flags such as the keypad's, which would make the comparison with Alt alone fail.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace

void KLDUnhideKeys::keyDown(const KLDKeyEvent& event)
{
    if (Held(event.modifiers) != Qt::AltModifier) {
        unhideSequence_.clear();
        return;
    }
    // Time counts from the first key, not the previous one: after a start at 10.0, a key at 12.9
    // is added, while one at 13.0 starts a new sequence.
    if (unhideSequence_.isEmpty() || event.timestamp - unhideSequenceBegin_ >= kUnhideSequenceSeconds) {
        unhideSequence_.clear();
        unhideSequenceBegin_ = event.timestamp;
    }
    unhideSequence_ += event.characters;
    const void* key = CFSTR("UnhideSequence");
    TRVCFOwner<CFStringRef> sequence(appkit::CreateCFString(unhideSequence_));
    const void* value = sequence.get();
    TRVCFOwner<CFDictionaryRef> userInfo(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    window_.post("UnhideTask", userInfo);
}

void KLDUnhideKeys::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    if (Held(modifiers) != Qt::AltModifier)
        unhideSequence_.clear();
}

}  // namespace kld::utility
