// Key-value sources: status keys answered with Core Foundation values. The
// status snapshot reads through one; the mutable form is what a printer
// status owns and refreshes once per update.
#ifndef STATUS_IKEYVALUEINFO_H
#define STATUS_IKEYVALUEINFO_H

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <CoreFoundation/CFBase.h>

class IKeyValueInfo {
public:
    virtual bool ContainsKey(trvutils::AQVString const& key) = 0;
    // A value the source keeps (borrowed, valid until the source changes);
    // an absent key raises AQVNotFoundException.
    virtual CFTypeRef GetValue(trvutils::AQVString const& key) = 0;
    virtual ~IKeyValueInfo() = default;
};

class IMutableKeyValueInfo : public IKeyValueInfo {
public:
    // Copies every pair whose value is neither null nor the Core Foundation
    // null, replacing existing values.
    virtual void Merge(trvutils::ADictionary const& values) = 0;
    // Starts a new round of values.
    virtual void Update() = 0;
};

#endif
