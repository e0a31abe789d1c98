// Every reader of XML from outside against the hostile rows: a start tag of
// 200,000 attributes (libxml2 alone takes about a minute over it) and a
// text of 50 MB. Each must refuse the document, with its message, in well
// under half a second: the bounds are checked before libxml2 reads a byte.
// A row whose reader does not refuse ends with an error.
#include "AAttribXMLParser.h"
#include "DescriptionReaders.h"

#include <Core/DMInfo.h>
#include <Core/DMXML.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>
#include <trvutils/AQVException.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string& ManyAttributes(const std::string& element)
{
    static std::string cached;
    static std::string cachedFor;
    if (cachedFor != element) {
        cachedFor = element;
        cached = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + element;
        for (int k = 0; k < 200000; ++k)
            cached += " a" + std::to_string(k) + "=\"1\"";
        cached += "/>\n";
    }
    return cached;
}

const std::string& HugeText()
{
    static std::string const text = "<?xml version=\"1.0\"?>\n<a>" + std::string(50 << 20, 'x') + "</a>\n";
    return text;
}

TRVCFOwner<CFDataRef> Data(std::string const& text)
{
    return TRVCFOwner<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(text.data()), static_cast<CFIndex>(text.size())));
}

void* Create(CFXMLParserRef, CFXMLNodeRef, void*)
{
    return reinterpret_cast<void*>(1);
}
void Add(CFXMLParserRef, void*, void*, void*) {}

// The reader's answer: true when it refused the document.
using Reader = bool (*)(std::string const& text);

bool CoreFoundationXMLParser(std::string const& text)
{
    TRVCFOwner<CFDataRef> data = Data(text);
    CFXMLParserCallBacks callBacks{0, Create, Add, nullptr, nullptr, nullptr};
    TRVCFOwner<CFXMLParserRef> parser(CFXMLParserCreate(nullptr, data, nullptr, kCFXMLParserSkipWhitespace,
                                                        kCFXMLNodeCurrentVersion, &callBacks, nullptr));
    return !CFXMLParserParse(parser);
}

// Descriptions of the printer database.
bool PrinterDescription(std::string const& text)
{
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 0);
    AttribLoadContext context{kLoadTypeFull, &policy, nullptr};
    std::vector<trvutils::AQVString> includes;
    try {
        std::unique_ptr<AAttribute> root(
            AAttribXMLParser::ParseData(context, text.data(), text.size(), trvutils::AQVString("bench"), 0, includes));
    } catch (trvutils::AQVException const&) {
        return true;
    }
    return false;
}

// Model files of the device model, through its default parser plug-in.
bool ModelFile(std::string const& text)
{
    TRVCFOwner<CFDataRef> data = Data(text);
    CFStringRef error = nullptr;
    ObjectOwner<ADMInfo> info(ADMXMLParserFactory::defaultFactory()->newInfoFromData(data, &error));
    TRVCFOwner<CFStringRef> owner(error);
    return info.get() == nullptr;
}

// Property lists: the controllers schema, the printer model database, the
// device descriptions in that format, every Info.plist.
bool PropertyList(std::string const& text)
{
    TRVCFOwner<CFDataRef> data = Data(text);
    CFErrorRef error = nullptr;
    TRVCFOwner<CFPropertyListRef> plist(CFPropertyListCreateWithData(nullptr, data, 0, nullptr, &error));
    TRVCFOwner<CFErrorRef> owner(error);
    return plist.get() == nullptr;
}

// Device descriptions of the USB access library (DDF files).
bool DeviceDescription(std::string const& text)
{
    si::DeviceDescriptionLibrary library;
    si::DDFReader reader(library);
    return reader.ReadDescriptionBytes(reinterpret_cast<std::uint8_t const*>(text.data()), text.size()) != 0;
}

void Run(benchmark::State& state, Reader read, std::string const& text)
{
    for (auto _ : state) {
        if (!read(text)) {
            state.SkipWithError("the reader did not refuse the document");
            break;
        }
    }
}

void BM_ManyAttributes_CFXMLParser(benchmark::State& state)
{
    Run(state, CoreFoundationXMLParser, ManyAttributes("a"));
}
void BM_ManyAttributes_PrinterDescription(benchmark::State& state)
{
    Run(state, PrinterDescription, ManyAttributes("Printer"));
}
void BM_ManyAttributes_ModelFile(benchmark::State& state)
{
    Run(state, ModelFile, ManyAttributes("Model"));
}
void BM_ManyAttributes_PropertyList(benchmark::State& state)
{
    Run(state, PropertyList, ManyAttributes("plist"));
}
void BM_ManyAttributes_DeviceDescription(benchmark::State& state)
{
    Run(state, DeviceDescription, ManyAttributes("DDF"));
}
void BM_HugeText_CFXMLParser(benchmark::State& state)
{
    Run(state, CoreFoundationXMLParser, HugeText());
}
void BM_HugeText_PrinterDescription(benchmark::State& state)
{
    Run(state, PrinterDescription, HugeText());
}
void BM_HugeText_ModelFile(benchmark::State& state)
{
    Run(state, ModelFile, HugeText());
}

}  // namespace

BENCHMARK(BM_ManyAttributes_CFXMLParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyAttributes_PrinterDescription)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyAttributes_ModelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyAttributes_PropertyList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyAttributes_DeviceDescription)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeText_CFXMLParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeText_PrinterDescription)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeText_ModelFile)->Unit(benchmark::kMillisecond);
