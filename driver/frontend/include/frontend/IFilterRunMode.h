// One role of the driver program: the raster filter, the CUPS driver
// interface, the auto-setup tool or one of the build-time generators. The
// entry point creates one mode, runs it once and releases it.
#ifndef PLATTERLINE_IFILTERRUNMODE_H
#define PLATTERLINE_IFILTERRUNMODE_H

class IFilterRunMode {
public:
    // The process exit code (0 success).
    virtual int Run() = 0;
    // Plain, not atomic, counts: a mode is never shared between threads.
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IFilterRunMode() = default;
};

#endif
