// trv-ppd [--language ID] BUNDLE MODEL: prints the PPD that the driver's CUPS
// interface prints for MODEL (the element name of its node) from the driver
// bundle BUNDLE, for the CUPS version of "SOFTWARE". From CUPS 1.2 on the
// PPD holds every language of the bundle and ID plays no part; before, the
// PPD is in language ID (the first of the bundle when not given).
#include <ppdgen/ModelPPD.h>

#include <printerdb/IAttributeMgr.h>
#include <trvutils/ABundle.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>

using trvutils::AQVString;

namespace {

int Fail(std::string const& message)
{
    std::fprintf(stderr, "trv-ppd: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string language;
    int next = 1;
    if (argc > next && std::strcmp(argv[next], "--language") == 0) {
        if (argc <= next + 1) {
            return Fail("--language needs a locale identifier");
        }
        language = argv[next + 1];
        next += 2;
    }
    if (argc - next != 2) {
        std::fprintf(stderr, "usage: trv-ppd [--language ID] BUNDLE MODEL\n");
        return 2;
    }
    char const* bundlePath = argv[next];
    char const* model = argv[next + 1];
    try {
        struct stat info {};
        if (stat(bundlePath, &info) != 0 || !S_ISDIR(info.st_mode)) {
            return Fail(std::string("no driver bundle at \"") + bundlePath + "\"");
        }
        trvutils::ABundle bundle(trvutils::AUrl(AQVString(bundlePath), true, 0));
        if (bundle.GetCFBundle() == nullptr) {
            return Fail(std::string("\"") + bundlePath + "\" is not a bundle");
        }
        ASharedObjectPtr<IAttributeMgr> database(PPDGeneration::LoadInstalledDriverDatabase(bundle), false);
        if (!database) {
            return Fail("the printer-description database cannot be loaded");
        }
        std::vector<AQVString> const languages = PPDGeneration::BundlePPDLanguages(bundle);
        AQVString const chosen = !language.empty() ? AQVString(language.c_str())
            : languages.empty()                    ? AQVString("en")
                                                   : languages.front();
        std::string text;
        std::string error;
        if (!PPDGeneration::GenerateModelPPD(database.Get(), bundle, AQVString(model), languages, chosen, text,
                                             error)) {
            return Fail(error);
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : Fail("the PPD cannot be written");
    } catch (std::exception const& e) {
        return Fail(e.what());
    } catch (...) {
        return Fail("the PPD cannot be generated");
    }
}
