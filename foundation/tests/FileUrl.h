// The URL of a path, for the tests of the URL and file helpers.
#ifndef TRV_FOUNDATION_TESTS_FILEURL_H
#define TRV_FOUNDATION_TESTS_FILEURL_H

#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>

#include <string>

inline trvutils::AUrl FileUrl(std::string const& path, bool isDirectory = false)
{
    return trvutils::AUrl(trvutils::AQVString(path.c_str()), isDirectory, kCFURLPOSIXPathStyle);
}

#endif
