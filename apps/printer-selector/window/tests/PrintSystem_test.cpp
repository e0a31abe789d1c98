// The print system's printers as a queue request matches them, against a
// private scheduler (print-system.sh).
#include <SelectorWindow/MainWindow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(PrintSystemTest, EachQueueAnswersItsDescriptionAndName)
{
    if (!std::getenv("TRV_CUPSD_QUEUE"))
        GTEST_SKIP() << "runs with a private scheduler (print-system.sh)";
    const std::vector<selector::PrintSystemPrinter> printers = selector::PrintSystemPrinters();
    const auto find = [&](const std::string& id) {
        return std::find_if(printers.begin(), printers.end(),
                            [&](const selector::PrintSystemPrinter& p) { return p.id == id; });
    };
    ASSERT_EQ(printers.size(), 3u);
    ASSERT_NE(find("discusb"), printers.end());
    EXPECT_EQ(find("discusb")->name, "Disc printer (USB)");
    // A queue without a description answers its name.
    ASSERT_NE(find("plain"), printers.end());
    EXPECT_EQ(find("plain")->name, "plain");
}

}  // namespace
