// Rows of command-filter templates for trv-template: values and macros that
// refer to each other twice at each level (40 levels would be 2^40 steps or
// characters), a macro whose argument doubles at each call, and many values
// each within its own bound. Each value past the bounds is refused with an
// error naming it, in bounded time and memory.
#include "HostileRows.h"

namespace {

const char* kPrinter = "{data}/../../commandfilter/template/tests/data/printer.plist";

std::string Template(const std::string& values, const std::string& macros = std::string())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>TemplateValues</key><dict>" +
        values + "</dict><key>TemplateMacroses</key><dict>" + macros + "</dict></dict></plist>\n";
}

std::string Value(const std::string& key, const std::string& text)
{
    return "<key>" + key + "</key><dict><key>Value</key><string>" + text + "</string></dict>";
}

std::string Macro(const std::string& name, const std::string& text)
{
    return "<key>" + name + "</key><string>" + text + "</string>";
}

// KEY0 is `first`, KEYk is `next` with "#" standing for k-1; the last level
// comes first, so it is the one asked for first.
std::string Levels(const std::string& key, const std::string& first, const std::string& next)
{
    std::string values;
    for (int k = 40; k >= 1; --k) {
        std::string text = next;
        for (size_t at; (at = text.find('#')) != std::string::npos;)
            text.replace(at, 1, std::to_string(k - 1));
        values += Value(key + std::to_string(k), text);
    }
    return values + Value(key + "0", first);
}

// M0 is a text; Mk calls M(k-1) twice.
std::string DoublingMacros()
{
    std::string macros = Macro("M0", "\"a\"");
    for (int k = 1; k <= 40; ++k)
        macros += Macro("M" + std::to_string(k),
                        "_GetSize(_Array(_M" + std::to_string(k - 1) + "(), _M" + std::to_string(k - 1) + "()))");
    return macros;
}

std::vector<Row> TemplateRows()
{
    std::vector<std::string> args = {"--service", kPrinter, "{}"};
    return {
        Row{"template values doubling a text 40 levels deep", "trv-template", args, "texts.plist",
            [] { return Template(Levels("Text", "\"ab\"", "[Text#] + [Text#]")); }, 0,
            "Template value Text40 refused: it needs more than 65536 characters"},
        Row{"template values doubling a list 40 levels deep", "trv-template", args, "lists.plist",
            [] { return Template(Levels("List", "_Array(1)", "_Array([List#], [List#])")); }, 0,
            "Template value List40 refused: it needs more than 65536 characters"},
        Row{"template macros calling the one below twice, 40 levels deep", "trv-template", args, "macros.plist",
            [] { return Template(Value("Calls", "_M40()"), DoublingMacros()); }, 0,
            "Template value Calls refused: it needs more than 20000 evaluation steps"},
        Row{"template of 200 values each calling doubling macros 40 levels deep", "trv-template", args, "many.plist",
            [] {
                std::string values;
                for (int k = 0; k < 200; ++k)
                    values += Value("Calls" + std::to_string(k), "_M40()");
                return Template(values, DoublingMacros());
            },
            0, "Template value Calls199 refused: it needs more than 50000 evaluation steps together with the template"},
        Row{"template macro doubling its argument at each call", "trv-template", args, "self.plist",
            [] { return Template(Value("Grows", "_Self(\"ab\")"), Macro("Self", "_Self(@arg0 + @arg0)")); }, 0,
            "Template value Grows refused: it needs more than 65536 characters"},
    };
}

}  // namespace

const RowTable templateRows(TemplateRows);
