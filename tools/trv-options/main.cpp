// trv-options: decodes a CUPS option string the way a filter job does.
//   trv-options 'OPTIONS'         the typed job dictionary as an XML property
//                                 list (an array gap shows as <null/>)
//   trv-options --text 'OPTIONS'  the option text the option set writes back
// Options that cannot be decoded are named on standard error with their
// message; the exit status is 0 unless the arguments are wrong.
#include <frontend/ACupsOptions.h>
#include <frontend/AOption.h>

#include <trvutils/AQVString.h>
#include <trvutils/UTF8Text.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using trvutils::AQVString;

namespace {

// depth is the nesting level of the element, one tab for each level.
void Indent(std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth), '\t');
}

// Escapes the characters XML text cannot hold as they are, so a<b becomes a&lt;b. Quotes pass
// unchanged because the result goes only between tags, not into attributes. The text must end in a
// zero byte.
void AppendEscaped(std::string& out, char const* text)
{
    for (char const* c = text; *c != '\0'; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += *c;
        }
    }
}

// Returns an owned string, so a c_str() taken from the result stays valid until the end of the
// calling statement.
std::string Utf8(CFStringRef text)
{
    return trvutils::UTF8Text(AQVString(text));
}

// Appends one value as property-list XML, choosing the element by its Core Foundation type and
// calling itself for the members of arrays and dictionaries. The value must not be null, since its
// type is read first.
void Write(std::string& out, CFTypeRef value, int depth)
{
    Indent(out, depth);
    CFTypeID const id = CFGetTypeID(value);
    if (id == CFStringGetTypeID()) {
        out += "<string>";
        AppendEscaped(out, Utf8(static_cast<CFStringRef>(value)).c_str());
        out += "</string>\n";
    } else if (id == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(value);
        char text[64];
        if (CFNumberIsFloatType(number)) {
            // to_chars gives the shortest text that reads back as the same double, whatever the
            // locale: 0.5 prints as 0.5. It writes no terminator, so the last byte of the buffer
            // is held back for one.
            double d = 0;
            CFNumberGetValue(number, kCFNumberDoubleType, &d);
            *std::to_chars(text, text + sizeof text - 1, d).ptr = '\0';
            out += std::string("<real>") + text + "</real>\n";
        } else {
            long long i = 0;
            CFNumberGetValue(number, kCFNumberLongLongType, &i);
            *std::to_chars(text, text + sizeof text - 1, i).ptr = '\0';
            out += std::string("<integer>") + text + "</integer>\n";
        }
    } else if (id == CFBooleanGetTypeID()) {
        out += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>\n" : "<false/>\n";
    } else if (id == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(value);
        out += "<array>\n";
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            Write(out, CFArrayGetValueAtIndex(array, i), depth + 1);
        Indent(out, depth);
        out += "</array>\n";
    } else if (id == CFDictionaryGetTypeID()) {
        auto dictionary = static_cast<CFDictionaryRef>(value);
        CFIndex const count = CFDictionaryGetCount(dictionary);
        // The two vectors run in parallel: keys[i] belongs to values[i]. The entries come in the
        // dictionary's own order, not sorted. An empty dictionary leaves both empty and prints
        // just its tags.
        std::vector<void const*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        out += "<dict>\n";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            Indent(out, depth + 1);
            out += "<key>";
            // The cast is unchecked and relies on string keys.
            AppendEscaped(out, Utf8(static_cast<CFStringRef>(keys[i])).c_str());
            out += "</key>\n";
            Write(out, values[i], depth + 1);
        }
        Indent(out, depth);
        out += "</dict>\n";
    } else {
        // CFNull and every type not matched above end here.
        out += "<null/>\n";
    }
}

// Status 2 marks wrong arguments, apart from the 1 that main returns for an exception.
int Usage()
{
    std::fputs("usage: trv-options [--text] 'OPTIONS'\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool text = false;
    // Index of the option string: 1 normally, 2 after --text.
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        text = true;
        first = 2;
    }
    // Exactly one argument must follow the optional flag. An option string the shell has split
    // into several words is refused, as is --text alone.
    if (argc != first + 1)
        return Usage();
    try {
        ACupsOptions options{AQVString(argv[first])};
        // Both modes start from the text the option set writes back, not from the raw argument, so
        // the job dictionary is decoded from the same text that --text prints.
        AQVString written = options.GetStringRepresentation();
        if (text) {
            std::printf("%s\n", written.GetUTF8String());
            return 0;
        }
        // The document is built whole and printed at the end, so an exception on the way leaves
        // nothing on standard output.
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n";
        INamedEntity* job = AOptionJobDictionary::Create(written);
        if (job != nullptr) {
            Write(out, job->GetDictionaryValue(), 0);
            for (auto const& [name, message] : static_cast<AOptionJobDictionary*>(job)->GetDroppedOptions())
                std::fprintf(stderr, "dropped %s: %s\n", name.c_str(), message.c_str());
            // The job is released only after its dictionary and its dropped options have been
            // read.
            job->Release();
        } else {
            // Without a job the output is still a complete property list, with an empty
            // dictionary.
            out += "<dict/>\n";
        }
        out += "</plist>\n";
        std::fputs(out.c_str(), stdout);
        return 0;
    } catch (std::exception const& error) {
        std::fprintf(stderr, "trv-options: %s\n", error.what());
        return 1;
    }
}
