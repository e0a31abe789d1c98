// trv-modelinfo [--table NAME=FOLDER]... MODEL [PATH [TABLE]]
// What the device model knows of a printer model: its identity from the
// framework's own table, or the value at PATH of the model's tree in TABLE
// (a table registered with --table; the framework's own one when none is
// named). Errors: one line on standard error, status 1.
#include <Core/DMModelInfo.h>

#include <CFStringText.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Null for bytes that are not UTF-8; otherwise the caller releases the string.
CFStringRef NewString(const std::string& s)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()), static_cast<CFIndex>(s.size()),
                                   kCFStringEncodingUTF8, false);
}

// The status is returned so that main can either leave with it at once or keep it until the model
// info is released.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "trv-modelinfo: %s\n", message.c_str());
    return 1;
}

// A value as one or more lines: texts and numbers as they are, containers
// as their XML property list.
std::string Show(ADMInfo* node)
{
    // Text is tried first, as the simplest form; the copy is owned here and released once it is in
    // out.
    if (CFStringRef text = node->copyStringValue()) {
        std::string out = cftext::CString(text);
        CFRelease(text);
        return out + "\n";
    }
    CFTypeRef value = node->value();
    if (!value)
        return "(no value)\n";
    if (CFGetTypeID(value) == CFNumberGetTypeID() || CFGetTypeID(value) == CFBooleanGetTypeID()) {
        CFStringRef description = CFCopyDescription(value);
        std::string out = cftext::CString(description);
        CFRelease(description);
        return out + "\n";
    }
    // Containers end up here. A value that cannot be put into a property list gives null, and is
    // then reported like a missing one.
    CFDataRef xml = CFPropertyListCreateData(nullptr, value, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    if (!xml)
        return "(no value)\n";
    std::string out(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                    static_cast<std::size_t>(CFDataGetLength(xml)));
    CFRelease(xml);
    return out;
}

// A node's "name": its attribute in an XML tree, its entry in a property list.
std::string NameOf(ADMInfo* node)
{
    CFDictionaryRef properties = node->properties();
    CFTypeRef value = properties ? CFDictionaryGetValue(properties, kDMName) : nullptr;
    if (value && CFGetTypeID(value) == CFStringGetTypeID())
        return cftext::CString(static_cast<CFStringRef>(value));
    // The child is looked up just for a node with no attributes at all. A node that has attributes
    // but no text under the name key is not searched further.
    ADMInfo* child = properties ? nullptr : node->newInfoNamed(kDMName);
    CFStringRef text = child ? child->copyStringValue() : nullptr;
    std::string name = cftext::CString(text);
    if (text)
        CFRelease(text);
    if (child)
        child->release();
    return name;
}

// Joins a list of strings as "A, B"; a null list gives an empty text. The elements are cast
// without a type check, so the list must hold strings.
std::string Joined(CFArrayRef list)
{
    std::string out;
    for (CFIndex i = 0; list && i < CFArrayGetCount(list); ++i) {
        out += (i ? ", " : "") + cftext::CString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list, i)));
    }
    return out;
}

// Each device class with its interfaces, and each interface's services.
void PrintInterfaces(ADMModelInfoImp* info, ADMInfo* root)
{
    for (ADMInfo* deviceClass : root->copyAllInfos()) {
        // CFEqual must not be given null, so a node without a name is sorted out first. Nodes of
        // other names are skipped, but still released at the end of the loop body.
        if (deviceClass->name() && CFEqual(deviceClass->name(), kDMDeviceClassKey)) {
            const std::string className = NameOf(deviceClass);
            CFStringRef name = NewString(className);
            // The nodes of the tree supply the class names, while the interfaces are asked of the
            // model info by that name.
            CFArrayRef interfaces = name ? info->copyAvailableFunctionalInterfacesForServiceName(name) : nullptr;
            if (interfaces) {
                std::printf("interfaces of %s: %s\n", className.c_str(), Joined(interfaces).c_str());
                for (CFIndex i = 0; i < CFArrayGetCount(interfaces); ++i) {
                    // Borrowed from the interfaces array, so that array is released after the loop
                    // and not inside it.
                    auto interface = static_cast<CFStringRef>(CFArrayGetValueAtIndex(interfaces, i));
                    CFArrayRef services = info->copyAvailableProtocolsForFunctionalInterface(interface);
                    if (services) {
                        std::printf("services of %s: %s\n", cftext::CString(interface).c_str(),
                                    Joined(services).c_str());
                        CFRelease(services);
                    }
                }
                CFRelease(interfaces);
            }
            if (name)
                CFRelease(name);
        }
        // Each node in the copied list is released here, so a "continue" added above would leak
        // it.
        deviceClass->release();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Handles one --table pair per round and removes it, so the operands end up at the front. The
    // tables are registered before the model info is made, ready for the lookups below.
    while (args.size() >= 2 && args[0] == "--table") {
        const std::string entry = args[1];
        // The first equals sign divides the entry, so a folder may contain others: "T=/a=b" gives
        // the name "T" and the folder "/a=b". Neither side may be empty.
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == entry.size())
            return Fail("not NAME=FOLDER: " + entry);
        CFStringRef name = NewString(entry.substr(0, equals)), folder = NewString(entry.substr(equals + 1));
        // If either text is not UTF-8 the registration is not tried, and the same error is
        // reported.
        const bool registered = name && folder && ADMModelInfoManager::registerTable(name, folder);
        if (name)
            CFRelease(name);
        if (folder)
            CFRelease(folder);
        if (!registered)
            return Fail("cannot register the table " + entry);
        args.erase(args.begin(), args.begin() + 2);
    }
    // The empty list is tested first, since args[0] is read in the same condition. Any option left
    // at the front, such as --table without a value, ends in the usage line.
    if (args.empty() || args.size() > 3 || args[0].rfind("--", 0) == 0) {
        return Fail("usage: trv-modelinfo [--table NAME=FOLDER]... MODEL [PATH [TABLE]]");
    }
    CFStringRef model = NewString(args[0]);
    if (!model)
        return Fail("the model name is not UTF-8");
    ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(model);
    CFRelease(model);
    // From here on errors set the status instead of returning, so that info is released at the end
    // on each way.
    int status = 0;
    if (args.size() == 1) {
        ADMInfo* root = info->newInfoFromTable(kDMFTableName);
        if (!root) {
            status = Fail("no model info for " + args[0]);
        } else {
            CFStringRef normalized = ADMModelInfoImp::copyNormalizedModelName(info->modelName());
            std::printf("model: %s\nlooked up as: %s\n", args[0].c_str(), cftext::CString(normalized).c_str());
            if (normalized)
                CFRelease(normalized);
            // Pairs a label with the getter to call, so a further field takes one more row in the
            // list below, whose order is the order of printing.
            struct Field {
                const char* label;
                CFStringRef (ADMModelInfoImp::*get)();
            };
            const Field fields[] = {{"vendor", &ADMModelInfoImp::copyVendorName},
                                    {"family", &ADMModelInfoImp::copyFamilyName},
                                    {"model id", &ADMModelInfoImp::copyModelId},
                                    {"model code name", &ADMModelInfoImp::copyModelCodeName},
                                    {"utility", &ADMModelInfoImp::copyUtilityName},
                                    {"utility signature", &ADMModelInfoImp::copyUtilitySignature},
                                    {"icon", &ADMModelInfoImp::copyPathToIcon}};
            for (const Field& field : fields) {
                CFStringRef value = (info->*field.get)();
                // A field the model does not have is left out with its label. The getters return
                // copies, so each value is released after printing.
                if (value) {
                    std::printf("%s: %s\n", field.label, cftext::CString(value).c_str());
                    CFRelease(value);
                }
            }
            // Comes before root is released, as it walks the nodes below it.
            PrintInterfaces(info, root);
            root->release();
        }
    } else {
        CFStringRef path = NewString(args[1]);
        // A table given by the user is a new string, while the framework's name is a shared
        // constant; hence the release below depends on the argument count.
        CFStringRef table = args.size() == 3 ? NewString(args[2]) : kDMFTableName;
        // A path or table name that is not UTF-8 skips the lookup and is reported as no value.
        ADMInfo* node = path && table ? info->newInfoForPathInTable(path, table) : nullptr;
        if (!node) {
            status = Fail("no value at " + args[1] + " for " + args[0] + (args.size() == 3 ? " in " + args[2] : ""));
        } else {
            std::fputs(Show(node).c_str(), stdout);
            node->release();
        }
        if (path)
            CFRelease(path);
        if (args.size() == 3 && table)
            CFRelease(table);
    }
    info->release();
    return status;
}
