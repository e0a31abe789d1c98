// Model-database files that try to make the model info loop, recurse or
// grow: each gives one line (no value), within the bounds.
#include "HostileRows.h"

#include <string>

namespace {

std::string ModelPlist(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The file names itself as its parent.
std::string ModelSelfParent()
{
    return ModelPlist("<key>Parent</key><string>Quenby</string><key>Who</key><string>x</string>");
}

// 200,000 nested elements.
std::string ModelDeepXML()
{
    return "<?xml version=\"1.0\"?>\n" + Repeat("<Who>", 200000) + "x" + Repeat("</Who>", 200000);
}

// Ten levels of ten references: a billion characters if expanded.
std::string ModelDeclaredEntities()
{
    std::string out = "<?xml version=\"1.0\"?>\n<!DOCTYPE M [<!ENTITY e0 \"laugh\">";
    for (int level = 1; level < 10; ++level) {
        out +=
            "<!ENTITY e" + std::to_string(level) + " \"" + Repeat("&e" + std::to_string(level - 1) + ";", 10) + "\">";
    }
    return out + "]>\n<M><Who>&e9;</Who></M>\n";
}

// A property list of 15 MB of entries: far larger than any model file, so
// refused unread.
std::string ModelHugePlist()
{
    std::string body;
    body.reserve(16u << 20);
    for (int k = 0; body.size() < (15u << 20); ++k)
        Append(body, "<key>k", k, "</key><string>v</string>");
    body += "<key>Who</key><string>x</string>";
    return ModelPlist(body);
}

std::vector<Row> ModelInfoRows()
{
    const char* noValue = "trv-modelinfo: no value at Who for Quenby in Hostile";
    return {
        Row{"model file that is its own Parent",
            "modelinfo-table",
            {"{}", "Who"},
            "self-parent.plist",
            ModelSelfParent,
            1,
            noValue},
        Row{"XML model file of 200,000 nested elements",
            "modelinfo-table",
            {"{}", "Who"},
            "deep.xml",
            ModelDeepXML,
            1,
            noValue},
        // The entities stay unexpanded: the element is found, without text.
        Row{"XML model file of nested declared entities",
            "modelinfo-table",
            {"{}", "Who"},
            "entities.xml",
            ModelDeclaredEntities,
            0,
            "(no value)"},
        Row{"model property list of 15 MB", "modelinfo-table", {"{}", "Who"}, "huge.plist", ModelHugePlist, 1, noValue},
    };
}

const RowTable modelInfoRows(ModelInfoRows);

}  // namespace
