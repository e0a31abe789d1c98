// The main window's test fixture: the window over a model whose discovery
// neither browses nor asks the network, a catalog that knows "Disc 1", and
// a utility beside the selector's bundle in a folder of the test's own.
#ifndef SELECTORWINDOW_TESTS_WINDOWFIXTURE_H
#define SELECTORWINDOW_TESTS_WINDOWFIXTURE_H

#include <SelectorWindow/MainWindow.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../../tests/Fakes.h"
#include "TestApplication.h"

namespace selector::test {

class WindowFixture : public ::testing::Test {
protected:
    // The folder's name starts with the prefix and ends with the process.
    explicit WindowFixture(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

    void SetUp() override
    {
        TestApplication();
        catalog.models["Disc 1"] = Facts(4, true, false, true);
        folder = std::filesystem::temp_directory_path() / (folderPrefix_ + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Disc Utility.app");
        services.utilityName = [](tolvast::PrinterAddress*) { return std::optional<std::string>("Disc Utility"); };
        services.ownBundlePath = (folder / "Selector.app").string();
        services.available = [](tolvast::PrinterAddress*) { return false; };
        services.supported = [this](tolvast::PrinterAddress* address) { return catalog.IsSupported(address); };
        services.modelFamily = [this](tolvast::PrinterAddress* address) {
            const std::optional<ModelFacts> facts = catalog.Facts(address);
            return facts ? facts->family : 0;
        };
        services.terminate = [this] { ++terminations; };
    }
    void TearDown() override
    {
        window.reset();
        model.reset();
        std::filesystem::remove_all(folder);
    }
    // A new model, then a new window over it (not shown).
    void MakeModel()
    {
        DiscoveryThreads::Options options;
        options.browse = false;
        options.query = [](const std::string&, int) { return std::optional<std::string>(); };
        options.localNetwork = [] { return std::optional<LocalNetwork>(); };
        model = std::make_unique<SelectorModel>(catalog, store, options, [](bool, const PrinterDict&) {});
    }
    MainWindow& MakeWindow()
    {
        window = std::make_unique<MainWindow>(*model, store, services);
        return *window;
    }

    FakeCatalog catalog;
    MemoryStore store;
    WindowServices services;
    std::filesystem::path folder;
    int terminations = 0;
    std::unique_ptr<SelectorModel> model;
    std::unique_ptr<MainWindow> window;

private:
    std::string folderPrefix_;
};

}  // namespace selector::test

#endif
