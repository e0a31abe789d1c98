// The companion-applications palette in the application: made with the
// first window when a companion is installed, offered in the toolbar, and
// asked before a quit while changes are pending.
#include <gtest/gtest.h>

#include <AppKit/CFQtString.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "KLDApplicationController.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// Opens one application controller, with its first window, over a temporary folder. The
// environment's lambdas capture this, so the object has to stay where it was built. The controller
// is declared last and so destroyed first, while the defaults and counters it reaches through the
// environment still exist.
struct Palette {
    QApplication& application = TestApplication();
    QTemporaryDir folder;
    // The process number in the domain keeps two test processes that run at once from sharing
    // stored values.
    appkit::NSUserDefaults defaults{
        TRVCFOwner<CFStringRef>(
            appkit::CreateCFString(QStringLiteral("test.companionpalette.%1").arg(QCoreApplication::applicationPid())))
            .get()};
    int terminated = 0, alerts = 0;
    std::function<void(int)> answer;  // the alert's, while one is shown
    std::unique_ptr<KLDApplicationController> controller;

    explicit Palette(bool installed = true)
    {
        QDir(folder.path()).mkpath(QStringLiteral("applications"));
        const QString program = folder.filePath(QStringLiteral("Disc Label Maker"));
        // With installed false the configured path stays in the list but no file is there, which
        // is the case without a palette.
        if (installed) {
            QFile file(program);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        KLDApplicationEnvironment environment;
        environment.freeSize = [] { return 1LL << 40; };
        environment.runCriticalAlert = [](const KLDAlertTexts&) { return 0; };
        // Counts the requests to quit, since a real one would end the test process.
        environment.terminate = [this] { ++terminated; };
        environment.replyToApplicationShouldTerminate = [](bool) {};
        environment.defaults = &defaults;
        KLDCompanionConfig config;
        config.applicationPaths = {program.toStdString()};
        config.applicationsFolder = folder.filePath(QStringLiteral("applications")).toStdString();
        environment.companions = config;
        // Nothing is shown: the callback is kept so that the test can answer after
        // applicationShouldTerminate has returned. A further alert replaces the callback of the
        // one before.
        environment.companionAlert = [this](QWidget*, const KLDAppManagerAlert& alert,
                                            std::function<void(int)> didEnd) {
            EXPECT_EQ(alert.title, "AppManagerAskApplyChangesAlertTitle");
            ++alerts;
            answer = std::move(didEnd);
        };
        controller = std::make_unique<KLDApplicationController>(std::move(environment));
        controller->runUtilityWindowWithSettings(nullptr);
    }
    // Counts the files directly in the applications folder: 0 until a kept companion is applied, 1
    // after.
    int entries() const
    {
        return static_cast<int>(QDir(folder.filePath(QStringLiteral("applications"))).entryList(QDir::Files).size());
    }
};

TEST(CompanionPaletteTest, QuittingWithChangesPendingAsksFirst)
{
    Palette none(false);
    EXPECT_FALSE(none.controller->appManager());
    EXPECT_FALSE(none.controller->utilityWindows().front()->toolbar()->itemWithIdentifier("AppManager"));

    Palette p;
    KLDAppManagerWindowController* manager = p.controller->appManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(p.controller->utilityWindows().front()->toolbar()->itemWithIdentifier("AppManager"));
    ASSERT_EQ(manager->companions().rows().size(), 1u);
    EXPECT_EQ(p.controller->applicationShouldTerminate(), appkit::NSTerminateNow);

    manager->setKeep(0, true);
    EXPECT_TRUE(manager->applyButton()->isEnabled());
    // Cancel: the application keeps running, the choice stays pending.
    EXPECT_EQ(p.controller->applicationShouldTerminate(), appkit::NSTerminateCancel);
    // The NSTerminateCancel returned above means no more than that a question is open. The answer
    // decides later, and a quit that goes on comes through the terminate hook.
    ASSERT_EQ(p.alerts, 1);
    p.answer(appkit::NSAlertOtherReturn);
    EXPECT_EQ(p.terminated, 0);
    EXPECT_TRUE(manager->companions().isChanged());
    // Don't Apply: the quit goes on, nothing is written.
    EXPECT_EQ(p.controller->applicationShouldTerminate(), appkit::NSTerminateCancel);
    ASSERT_EQ(p.alerts, 2);
    // This answer drops the pending choice, so the next request to quit has nothing to ask about
    // and is granted at once.
    p.answer(appkit::NSAlertAlternateReturn);
    EXPECT_EQ(p.terminated, 1);
    EXPECT_FALSE(manager->companions().isChanged());
    EXPECT_EQ(p.entries(), 0);
    EXPECT_EQ(p.controller->applicationShouldTerminate(), appkit::NSTerminateNow);
    // Apply: the entry is written, then the quit goes on.
    manager->setKeep(0, true);
    EXPECT_EQ(p.controller->applicationShouldTerminate(), appkit::NSTerminateCancel);
    p.answer(appkit::NSAlertDefaultReturn);
    // One quit from Don't Apply and one from here; the cancelled and the immediately granted
    // requests do not reach the hook.
    EXPECT_EQ(p.terminated, 2);
    EXPECT_EQ(p.entries(), 1);
    EXPECT_TRUE(manager->companions().rows().front().keep);
}

}  // namespace

}  // namespace kld::utility
