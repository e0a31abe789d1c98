#ifndef TRV_FRONTEND_FILTERVARIABLES_H
#define TRV_FRONTEND_FILTERVARIABLES_H

// The scheduler's environment variables, besides the job's own, that a
// filter passes on to the programs it starts when they are set: the driver
// and its start program give the rasterizer the same ones.
inline constexpr char const* kFilterFurtherVariables[] = {
    "PATH",
    "USER",
    "RIP_MAX_CACHE",
    "VG_ARGS",
    "LD_ASSUME_KERNEL",
    "LD_LIBRARY_PATH",
    "LD_PRELOAD",
    "DYLD_LIBRARY_PATH",
    "SHLIB_PATH",
    "NLSPATH",
    "TZ",
    "CUPS_CACHEDIR",
    "CUPS_DOCROOT",
    "CUPS_REQUESTROOT",
    "CUPS_SERVERBIN",
    "CUPS_STATEDIR",
    "SERVER_ADMIN",
    "FINAL_CONTENT_TYPE",
};

#endif
