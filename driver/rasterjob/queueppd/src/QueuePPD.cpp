// The strict form read: lines of "*Keyword[ Option[/Text]]: value" (one
// blank before the option and after the colon, a value in quotes ending the
// line or a bare value without quotes), "*%" comments and empty lines, in
// printable bytes; options inside "*OpenUI"/"*CloseUI" (their choices, their
// default and order there alone), groups without subgroups, custom options
// of integer parameters, and the attributes of a known set of keywords. The
// keywords libcups gives a meaning of its own beyond an attribute are read
// only in the forms our queue PPDs use them in.
#include <queueppd/QueuePPD.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace {

// Longer keywords, choices and translation texts are refused, not cut.
constexpr std::size_t kMaxKeyword = 40;
constexpr std::size_t kMaxText = 80;

// Keywords kept as attributes alone, as libcups keeps them; besides them the
// driver's own ("TRV...", "QV...").
char const* const kAttributeKeywords[] = {
    "FormatVersion",   "FileVersion",       "LanguageVersion",   "LanguageEncoding",     "PCFileName",
    "Manufacturer",    "Product",           "ModelName",         "ShortNickName",        "NickName",
    "PSVersion",       "LanguageLevel",     "ColorDevice",       "FileSystem",           "Throughput",
    "TTRasterizer",    "cupsVersion",       "cupsFilter",        "cupsManualCopies",     "HWMargins",
    "cupsICCProfile",  "cupsICCQualifier1", "cupsICCQualifier2", "cupsICCQualifier3",    "cupsIPPReason",
    "APPrinterPreset", "APAutoSetupTool",   "APPrinterIconPath", "LandscapeOrientation", "PaperDimension",
    "ImageableArea",   "1284DeviceID"};

// The sections an *OrderDependency may name; another word there refuses the file.
char const* const kSections[] = {"ExitServer", "Prolog", "DocumentSetup", "PageSetup", "JCLSetup", "AnySetup"};

// The key form for the parser's sets and maps. It folds ASCII letters alone, as CompareNames does,
// so both agree on which names are the same.
std::string Folded(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// At most nine digits, so a number that passes fits a 32-bit int and the later std::stoll cannot
// overflow. A lone "-" is refused because nothing is left after the sign.
bool IsDigits(std::string_view text, bool sign)
{
    if (sign && !text.empty() && text[0] == '-')
        text.remove_prefix(1);
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Every blank separates, so two in a row or one at the end give an empty word, which the callers'
// counts and form checks then refuse. An empty text gives one empty word, so the result has at
// least one element.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t const end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Decimal numbers separated by one blank: "340.17 340.17".
bool IsNumbers(std::string_view text, std::size_t count)
{
    std::vector<std::string_view> const numbers = Words(text);
    if (numbers.size() != count)
        return false;
    for (std::string_view const number : numbers) {
        std::size_t const dot = number.find('.');
        // Only the part before the point may have a sign: "-5.25" passes, "5.-25" and "5." do not.
        if (!IsDigits(number.substr(0, dot), true) ||
            (dot != std::string_view::npos && !IsDigits(number.substr(dot + 1), false)))
            return false;
    }
    return true;
}

// One statement cut into views of the text given to Run. They own nothing, so whatever is kept in
// the QueuePPD is copied into strings.
struct Line {
    std::string_view keyword;
    std::string_view option;  // empty when none
    bool hasText = false;
    std::string_view value;
    // The quotes are no longer in `value`; this flag is what tells the two forms apart, and most
    // statements accept just one of them.
    bool quoted = false;
};

}  // namespace

// Thrown by the parser's Refuse and caught in QueuePPD::Read, where it becomes the caller's `why`.
struct Refused {
    std::string why;
};

// Reads the lines once, in order, and fills the QueuePPD as it goes. What a line may be depends on
// the lines before it: the option that is open, the group that is open, and the names already
// seen. The first thing it does not know ends the reading by an exception, with the QueuePPD half
// filled, so the object is of use only when Run returns.
class QueuePPDParser {
public:
    explicit QueuePPDParser(QueuePPD& ppd) : ppd_(ppd) {}

    void Run(std::string_view text)
    {
        if (text.empty())
            Refuse("the file is empty");
        if (text.size() > QueuePPD::kMaxBytes)
            Refuse("the file is larger than a queue PPD is");
        // With a newline at the very end, the search in the loop below finds one for each line and
        // `end` is a true position.
        if (text.back() != '\n')
            Refuse("the file ends in the middle of a line");
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t const end = text.find('\n', at);
            ++number_;
            ReadLine(text.substr(at, end - at));
            at = end + 1;
        }
        // Blocks left open show only after the last line, so the reason carries that line's
        // number.
        if (open_)
            Refuse("the option " + Current().keyword + " is not closed");
        if (!group_.empty())
            Refuse("the group " + group_ + " is not closed");
        // A statement outside its option's block, or a default given outside
        // it, is read by libcups in ways this reader does not model.
        for (Option const& option : ppd_.options_) {
            std::string const folded = Folded(option.keyword);
            // Checked at the end because the stray statement may stand before or after the block.
            // For example "*ColorDevice: True" beside "*OpenUI *ColorDevice: Boolean" refuses the
            // file.
            if (outsideKeywords_.count(folded) != 0)
                Refuse("the option " + option.keyword + " has statements outside its block");
            if (outsideDefaults_.count(folded) != 0)
                Refuse("the default of " + option.keyword + " is given outside its block");
        }
    }

private:
    using Option = QueuePPD::Option;

    [[noreturn]] void Refuse(std::string const& why) const
    {
        // Before the first line is read the number is 0, and the reason is about the file as a
        // whole.
        throw Refused{number_ > 0 ? "line " + std::to_string(number_) + ": " + why : why};
    }

    Line Split(std::string_view text) const
    {
        Line line;
        // Starts behind the "*", which the callers have checked.
        std::size_t i = 1;
        while (i < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '_'))
            ++i;
        line.keyword = text.substr(1, i - 1);
        // A keyword begins with a letter, but the device ID's.
        if (line.keyword.empty() || line.keyword.size() > kMaxKeyword ||
            (!std::isalpha(static_cast<unsigned char>(line.keyword[0])) && line.keyword != "1284DeviceID"))
            Refuse("no keyword the reader knows the form of");
        // Exactly one blank: a second one ends the option at once and leaves it empty, which is
        // refused.
        if (i < text.size() && text[i] == ' ') {
            std::size_t const start = ++i;
            // The comparison with 0x7F matters where plain char is unsigned; where it is signed,
            // bytes from 0x80 up are negative and fail the first one.
            while (i < text.size() && text[i] > ' ' && text[i] < 0x7F && text[i] != ':' && text[i] != '/')
                ++i;
            line.option = text.substr(start, i - start);
            if (line.option.empty() || line.option.size() > kMaxKeyword)
                Refuse("an option keyword of no form the reader knows");
            // The translation text runs to the next colon. It is measured but not kept, since no
            // question of PPDView asks for it.
            if (i < text.size() && text[i] == '/') {
                std::size_t const end = text.find(':', i);
                if (end == std::string_view::npos || end - i - 1 > kMaxText)
                    Refuse("a translation text of no form the reader knows");
                line.hasText = true;
                i = end;
            }
        }
        if (i + 2 > text.size() || text[i] != ':' || text[i + 1] != ' ')
            Refuse("no \": \" after the keyword");
        std::string_view value = text.substr(i + 2);
        if (value.empty())
            Refuse("no value");
        if (value[0] == '"') {
            // The first quote after the opening one must be the last character, so neither a quote
            // inside the value nor text behind it gets through.
            if (value.size() < 2 || value.find('"', 1) != value.size() - 1)
                Refuse("a quoted value that does not end at the end of its line");
            line.quoted = true;
            line.value = value.substr(1, value.size() - 2);
        } else {
            if (value.find('"') != std::string_view::npos || value[0] == ' ' || value.back() == ' ' ||
                value[0] == '^' || value[0] == '<')
                Refuse("a value of no form the reader knows");
            line.value = value;
        }
        return line;
    }

    // The order of the tests is the grammar: *OpenUI and *CloseUI first, then anything inside an
    // open option, then the statements allowed outside. Moving a test ahead of the check for an
    // open option would accept its statement inside a block too.
    void ReadLine(std::string_view text)
    {
        if (text.size() > QueuePPD::kMaxLineBytes)
            Refuse("the line is longer than a queue PPD's lines are");
        for (char const c : text) {
            auto const u = static_cast<unsigned char>(c);
            // This covers tabs and carriage returns, so a file with CR LF line ends is refused at
            // its first line. Bytes from 0x80 up pass here.
            if (u < 0x20 || u == 0x7F)
                Refuse("a control character");
        }
        if (number_ == 1) {
            // The prefix has 15 characters, so 16 is the least that has a closing quote of its
            // own.
            if (!StartsWith(text, "*PPD-Adobe: \"4.") || text.back() != '"' || text.size() < 16)
                Refuse("the file does not begin with *PPD-Adobe");
            (void)Split(text);
            return;
        }
        if (text.empty() || StartsWith(text, "*%"))
            return;
        if (text[0] != '*')
            Refuse("a line that is no statement");
        Line const line = Split(text);
        std::string_view const k = line.keyword;
        if (k == "OpenUI")
            return OpenUI(line);
        if (k == "CloseUI") {
            // The value must name the open option in the same letter case: "*CloseUI: *PageSize"
            // closes PageSize.
            if (!open_ || !line.option.empty() || line.value != "*" + Current().keyword)
                Refuse("a *CloseUI of no open option");
            open_.reset();
            return;
        }
        if (open_)
            return InOption(line);
        if (k == "OpenGroup" || k == "CloseGroup")
            return Group(line);
        // The bare word "Default" names no option and falls through to the known keywords.
        if (StartsWith(k, "Default") && k.size() > 7) {
            if (!line.option.empty() || line.quoted)
                Refuse("a default of no form the reader knows");
            // Remembers the option's name, "pagesize" for DefaultPageSize, for the check at the
            // end of Run. A default whose name is no option of the file stays a plain attribute.
            outsideDefaults_.insert(Folded(k.substr(7)));
            return Attribute(line);
        }
        if (k == "UIConstraints")
            return Constraint(line);
        if (StartsWith(k, "ParamCustom"))
            return Parameter(line);
        if (StartsWith(k, "Custom"))
            return Custom(line);
        bool known = StartsWith(k, "TRV") || StartsWith(k, "QV");
        for (char const* keyword : kAttributeKeywords)
            known = known || k == keyword;
        if (k == "cupsLanguages" && line.option.empty() && line.quoted && line.value.empty())
            known = true;
        if (!known)
            Refuse("the keyword " + std::string(k) + " is not one the reader knows");
        // A *PaperDimension has two numbers, a width and a length; an *ImageableArea has four.
        if ((k == "PaperDimension" || k == "ImageableArea") &&
            (line.option.empty() || !line.quoted || !IsNumbers(line.value, k == "PaperDimension" ? 2 : 4)))
            Refuse("a page size of no form the reader knows");
        outsideKeywords_.insert(Folded(k));
        // libcups keeps the page sizes' lines in its page sizes alone.
        if (k != "PaperDimension" && k != "ImageableArea")
            return Attribute(line);
        // Either keyword enters the name in the list. The four numbers of an *ImageableArea are
        // checked but not kept.
        PPDPaperSize& size = PaperSize(line.option);
        if (k == "PaperDimension") {
            // Two numbers (checked above), each as libcups keeps it: a float.
            std::string const numbers(line.value);
            // The first call leaves `end` behind the width, and the second skips the blank and
            // reads the length. By way of float, 340.17 is kept as about 340.170013, so a
            // comparison with the decimal number needs a tolerance.
            char* end = nullptr;
            size.width = static_cast<float>(std::strtod(numbers.c_str(), &end));
            size.length = static_cast<float>(std::strtod(end, nullptr));
        }
    }

    // The page size of that name (names compared as libcups compares them),
    // listed where it first comes.
    PPDPaperSize& PaperSize(std::string_view name)
    {
        std::string const named(name);
        for (PPDPaperSize& size : ppd_.paperSizes_) {
            if (CompareNames(size.name.c_str(), named.c_str()) == 0)
                return size;
        }
        return ppd_.paperSizes_.emplace_back(PPDPaperSize{named, 0, 0});
    }

    void Attribute(Line const& line)
    {
        // libcups keeps a bare value whole (the scheduler writes a filter's
        // "PPD:" keywords so: "*APPrinterIconPath: /opt/..."), but a
        // default's, which it cuts at a slash.
        if (!line.quoted && StartsWith(line.keyword, "Default") && line.value.find('/') != std::string_view::npos)
            Refuse("a default's bare value with a slash");
        // The newline cannot occur in a line, so it keeps keyword and spec apart: "ab" with "c"
        // and "a" with "bc" give different keys.
        std::string const key = Folded(line.keyword) + '\n' + Folded(line.option);
        // emplace leaves an entry that is already there as it is, so the map holds the first
        // spelling and a later line is compared with that.
        auto const [name, fresh] = names_.emplace(Folded(line.keyword), std::string(line.keyword));
        if (name->second != line.keyword)
            Refuse("attributes named " + name->second + " in two letter cases");
        // Of the same name and spec libcups answers the first; a repeat is
        // read only where the name is never asked for by spec.
        // Of a keyword without spec libcups keeps one value (and loses the
        // first when it comes again), but the products and the filters it
        // lists.
        if ((!line.option.empty() || (line.keyword != "Product" && line.keyword != "cupsFilter")) &&
            !specs_.insert(key).second)
            Refuse("the attribute " + std::string(line.keyword) + " " + std::string(line.option) + " twice");
        ppd_.attributes_.push_back({std::string(line.keyword), std::string(line.option), std::string(line.value)});
    }

    void OpenUI(Line const& line)
    {
        if (open_)
            Refuse("an option opened inside another");
        // The option must carry its "*", as in "*OpenUI *PageSize: PickOne", and at least one
        // character after it.
        if (line.option.size() < 2 || line.option[0] != '*' || line.quoted ||
            (line.value != "PickOne" && line.value != "PickMany" && line.value != "Boolean"))
            Refuse("a *OpenUI of no form the reader knows");
        std::string const keyword(line.option.substr(1));
        // Names are compared folded, because FindOption could not tell two options apart that
        // differ in case alone.
        if (!optionNames_.insert(Folded(keyword)).second)
            Refuse("the option " + keyword + " twice");
        // libcups lists the options outside the groups before the groups'.
        if (group_.empty() && grouped_)
            Refuse("the option " + keyword + " outside the groups after a group");
        // InOption compares with "PageSize" byte for byte to list the paper sizes; in another
        // spelling the choices would be missing from that list.
        if (Folded(keyword) == "pagesize" || Folded(keyword) == "pageregion") {
            if (keyword != "PageSize" && keyword != "PageRegion")
                Refuse("a page size option of no form the reader knows");
        }
        ppd_.options_.push_back({keyword, {}, {}});
        // An index and not a pointer, since a later push_back may move the options.
        open_ = ppd_.options_.size() - 1;
        // Both flags belong to the option being read and start anew with each block.
        hasDefault_ = false;
        hasOrder_ = false;
        // libcups gives an option a custom choice, first, when its custom
        // statement came before it.
        if (customTrue_.count(Folded(keyword)) != 0)
            Current().choices.push_back({"Custom", customCode_[Folded(keyword)]});
    }

    // Needs an open option: `open_` must hold a value.
    Option& Current() { return ppd_.options_[*open_]; }

    // Takes the three statements a block may have: its order, its default and its choices.
    // Anything else, even a keyword that is known outside, refuses the file.
    void InOption(Line const& line)
    {
        Option* const option = &Current();
        std::string_view const k = line.keyword;
        if (k == "OrderDependency") {
            std::vector<std::string_view> const words = Words(line.value);
            bool section = false;
            for (char const* s : kSections)
                section = section || (words.size() == 3 && words[1] == s);
            std::size_t const dot = words.empty() ? 0 : words[0].find('.');
            // For PageSize the value looks like "30 AnySetup *PageSize". `section` is true just
            // when there are three words, and it is tested before words[2] is read. The order is
            // checked and then dropped.
            if (hasOrder_ || !line.option.empty() || line.quoted || !section || words[2] != "*" + option->keyword ||
                !IsDigits(words[0].substr(0, dot), false) ||
                (dot != std::string_view::npos && !IsDigits(words[0].substr(dot + 1), false)))
                Refuse("an order of no form the reader knows");
            hasOrder_ = true;
            return;
        }
        // The name must match the open option in its letter case. The default of another option
        // inside this block falls through to the refusal at the end.
        if (StartsWith(k, "Default") && k.substr(7) == option->keyword) {
            // The value need not be one of the choices, which may follow later; callers find that
            // out with FindChoice.
            if (hasDefault_ || !line.option.empty() || line.quoted || line.value.size() > kMaxKeyword ||
                line.value.find('/') != std::string_view::npos)
                Refuse("a default of no form the reader knows");
            hasDefault_ = true;
            option->defaultChoice = std::string(line.value);
            // The default is an attribute too.
            return Attribute(line);
        }
        if (k == option->keyword && !line.option.empty() && line.quoted) {
            // The name is reserved for the choice that a *Custom... statement adds, and FindChoice
            // turns every custom value into it.
            if (Folded(line.option) == "custom")
                Refuse("a choice named Custom");
            option->choices.push_back({std::string(line.option), std::string(line.value)});
            // Lists the size at its first mention, with 0 by 0 points until a *PaperDimension
            // gives it numbers.
            if (option->keyword == "PageSize")
                PaperSize(line.option);
            return;
        }
        Refuse("a statement inside the option " + option->keyword + " the reader does not know");
    }

    void Group(Line const& line)
    {
        // "General/Text" gives "General"; without a slash the whole value is the name.
        std::string_view const name = line.value.substr(0, line.value.find('/'));
        if (!line.option.empty() || line.quoted || name.empty())
            Refuse("a group of no form the reader knows");
        if (line.keyword == "OpenGroup") {
            if (!group_.empty())
                Refuse("a group inside another");
            group_ = std::string(name);
            // Stays set after the group is closed, so that OpenUI can refuse an option that
            // follows outside the groups.
            grouped_ = true;
        } else {
            // The lengths differ when the value has a slash: the closing line takes the bare name.
            if (group_.empty() || name != group_ || name.size() != line.value.size())
                Refuse("a *CloseGroup of no open group");
            group_.clear();
        }
    }

    // Checks the form and stores nothing, as PPDView has no question about constraints.
    void Constraint(Line const& line)
    {
        // "*A a *B b", "*A *B b", "*A a *B" or "*A *B".
        std::vector<std::string_view> const words = Words(line.value);
        auto isOption = [](std::string_view w) { return w.size() > 1 && w[0] == '*' && w.size() <= kMaxKeyword; };
        auto isChoice = [](std::string_view w) { return !w.empty() && w[0] != '*' && w.size() <= kMaxKeyword; };
        // The count of words is tested first, so no form looks at a word that is not there.
        bool const ok = !line.option.empty() || line.quoted || words.size() < 2 || words.size() > 4
            ? false
            : (words.size() == 4 && isOption(words[0]) && isChoice(words[1]) && isOption(words[2]) &&
               isChoice(words[3])) ||
                (words.size() == 3 && isOption(words[0]) &&
                 ((isOption(words[1]) && isChoice(words[2])) || (isChoice(words[1]) && isOption(words[2])))) ||
                (words.size() == 2 && isOption(words[0]) && isOption(words[1]));
        if (!ok)
            Refuse("a constraint of no form the reader knows");
    }

    // Finds or makes the entry, so a parameter line may come before the *Custom... line or after
    // it. The reference holds until another custom option is added.
    QueuePPD::CustomOption& CustomOptionOf(std::string_view keyword)
    {
        std::string const folded = Folded(keyword);
        for (QueuePPD::CustomOption& custom : ppd_.customOptions_) {
            if (Folded(custom.keyword) == folded)
                return custom;
        }
        // The search above is linear and runs for each custom line, so the bound also limits its
        // cost.
        if (ppd_.customOptions_.size() >= 64)
            Refuse("more custom options than a queue PPD has");
        ppd_.customOptions_.push_back({std::string(keyword), {}});
        return ppd_.customOptions_.back();
    }

    void Custom(Line const& line)
    {
        // Cuts off "Custom": "CustomFoo" is about the option Foo.
        std::string_view const keyword = line.keyword.substr(6);
        std::string const folded = Folded(keyword);
        if (keyword.empty() || line.option != "True" || !line.quoted || folded == "pagesize" ||
            folded == "pageregion" || customTrue_.count(folded) != 0)
            Refuse("a custom option of no form the reader knows");
        CustomOptionOf(keyword);
        // Kept for OpenUI, which gives the option its custom choice when its block comes later.
        // Parameter lines alone do not set this, so they give no custom choice.
        customTrue_.insert(folded);
        customCode_[folded] = std::string(line.value);
        // An option already read gets its custom choice last.
        for (Option& option : ppd_.options_) {
            if (Folded(option.keyword) == folded)
                option.choices.push_back({"Custom", std::string(line.value)});
        }
        // Kept as an attribute too, with the spec "True", so AttributeValue finds it as well.
        Attribute(line);
    }

    void Parameter(Line const& line)
    {
        // 11 is the length of "ParamCustom".
        std::string_view const keyword = line.keyword.substr(11);
        std::vector<std::string_view> const words = Words(line.value);
        // The value has four words, such as "1 int 60 200": a number, the type, the least and the
        // most. The first number is checked but not used, so the parameters stand in the order of
        // their lines.
        if (keyword.empty() || Folded(keyword) == "pagesize" || line.option.empty() || line.quoted ||
            words.size() != 4 || !IsDigits(words[0], true) || words[1] != "int" || !IsDigits(words[2], true) ||
            !IsDigits(words[3], true))
            Refuse("a custom parameter of no form the reader knows");
        QueuePPD::CustomOption& custom = CustomOptionOf(keyword);
        for (PPDCustomParameter const& parameter : custom.parameters) {
            // Compared without case, as names are everywhere in the PPD, so one parameter cannot
            // shadow another.
            if (CompareNames(parameter.name.c_str(), std::string(line.option).c_str()) == 0)
                Refuse("the custom parameter " + std::string(line.option) + " twice");
        }
        if (custom.parameters.size() >= 16)
            Refuse("more custom parameters than a queue PPD has");
        PPDCustomParameter parameter;
        parameter.name = std::string(line.option);
        parameter.integer = true;
        // Both words passed IsDigits, so the conversion cannot throw; with "1 int 60 200" least is
        // 60 and most is 200.
        parameter.least = std::stoll(std::string(words[2]));
        parameter.most = std::stoll(std::string(words[3]));
        custom.parameters.push_back(std::move(parameter));
        Attribute(line);
    }

    QueuePPD& ppd_;
    // The line being read, counted from 1; 0 before the first.
    std::size_t number_ = 0;
    // The index in `ppd_.options_` of the option whose block is being read; empty between blocks.
    std::optional<std::size_t> open_;
    bool hasDefault_ = false;
    bool hasOrder_ = false;
    // The name of the open group, empty when there is none, which is why Group refuses an empty
    // name.
    std::string group_;
    bool grouped_ = false;  // a group was opened
    std::set<std::string> optionNames_;
    // Folded keywords of statements outside any block, and below them the options whose default
    // stood outside; Run holds both against the options at the end.
    std::set<std::string> outsideKeywords_;
    std::set<std::string> outsideDefaults_;
    std::set<std::string> customTrue_;
    std::map<std::string, std::string> customCode_;
    // Each attribute's folded name with the spelling it first came in.
    std::map<std::string, std::string> names_;
    // Folded keyword and spec of the attributes that may come once.
    std::set<std::string> specs_;
};

std::optional<QueuePPD> QueuePPD::Read(std::string_view text, std::string& why)
{
    QueuePPD ppd;
    try {
        // The parser fills this local object through a reference; a refusal drops it together with
        // what was read so far.
        QueuePPDParser(ppd).Run(text);
    } catch (Refused const& refused) {
        why = refused.why;
        return std::nullopt;
    }
    return ppd;
}

QueuePPD::Option const* QueuePPD::FindOption(char const* keyword) const
{
    if (keyword == nullptr)
        return nullptr;
    for (Option const& option : options_) {
        if (CompareNames(option.keyword.c_str(), keyword) == 0)
            return &option;
    }
    return nullptr;
}

char const* QueuePPD::DefaultChoice(char const* keyword) const
{
    Option const* const option = FindOption(keyword);
    // An option without a default line gives an empty string, and null means there is no such
    // option; callers must expect both.
    return option != nullptr ? option->defaultChoice.c_str() : nullptr;
}

std::optional<PPDChoiceView> QueuePPD::FindChoice(char const* keyword, char const* choice) const
{
    Option const* const option = FindOption(keyword);
    if (option == nullptr || choice == nullptr)
        return std::nullopt;
    // "Custom.80" and "{Width=80}" both become "Custom". An option without that choice then
    // answers none, like any unknown choice.
    if (choice[0] == '{' || CompareNames(std::string(choice).substr(0, 7).c_str(), "Custom.") == 0)
        choice = "Custom";
    for (Choice const& c : option->choices) {
        // The view points into this object's strings and must not outlive it.
        if (CompareNames(c.name.c_str(), choice) == 0)
            return PPDChoiceView{c.name.c_str(), c.code.c_str()};
    }
    return std::nullopt;
}

char const* QueuePPD::AttributeValue(char const* name, char const* spec) const
{
    if (name == nullptr)
        return nullptr;
    for (Attribute const& attribute : attributes_) {
        // A null spec takes the first attribute of that name, while an empty one matches just
        // those without a spec. Paper size lines are not found here, since ReadLine keeps them out
        // of the attributes.
        if (CompareNames(attribute.name.c_str(), name) == 0 &&
            (spec == nullptr || CompareNames(attribute.spec.c_str(), spec) == 0))
            return attribute.value.c_str();
    }
    return nullptr;
}

std::optional<std::vector<PPDCustomParameter>> QueuePPD::CustomParameters(char const* keyword) const
{
    if (keyword == nullptr)
        return std::nullopt;
    for (CustomOption const& custom : customOptions_) {
        // Hands out a copy. A custom option without parameter lines gives an empty list, which is
        // not the same as none.
        if (CompareNames(custom.keyword.c_str(), keyword) == 0)
            return custom.parameters;
    }
    return std::nullopt;
}

std::vector<PPDPaperSize> QueuePPD::PaperSizes() const
{
    return paperSizes_;
}

// The list is new but its pointers lead into the attributes' strings, so it is good only while
// this object lives.
std::vector<PPDAttributeView> QueuePPD::AttributeList() const
{
    std::vector<PPDAttributeView> list;
    list.reserve(attributes_.size());
    for (Attribute const& attribute : attributes_)
        list.push_back({attribute.name.c_str(), attribute.spec.c_str(), attribute.value.c_str()});
    return list;
}
