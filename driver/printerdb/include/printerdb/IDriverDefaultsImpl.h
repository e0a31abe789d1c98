// IDriverDefaultsImpl: a store of driver defaults, small named text values
// kept per print queue from one job to the next. Reference-counted; a store
// commits what is pending when it is destroyed.
#ifndef PRINTERDB_IDRIVERDEFAULTSIMPL_H
#define PRINTERDB_IDRIVERDEFAULTSIMPL_H

#include <trvutils/AQVString.h>

class IDriverDefaultsImpl {
public:
    // Opens the store; `mode` is the store's own (an output descriptor for
    // one that writes to the scheduler). Whether it can be used.
    virtual bool Open(int mode) = 0;
    // Whether the key has a value; `value` is emptied otherwise.
    virtual bool GetValue(trvutils::AQVString const& key, trvutils::AQVString& value) = 0;
    virtual bool SetValue(trvutils::AQVString const& key, trvutils::AQVString const& value) = 0;
    virtual bool Commit() = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IDriverDefaultsImpl() = default;
};

#endif
