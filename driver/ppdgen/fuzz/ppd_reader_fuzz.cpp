// Fuzz target of the PPD reader: bytes -> libcups -> document -> text ->
// libcups -> document -> text. For input libcups accepts, the two texts must
// be equal, and a document read from written text must equal the one read
// from its own text, both ways. (The first document may hold statements the
// writer refuses; those are reported, and an object that holds them may
// write differently the next time: the first two texts are compared only
// when writing the first reported nothing.) From the second text on, reading
// and writing must be a fixed point, equal texts and documents, again when
// writing reported nothing: a string value may hold a double quote, which
// libcups takes for the start of a quoted value running over the next
// lines, and the writer then refuses that value.
//
// With PPD_FUZZ_FIRST_ROUND set, a clean first text that differs from the
// second also fails: libcups reads some stray lines of a file (an option's
// choice line before its OpenUI block) as attributes, and the same lines of
// the rewritten file as choices, so this stays an exploration mode.
#include <ppdgen/IPPD.h>

#include <trvutils/UTF8Text.h>

#include "PPDOpen.h"
#include "PPDReport.h"

#include <cups/ppd.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace PPDGeneration;

namespace {

// The bytes as a file libcups can open by name.
ppd_file_s* OpenBytes(void const* data, std::size_t size)
{
    int fd = memfd_create("ppd", 0);
    if (fd < 0)
        return nullptr;
    ppd_file_s* ppd = nullptr;
    if (size == 0 || write(fd, data, size) == static_cast<ssize_t>(size)) {
        std::string path = "/proc/self/fd/" + std::to_string(fd);
        ppd = OpenPPDAllLanguages(path.c_str());
    }
    close(fd);
    return ppd;
}

IPPD* ReadBytes(void const* data, std::size_t size, IPPDLocalizer* localizer)
{
    ppd_file_s* ppd = OpenBytes(data, size);
    if (ppd == nullptr)
        return nullptr;
    IPPD* document = IPPD::Create(ppd);
    ppdClose(ppd);
    if (document != nullptr)
        document->SetLocalizer(localizer);
    return document;
}

}  // namespace

namespace {

[[noreturn]] void Fail(char const* what, std::string const& first, AQVString const& second)
{
    char const* text = second.GetUTF8String();
    std::fprintf(stderr, "%s\n--- first text\n%s\n--- second text\n%s\n", what, first.c_str(), text ? text : "");
    std::abort();
}

}  // namespace

// libcups' own reader loses a few strings on some malformed files (inside
// _ppdOpen, before anything reaches this code); those leaks are not ours.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:_ppdOpen\n";
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    static IPPDLocalizer* localizer = IPPDLocalizer::Create({AQVString(), AQVString("/nonexistent")});
    IPPD* first = ReadBytes(data, size, localizer);
    if (first == nullptr)
        return 0;
    unsigned long reported = ReportedPPDProblems();
    std::string written = UTF8Text(first->ToString());
    bool clean = ReportedPPDProblems() == reported;
    first->Release();
    IPPD* second = ReadBytes(written.data(), written.size(), localizer);
    if (second == nullptr)
        Fail("libcups refuses the written text", written, AQVString());
    reported = ReportedPPDProblems();
    AQVString again = second->ToString();
    bool cleanAgain = ReportedPPDProblems() == reported;
    static bool const firstRound = std::getenv("PPD_FUZZ_FIRST_ROUND") != nullptr;
    if (firstRound && clean && UTF8Text(again) != written)
        Fail("the texts differ", written, again);
    std::string rewritten = UTF8Text(again);
    IPPD* third = ReadBytes(rewritten.data(), rewritten.size(), localizer);
    if (third == nullptr)
        Fail("libcups refuses the rewritten text", rewritten, AQVString());
    if (cleanAgain && (!second->IsEqual(third) || !third->IsEqual(second)))
        Fail("the documents read from the texts differ", written, again);
    if (cleanAgain && UTF8Text(third->ToString()) != rewritten)
        Fail("a text read back differs", rewritten, third->ToString());
    third->Release();
    second->Release();
    return 0;
}
