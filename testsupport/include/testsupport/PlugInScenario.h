// Helpers of the tests over the device-management plug-in: the driver bundle
// the build assembled (its PlugIns folder holds DMFInfo.bundle; a test
// program that uses it depends on the targets DMFInfo and
// platterline_bundle) and a scenario file that the plug-in's simulator
// follows while the object lives (platform/dmfinfo/README.md).
#ifndef TESTSUPPORT_PLUGINSCENARIO_H
#define TESTSUPPORT_PLUGINSCENARIO_H

#include <testsupport/TempFolder.h>
#include <trvutils/ABundle.h>
#include <trvutils/AUrl.h>

#include <cstdlib>
#include <string>

namespace testsupport {

inline trvutils::ABundle BuiltBundle()
{
    std::string const path = std::string(std::getenv("TRV_BINARY_DIR")) + "/Platterline.bundle";
    return trvutils::ABundle(trvutils::AUrl(trvutils::AQVString(path.c_str()), true, kCFURLPOSIXPathStyle));
}

class PlugInScenario {
public:
    // `body`: the keys and values of the scenario's top dictionary.
    explicit PlugInScenario(std::string const& body)
    {
        WriteFile(folder_ / "scenario.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
                      "</dict></plist>\n");
        ::setenv("TRV_DMF_SCENARIO", (folder_ / "scenario.plist").c_str(), 1);
    }
    ~PlugInScenario() { ::unsetenv("TRV_DMF_SCENARIO"); }
    PlugInScenario(PlugInScenario const&) = delete;
    PlugInScenario& operator=(PlugInScenario const&) = delete;

    // A file in the scenario's own folder.
    std::string Path(std::string const& name) const { return folder_ / name; }

private:
    TempFolder folder_;
};

}  // namespace testsupport

#endif
