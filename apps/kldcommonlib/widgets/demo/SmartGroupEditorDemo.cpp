// The smart-group editor holding a group of three rules, for a look at it
// (scripts/demo-smartgroup-editor.sh photographs it): one rule on the name,
// one on the connection type, one on the address. The window stays open
// until it is closed, or for the seconds given as the first argument.
#include <AppKit/NSApplication.h>
#include <KLDCommonLib/KLDSmartGroup.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "KLDWidgets/KLDSmartGroupEditor.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    using Rule = kld::KLDSmartGroupRule;
    auto group = std::make_shared<kld::KLDSmartGroup>(
        "Lab printers",
        std::vector<Rule>{Rule::withValue(Rule::kName, Rule::kContains, "Quenby"),
                          Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kBonjour),
                          Rule::withValue(Rule::kAddress, Rule::kEndsWith, ".local")},
        kld::KLDSmartGroup::kMatchAny);
    if (argc > 1) {
        const int seconds = std::atoi(argv[1]);
        QTimer::singleShot(seconds * 1000, [] {
            if (QWidget* window = QApplication::activeModalWidget())
                window->close();
        });
    }
    kld::openSmartGroupEditor(nullptr, group, {});
    return 0;
}
