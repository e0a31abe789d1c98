// Loading the test databases and owning what the tests create.
#ifndef PRINTERINFO_TESTS_PRINTERINFOTESTSUPPORT_H
#define PRINTERINFO_TESTS_PRINTERINFOTESTSUPPORT_H

#include <printerinfo/IPrinterInformation.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>

#include <testsupport/QVText.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace printerinfo_test {

// Results of create calls are wrapped with false as second argument, because the caller already
// holds the one reference the object starts with.
template <class T>
using Owned = ASharedObjectPtr<T>;

// Without TRV_SOURCE_DIR the path is relative, so the tests then have to run from the top of the
// source tree.
inline std::string DataFolder(char const* name)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/driver/printerinfo/tests/data/" + name;
}

// The database of a test folder, its description files in "Printers".
inline Owned<IAttributeMgr> LoadDatabase(char const* folder)
{
    // Set before the load, so that the database is read under the same system version in each
    // test.
    trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
    Owned<IAttributeMgr> manager = testsupport::LoadDatabase(trvutils::AQVString(DataFolder(folder).c_str()));
    return manager;
}

using testsupport::Text;

// Keeps the order of the set, so expected lists have to be written sorted.
inline std::vector<std::string> Text(NameSet const& names)
{
    std::vector<std::string> out;
    for (trvutils::AQVString const& n : names)
        out.push_back(Text(n));
    return out;
}

// A printer information over the shared test database.
class PrinterInfoFixture {
protected:
    // The result of Create may be null for a model that cannot be made; tests assert on info_
    // where it matters.
    explicit PrinterInfoFixture(char const* model = "Test_Disc_Writer")
        : manager_(LoadDatabase("db")),
          info_(IPrinterInformation::Create(trvutils::AQVString(model), manager_.Get()), false)
    {
    }

    // Declared before info_, which is created from it and is destroyed first.
    Owned<IAttributeMgr> manager_;
    Owned<IPrinterInformation> info_;
};

}  // namespace printerinfo_test

#endif
