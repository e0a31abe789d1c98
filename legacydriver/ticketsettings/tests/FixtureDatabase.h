// The fixture models of these tests (tests/data), loaded once per suite.
#ifndef TICKETSETTINGS_TESTS_FIXTUREDATABASE_H
#define TICKETSETTINGS_TESTS_FIXTUREDATABASE_H

#include <legacyprinterinfo/IPrinterInformation.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

// Loads the fixture database before a suite's first test, deletes it after the last, and makes
// printer information for a named model in between; Info dereferences the shared pointer and so
// needs SetUpTestSuite to have run.
class FixtureDatabase : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        database_ = new ASharedObjectPtr<IAttributeMgr>(
            testsupport::LoadSourceDatabase("legacydriver/ticketsettings/tests/data"));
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

    // Fixtures derived from this class share this one pointer, so each suite's teardown must free
    // it before the next suite loads its own.
    static inline ASharedObjectPtr<IAttributeMgr>* database_ = nullptr;
};

#endif
