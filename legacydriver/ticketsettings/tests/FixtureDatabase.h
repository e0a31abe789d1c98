// The fixture models of these tests (tests/data), loaded once per suite.
#ifndef TICKETSETTINGS_TESTS_FIXTUREDATABASE_H
#define TICKETSETTINGS_TESTS_FIXTUREDATABASE_H

#include <legacyprinterinfo/IPrinterInformation.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class FixtureDatabase : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char const* source = std::getenv("TRV_SOURCE_DIR");
        std::string const folder =
            std::string(source != nullptr ? source : ".") + "/legacydriver/ticketsettings/tests/data";
        database_ = new ASharedObjectPtr<IAttributeMgr>(testsupport::LoadDatabase(classic::AQVString(folder.c_str())));
    }
    static void TearDownTestSuite()
    {
        delete database_;
        database_ = nullptr;
    }
    static ASharedObjectPtr<classic::IPrinterInformation> Info(char const* model)
    {
        return ASharedObjectPtr<classic::IPrinterInformation>(
            classic::ACRPrinterInformation::Create(classic::AQVString(model), database_->Get(), nullptr), false);
    }

    static inline ASharedObjectPtr<IAttributeMgr>* database_ = nullptr;
};

#endif
