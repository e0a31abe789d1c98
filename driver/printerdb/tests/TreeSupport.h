// Test helpers: trees parsed from text, fixture folders, exception texts.
#ifndef PRINTERDB_TESTS_TREESUPPORT_H
#define PRINTERDB_TESTS_TREESUPPORT_H

#include "AAttribXMLParser.h"

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>

#include <testsupport/QVText.h>
#include <testsupport/TreePaths.h>
#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::string TestData(std::string const& relative)
{
    return testsupport::SourcePath(PRINTERDB_TEST_DATA) + "/" + relative;
}

// Tests run as the system the driver is written for unless they say otherwise.
inline void UseSystemVersion(char const* version)
{
    trvutils::SetSystemVersion(trvutils::AQVString(version));
}

struct ParsedTree {
    std::unique_ptr<AAttribute> root;
    std::vector<trvutils::AQVString> includes;
};

inline ParsedTree ParseTree(std::string const& xml, LoadType loadType = kLoadTypeFull, int printersRoot = 0)
{
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, printersRoot);
    AttribLoadContext context{loadType, &policy, nullptr};
    ParsedTree tree;
    tree.root.reset(
        AAttribXMLParser::ParseData(context, xml.data(), xml.size(), trvutils::AQVString("memory"), 0, tree.includes));
    return tree;
}

using testsupport::Text;

// The message of the AQVException `call` raises ("" when none), without the
// code suffix the family appends.
inline std::string RaisedMessage(std::function<void()> const& call, int* code = nullptr)
{
    try {
        call();
    } catch (trvutils::AQVException const& e) {
        if (code)
            *code = e.GetCode();
        std::string text = e.what();
        std::size_t suffix = text.rfind(" (code ");
        return suffix == std::string::npos ? text : text.substr(0, suffix);
    }
    return "";
}

#endif
