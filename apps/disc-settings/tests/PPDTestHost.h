// A print dialog for the disc settings' tests: it opens a PPD (the driver's,
// or a copy of it edited by the test) and marks what its panels ask for.
#ifndef TRV_DISCSETTINGS_TESTS_PPDTESTHOST_H
#define TRV_DISCSETTINGS_TESTS_PPDTESTHOST_H

#include <cups/ppd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PrintDialog/PDECallback.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TreePaths.h"

namespace discsettings::test {

// The driver's PPD with each (from, to) replaced once; an empty `to`
// removes the line that holds `from`.
inline std::string EditedDriverPPD(testsupport::TempFolder const& folder,
                                   std::vector<std::pair<std::string, std::string>> const& edits)
{
    std::string text = testsupport::ReadFile(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd"));
    for (auto const& [from, to] : edits) {
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return {};
        if (to.empty()) {
            const size_t begin = text.rfind('\n', at) + 1;
            const size_t end = text.find('\n', at);
            text.erase(begin, end - begin + 1);
        } else {
            text.replace(at, from.size(), to);
        }
    }
    const std::string path = folder / "edited.ppd";
    testsupport::WriteFile(path, text);
    return path;
}

class PPDTestHost : public printdialog::PDECallback {
public:
    explicit PPDTestHost(std::string const& path) : ppd_(ppdOpenFile(path.c_str()))
    {
        if (ppd_) {
            ppdMarkDefaults(ppd_);
        }
    }
    ~PPDTestHost() override
    {
        if (ppd_)
            ppdClose(ppd_);
    }
    PPDTestHost(PPDTestHost const&) = delete;
    PPDTestHost& operator=(PPDTestHost const&) = delete;

    ppd_file_t* ppdFile() const override { return ppd_; }
    const cups_dest_t* PMPrinter() const override { return printer; }
    bool willChangePPDOptionKeyValue(std::string const& keyword, std::string const& choice) override
    {
        asked.emplace_back(keyword, choice);
        if (refuse)
            return false;
        ppdMarkOption(ppd_, keyword.c_str(), choice.c_str());
        return true;
    }

    const cups_dest_t* printer = nullptr;
    bool refuse = false;
    std::vector<std::pair<std::string, std::string>> asked;

private:
    ppd_file_t* ppd_;
};

inline std::string DriverPPD()
{
    return testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd");
}

}  // namespace discsettings::test

#endif
