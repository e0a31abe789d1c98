// The PDL server tests' printers (data/db), their printer information and
// readable forms of command bytes.
#ifndef PDL_TESTS_PDLTESTSUPPORT_H
#define PDL_TESTS_PDLTESTSUPPORT_H

#include "FakeJobSettings.h"

#include <pdl/EscapedBytes.h>
#include <pdl/IPDLServer.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/APrinterInformation.h>
#include <printerinfo/IPrinterInformation.h>

#include <trvutils/ABuffer.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <cstdlib>
#include <map>
#include <string>

namespace pdl_test {

// Sets up what the server tests run against: an attribute manager loaded from the test data
// folder, printer information built on it for a chosen model, and a default job. Two helpers turn
// command buffers into strings, one raw for comparing and one escaped for messages. The folder is
// found through TRV_SOURCE_DIR, or from the current directory when that is unset.
inline ASharedObjectPtr<IAttributeMgr> LoadTestDatabase()
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    std::string folder = std::string(source != nullptr ? source : ".") + "/driver/pdl/tests/data/db";
    // Fixed before the load, so that whatever consults the version sees the same one on each
    // machine.
    trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
    ASharedObjectPtr<IAttributeMgr> manager = testsupport::LoadDatabase(trvutils::AQVString(folder.c_str()));
    return manager;
}

// Printer information that counts the template reads of each key.
class CountingPrinterInformation : public APrinterInformation {
public:
    trvutils::ABuffer GetPDLCommand(trvutils::AQVString const& name) override
    {
        // Counted before delegating, so a read that throws is counted too.
        ++reads[name.GetUTF8String()];
        return APrinterInformation::GetPDLCommand(name);
    }
    std::map<std::string, int> reads;
};

inline ASharedObjectPtr<CountingPrinterInformation> MakePrinterInformation(IAttributeMgr* manager, char const* model)
{
    ASharedObjectPtr<CountingPrinterInformation> info(ASharedObject<CountingPrinterInformation>::Create(), false);
    // The manager goes in as a raw pointer, so callers should keep their own reference to it while
    // the information is in use.
    info->Init(trvutils::AQVString(model), manager);
    return info;
}

inline std::string Bytes(trvutils::ABuffer const& bytes)
{
    // The size is passed explicitly because commands may contain zero bytes, which would end a C
    // string early.
    return std::string(reinterpret_cast<char const*>(bytes.data()), bytes.size());
}

inline std::string Shown(trvutils::ABuffer const& bytes)
{
    return EscapedBytes(bytes);
}

// A job on letter paper, plain media, normal quality, the four-pen
// configuration, colour, simplex.
inline void SetLetterColourJob(FakeJobSettings& job)
{
    // PMRect runs top, left, bottom, right in points: 792 high by 612 wide is 11 by 8.5 inches.
    job.Set("GetPhysicalMediaSizeCodeName", "letter")
        .Set("GetMediaTypeCodeName", "plain")
        .Set("GetPrintQuality", "normal")
        .Set("GetAdjustedPrintQuality", "normal")
        .Set("GetPenConfig", "kcmy")
        .Set("GetPhysicalPageRect", PMRect{0, 0, 792, 612})
        .Set("GetPhysicalPaperRect", PMRect{0, 0, 792, 612})
        .Set("IsColorColorMode", true);
}

}  // namespace pdl_test

#endif
