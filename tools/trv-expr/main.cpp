// trv-expr: compiles one expression of the command filter's template
// language and evaluates it, printing the compiled tree as an S-expression,
// the value and the last error. With --service, the expression runs against
// a fixture property list (its status service, macros, constants and input
// parameters); with --elements, in an array context over the list that
// expression gives, at --index.
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMFixtureRun.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: trv-expr [--service FIXTURE] [--elements EXPRESSION [--index N]] 'TEXT'\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

CFStringRef NewText(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* fixturePath = nullptr;
    const char* elements = nullptr;
    unsigned index = 0;
    const char* text = nullptr;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--service") == 0 && hasValue) {
            fixturePath = argv[++i];
        } else if (std::strcmp(argv[i], "--elements") == 0 && hasValue) {
            elements = argv[++i];
        } else if (std::strcmp(argv[i], "--index") == 0 && hasValue) {
            char* end = nullptr;
            unsigned long value = std::strtoul(argv[++i], &end, 10);
            if (*end != '\0' || value > 1000000)
                return Usage();
            index = static_cast<unsigned>(value);
        } else if (text == nullptr && argv[i][0] != '-') {
            text = argv[i];
        } else {
            return Usage();
        }
    }
    if (text == nullptr)
        return Usage();
    TRVCFOwner<CFDictionaryRef> fixture;
    if (fixturePath) {
        std::string error;
        *fixture.out() = ADMCopyFixture(fixturePath, error);
        if (!fixture) {
            std::fprintf(stderr, "trv-expr: %s\n", error.c_str());
            return 1;
        }
    }
    TRVCFOwner<CFStringRef> expression(NewText(text));
    TRVCFOwner<CFStringRef> list(elements ? NewText(elements) : nullptr);
    if (!expression || (elements && !list)) {
        std::fputs("trv-expr: the text is not UTF-8\n", stderr);
        return 1;
    }
    ADMFixtureRun run = ADMRunFixtureExpression(expression, fixture, list, index);
    std::printf("tree: %s\nvalue: %s\nerror: %s\n", run.tree.empty() ? "none" : run.tree.c_str(), run.value.c_str(),
                run.error.empty() ? "none" : run.error.c_str());
    return 0;
}
