// trv-template: reads a command-filter template (a property list) and prints
// the value of each KEY, or of every key of its "TemplateValues" in order,
// then the template's error information. With --service, the status
// services, input parameters and their answers come from a fixture property
// list; without, no service answers.
#include <commandfilter/ACommandFilterTemplateEngine.h>
#include <commandfilter/ADMFixtureConfiguration.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: trv-template [--service FIXTURE] TEMPLATE [KEY]...\n";

// Prints the reason itself and returns null on failure, so main only has to exit. The caller owns
// the result.
CFDictionaryRef Load(const char* path)
{
    std::string error;
    CFDictionaryRef list = ADMCopyFixture(path, error);
    if (list == nullptr)
        std::fprintf(stderr, "trv-template: %s\n", error.c_str());
    return list;
}

// A missing "TemplateValues", or one that is not a dictionary, gives an empty list, and main then
// prints just the error information.
std::vector<std::string> TemplateKeys(CFDictionaryRef templ)
{
    std::vector<std::string> names;
    CFTypeRef values = CFDictionaryGetValue(templ, CFSTR("TemplateValues"));
    if (!values || CFGetTypeID(values) != CFDictionaryGetTypeID())
        return names;
    auto dictionary = static_cast<CFDictionaryRef>(values);
    // Sized beforehand because the call below writes one pointer per entry without checking for
    // room.
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dictionary)));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
    for (const void* key : keys) {
        // The size includes the closing null; a key whose UTF-8 form does not fit is left out, as
        // is a key that is not a string.
        char buffer[1024];
        if (CFGetTypeID(key) == CFStringGetTypeID() &&
            CFStringGetCString(static_cast<CFStringRef>(key), buffer, sizeof buffer, kCFStringEncodingUTF8))
            names.emplace_back(buffer);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const char* fixturePath = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--service") == 0) {
        fixturePath = argv[2];
        first = 3;
    }
    // Also catches --service without a template after it, and any template path that begins with a
    // dash.
    if (first >= argc || argv[first][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Declared first so that it is destroyed last, after the engine and the owners below.
    objc::AutoreleasePool pool;
    TRVCFOwner<CFDictionaryRef> fixture(fixturePath ? Load(fixturePath) : nullptr);
    TRVCFOwner<CFDictionaryRef> templ(Load(argv[first]));
    if ((fixturePath && !fixture) || !templ)
        return 1;
    // The value is borrowed from the fixture, which is declared before the engine and so outlives
    // it.
    CFTypeRef inputs = fixture ? CFDictionaryGetValue(fixture, CFSTR("InputParameters")) : nullptr;
    ACommandFilterTemplateEngine engine(
        std::make_unique<ADMFixtureConfiguration>(fixture), templ,
        inputs && CFGetTypeID(inputs) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(inputs) : nullptr);
    std::vector<std::string> keys(argv + first + 1, argv + argc);
    if (keys.empty())
        keys = TemplateKeys(templ);
    for (const std::string& key : keys) {
        // Creation fails for an argument that is not valid UTF-8; that key prints as nil without
        // asking the engine.
        TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
        std::printf("%s: %s\n", key.c_str(), name ? ADMShowValue(engine.templateValueForKey(name)).c_str() : "nil");
    }
    // Error information does not affect the exit status, which is 0 once both files have loaded.
    TRVCFOwner<CFDictionaryRef> errors(engine.copyErrorInfo());
    std::printf("errorInfo: %s\n", errors ? ADMShowValue(ADMValue::retained(errors.get())).c_str() : "none");
    return 0;
}
