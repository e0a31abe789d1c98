// The queue PPD reader and the job option parser against libcups on the
// same bytes: the reader refuses or answers what libcups answers; the
// parser's options are libcups's. Input: the PPD's bytes, a NUL, the
// option text.
#include <queueppd/JobOptionList.h>
#include <queueppd/QueuePPD.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The line of the first difference, then an abort the fuzzer reports.
void CheckAt(bool same, int line)
{
    if (!same) {
        std::fprintf(stderr, "queueppd_fuzz: differs from libcups at line %d\n", line);
        std::abort();
    }
}
// A macro, so that __LINE__ expands where the check stands; inside CheckAt it would give the same
// number for every failure.
#define Check(same) CheckAt((same), __LINE__)

// Two nulls are the same and a null differs from any string, the empty one included. The first
// comparison settles the mixed case, so strcmp runs only when both pointers are set.
bool Same(char const* a, char const* b)
{
    return (a == nullptr) == (b == nullptr) && (a == nullptr || std::strcmp(a, b) == 0);
}

// Gives libcups the text through an anonymous in-memory file, as ppdOpen2 reads from a
// cups_file_t. Returns null on any failure, a short write included; otherwise the caller owns the
// result and frees it with ppdClose.
ppd_file_t* OpenWithLibcups(std::string_view text)
{
    int const fd = ::memfd_create("ppd", MFD_CLOEXEC);
    // The write leaves the offset at the end of the text, so without the seek back to 0 libcups
    // would read an empty file.
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    cups_file_t* const file = cupsFileOpenFd(fd, "r");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    ppd_file_t* const ppd = ppdOpen2(file);
    // Closes the descriptor too, so no separate close follows here, unlike on the failure paths
    // above.
    cupsFileClose(file);
    return ppd;
}

void CompareOptions(JobOptionList const& ours, int count, cups_option_t const* theirs)
{
    // The counts are compared first: a mismatch aborts here, so the loop below indexes both lists
    // within bounds. The order of the options has to agree as well as their names and values.
    Check(ours.GetCount() == count);
    for (int i = 0; i < count; ++i) {
        Check(ours.GetOptions()[static_cast<std::size_t>(i)].name == theirs[i].name);
        Check(ours.GetOptions()[static_cast<std::size_t>(i)].value == theirs[i].value);
    }
}

void CompareOptionParsing(std::string const& text)
{
    JobOptionList ours(text.c_str());
    cups_option_t* theirs = nullptr;
    int count = cupsParseOptions(text.c_str(), 0, &theirs);
    CompareOptions(ours, count, theirs);
    // The calls the start's option code makes ("media" first: libcups
    // loses an array emptied by the print-quality rule).
    for (char const* name : {"media", "cupsPrintQuality", "PRINT-QUALITY", "Resolution"}) {
        ours.Set(name, "x");
        // The returned count has to be kept each time, since adding an option may replace or drop
        // others rather than lengthen the array.
        count = cupsAddOption(name, "x", count, &theirs);
        CompareOptions(ours, count, theirs);
        Check(Same(ours.Get(name), cupsGetOption(name, count, theirs)));
    }
    if (count > 0) {
        // Takes one from the middle, index 2 of 5 for example. The name is copied because the
        // array that holds it is freed before the block ends.
        std::string const name = theirs[count / 2].name;
        Check(ours.Remove(name.c_str()));
        // The expected list after the removal is built by adding every other option to a new
        // array. cupsAddOption copies names and values, so the old array can be freed once the
        // loop is done.
        cups_option_t* kept = nullptr;
        int keptCount = 0;
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(theirs[i].name, name.c_str()) != 0)
                keptCount = cupsAddOption(theirs[i].name, theirs[i].value, keptCount, &kept);
        }
        cupsFreeOptions(count, theirs);
        theirs = kept;
        count = keptCount;
        CompareOptions(ours, count, theirs);
    }
    cupsFreeOptions(count, theirs);
}

void ComparePPD(QueuePPD const& ours, ppd_file_t* theirs, std::string const& optionText)
{
    // Reached only when the reader accepted the text, so libcups has to accept it too. The
    // opposite case, a refusal by the reader alone, is not compared.
    Check(theirs != nullptr);
    int options = 0;
    for (int g = 0; g < theirs->num_groups; ++g) {
        for (int o = 0; o < theirs->groups[g].num_options; ++o) {
            ppd_option_t const& option = theirs->groups[g].options[o];
            // Counts through all groups, because the reader keeps one flat list: with 3 options in
            // the first group, the first of the second group makes this 4 and is compared with
            // index 3.
            ++options;
            Check(Same(ours.DefaultChoice(option.keyword), option.defchoice));
            ppd_option_t* const found = ppdFindOption(theirs, option.keyword);
            Check(found == &option);
            for (int c = 0; c < option.num_choices; ++c) {
                ppd_choice_t const& choice = option.choices[c];
                std::optional<PPDChoiceView> const mine = ours.FindChoice(option.keyword, choice.choice);
                // A choice name may occur twice in an option, and a lookup then gives one of them,
                // so the answer is held against libcups's own lookup and not against the choice at
                // c. A null code counts as an empty string.
                ppd_choice_t* const first = ppdFindChoice(found, choice.choice);
                Check(mine && first != nullptr && Same(mine->name, first->choice) &&
                      Same(mine->code, first->code != nullptr ? first->code : ""));
            }
            Check(ours.Options()[static_cast<std::size_t>(options - 1)].choices.size() ==
                  static_cast<std::size_t>(option.num_choices));
        }
    }
    Check(static_cast<std::size_t>(options) == ours.Options().size());
    // Has to come before the loop, which indexes the reader's attributes by libcups's count.
    Check(static_cast<std::size_t>(theirs->num_attrs) == ours.Attributes().size());
    for (int a = 0; a < theirs->num_attrs; ++a) {
        ppd_attr_t const* const attr = theirs->attrs[a];
        QueuePPD::Attribute const& mine = ours.Attributes()[static_cast<std::size_t>(a)];
        Check(mine.name == attr->name && mine.spec == attr->spec && Same(mine.value.c_str(), attr->value));
        // Several attributes can share a name and spec, so the expected value comes from libcups's
        // lookup rather than from attr itself. The lookup with a null spec below asks by name
        // alone.
        ppd_attr_t* const bySpec = ppdFindAttr(theirs, attr->name, attr->spec);
        Check(Same(ours.AttributeValue(attr->name, attr->spec), bySpec != nullptr ? bySpec->value : nullptr));
        ppd_attr_t* const byName = ppdFindAttr(theirs, attr->name, nullptr);
        Check(Same(ours.AttributeValue(attr->name, nullptr), byName != nullptr ? byName->value : nullptr));
    }
    int customs = 0;
    for (auto* custom = static_cast<ppd_coption_t*>(cupsArrayFirst(theirs->coptions)); custom != nullptr;
         custom = static_cast<ppd_coption_t*>(cupsArrayNext(theirs->coptions))) {
        ++customs;
        std::optional<std::vector<PPDCustomParameter>> const mine = ours.CustomParameters(custom->keyword);
        Check(mine.has_value() && ppdFindCustomOption(theirs, custom->keyword) == custom);
        std::size_t i = 0;
        for (auto* param = static_cast<ppd_cparam_t*>(cupsArrayFirst(custom->params)); param != nullptr;
             param = static_cast<ppd_cparam_t*>(cupsArrayNext(custom->params)), ++i) {
            // Aborts when the reader has fewer parameters than libcups, before the lines below
            // index with i; the check after the loop catches the reader having more.
            Check(i < mine->size() && (*mine)[i].name == param->name);
            Check((*mine)[i].integer == (param->type == PPD_CUSTOM_INT));
            // The limits are unions in libcups, and custom_int is the member that holds them only
            // for an integer parameter.
            if (param->type == PPD_CUSTOM_INT)
                Check((*mine)[i].least == param->minimum.custom_int && (*mine)[i].most == param->maximum.custom_int);
        }
        Check(i == mine->size());
    }
    Check(static_cast<std::size_t>(customs) == ours.CustomOptions().size());
    std::vector<PPDPaperSize> const sizes = ours.PaperSizes();
    Check(static_cast<std::size_t>(theirs->num_sizes) == sizes.size());
    for (std::size_t i = 0; i < sizes.size() && i < static_cast<std::size_t>(theirs->num_sizes); ++i) {
        ppd_size_t const& size = theirs->sizes[i];
        // libcups keeps sizes as floats, so the reader's are narrowed before comparing: 340.17
        // held as a double is not equal to 340.17 held as a float.
        Check(sizes[i].name == size.name && static_cast<float>(sizes[i].width) == size.width &&
              static_cast<float>(sizes[i].length) == size.length);
    }
    // The job's options as the start asks for them.
    JobOptionList const job(optionText.c_str());
    // Unlike the names above, these come from the input and need not exist in the PPD, so both
    // sides also have to agree on what is not found.
    for (JobOption const& asked : job.GetOptions()) {
        ppd_option_t* const option = ppdFindOption(theirs, asked.name.c_str());
        Check((option != nullptr) == (ours.DefaultChoice(asked.name.c_str()) != nullptr));
        ppd_choice_t* const choice = option != nullptr ? ppdFindChoice(option, asked.value.c_str()) : nullptr;
        std::optional<PPDChoiceView> const mine = ours.FindChoice(asked.name.c_str(), asked.value.c_str());
        Check(mine.has_value() == (choice != nullptr));
        // The check before it has established that choice is set whenever mine is, which makes
        // reading choice->choice valid here.
        Check(!mine || Same(mine->name, choice->choice));
        ppd_attr_t* const attr = ppdFindAttr(theirs, asked.name.c_str(), asked.value.c_str());
        Check(Same(ours.AttributeValue(asked.name.c_str(), asked.value.c_str()),
                   attr != nullptr ? attr->value : nullptr));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    // With a NUL at index 6 of 10 bytes, the PPD is bytes 0 to 5 and the option text bytes 7 to 9.
    // Without a NUL the whole input is the PPD and the option text is empty.
    std::size_t const split = input.find('\0');
    std::string_view const ppdText = input.substr(0, split);
    std::string const optionText(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    // The option text is passed on as a C string, which would end at a further NUL and leave the
    // rest untested.
    if (optionText.find('\0') != std::string::npos)
        return 0;
    // Runs before the PPD is read, so the option parser is compared even for inputs whose PPD is
    // refused.
    CompareOptionParsing(optionText);
    std::string why;
    std::optional<QueuePPD> const ours = QueuePPD::Read(ppdText, why);
    if (!ours) {
        Check(!why.empty());
        return 0;
    }
    ppd_file_t* const theirs = OpenWithLibcups(ppdText);
    ComparePPD(*ours, theirs, optionText);
    ppdClose(theirs);
    return 0;
}
