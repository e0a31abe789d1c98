// trv-attr: loads a printer-description database and prints nodes of it.
//
//   trv-attr [--var NAME=VALUE]... FOLDER-OR-FILE PATH...
//
// FOLDER-OR-FILE is a database folder (every description file of its
// "Printers" folder is loaded, as the driver's interactive run modes do) or
// one description file, loaded with its includes as the filter job does; the
// database folder of a file is the folder above its "Printers" folder, or
// the file's own folder. Each PATH is a blank-separated node path. A node
// with children prints as an XML property list of its subtree, any other
// node as its value. A path that is not there prints the lookup's message on
// standard error and the exit status is 1.
#include <printerdb/AAttribute.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CFData.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

using trvutils::AQVString;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: trv-attr [--var NAME=VALUE]... FOLDER-OR-FILE PATH...\n");
    return 2;
}

std::string Escaped(trvutils::ABuffer const& data)
{
    std::string text;
    char hex[8];
    for (unsigned long i = 0; i < data.size(); ++i) {
        unsigned char byte = data[i];
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text;
}

std::string ValueText(AAttribute* node)
{
    AAttribVal value = node->GetValue(true);
    switch (value.GetType()) {
    case AAttribVal::kTypeFloat: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", value.GetFloat());
        return text;
    }
    case AAttribVal::kTypeInteger:
        return std::to_string(value.GetInteger());
    case AAttribVal::kTypeString:
        return value.GetString().GetUTF8String();
    case AAttribVal::kTypeBoolean:
        return value.GetBoolean() ? "true" : "false";
    case AAttribVal::kTypeData:
        return Escaped(value.GetData());
    default:
        return node->GetValueText(true).GetUTF8String();
    }
}

void PrintSubtree(AAttribute* node)
{
    std::unique_ptr<trvutils::ADictionary> subtree(node->CopyToDictionary());
    TRVCFOwner<CFDataRef> xml = subtree->GetXML();
    std::fwrite(CFDataGetBytePtr(xml.get()), 1, static_cast<std::size_t>(CFDataGetLength(xml.get())), stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> variables;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--var") != 0 || i + 1 >= argc)
            return Usage();
        std::string assignment = argv[++i];
        std::size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0)
            return Usage();
        variables.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
    }
    if (argc - i < 2)
        return Usage();

    char const* source = argv[i++];
    // A folder loads as the driver's interactive run modes load it; one file
    // as the filter job reads its model's file (LoadDatabase).
    ASharedObjectPtr<IAttributeMgr> manager;
    try {
        manager = ASharedObjectPtr<IAttributeMgr>(LoadDatabase(AQVString(source)), false);
    } catch (std::bad_alloc const&) {
        std::fprintf(stderr, "trv-attr: out of memory\n");
        return 2;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "trv-attr: %s: %s\n", source, e.what());
        return 2;
    }
    for (auto const& [name, value] : variables)
        manager->SetVariable(AQVString(name.c_str()), AQVString(value.c_str()));

    int status = 0;
    for (; i < argc; ++i) {
        try {
            AAttribute* node = manager->GetAttribute(AAttributePath(argv[i]));
            if (node->GetNumChildren(true) > 0) {
                PrintSubtree(node);
            } else {
                std::printf("%s\n", ValueText(node).c_str());
            }
        } catch (trvutils::AQVNotFoundException const& e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        } catch (std::exception const& e) {
            std::fprintf(stderr, "trv-attr: %s: %s\n", argv[i], e.what());
            status = 1;
        }
    }
    std::fflush(stdout);
    return status;
}
