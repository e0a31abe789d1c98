// Loading a folder of 200 device descriptions into the description
// library, beside parsing and validating the same files with libxml2 alone.
// The library should take at most twice as long as libxml2's own work.
#include "DeviceDescriptionLibrary.h"

#include <benchmark/benchmark.h>
#include <testsupport/TreePaths.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Writes a set of small device description XML files once per process, then times two ways of
// reading them: through the description library and with bare libxml2 calls. Both benchmarks take
// the same folder and the same schema resources, so their times can be compared directly. Each
// fetches the folder before its timing loop, which keeps the file writing out of the measurement.
constexpr int kFiles = 200;

const std::string& Folder()
{
    // The static's initialiser runs on the first call only; later calls, from either benchmark,
    // get the same path.
    static const std::string folder = [] {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char name[] = "/tmp/usbaccess-bench-XXXXXX";
        std::string made = mkdtemp(name) ? name : "/tmp";
        for (int k = 0; k < kFiles; ++k) {
            // Adding 1000 keeps the names equally long, device1000.xml to device1199.xml, so they
            // sort in numeric order. The libxml2 benchmark rebuilds the same names.
            std::ofstream out(made + "/device" + std::to_string(1000 + k) + ".xml");
            // k makes the uuid, product name and ProductID differ in each file, while the subclass
            // cycles through 0 to 6 (k = 9 gives 2).
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DDF revision=\"1." << k << "\">\n"
                << "  <Device uuid=\"bench-" << k << "\">\n    <Vendor>Varnholt</Vendor>\n    <Product>Model " << k
                << "</Product>\n    <Connections>\n      <USB><VendorID>4660</VendorID><ProductID>" << k
                << "</ProductID></USB>\n      <Dot4 inherits=\"dot4.interface\"/>\n    </Connections>\n"
                << "    <Profiles>\n      <USB inherits=\"profile.usb.printer\">\n"
                << "        <Dot4Service name=\"Scan\"><Dot4Channel>SCAN</Dot4Channel></Dot4Service>\n"
                << "        <USBService name=\"Maintenance\"><Class>255</Class><Subclass>" << (k % 7)
                << "</Subclass><Protocol>1</Protocol></USBService>\n      </USB>\n"
                << "      <IPv4><InheritService inherits=\"ip.raw\"/></IPv4>\n    </Profiles>\n  </Device>\n</DDF>\n";
        }
        return made;
    }();
    return folder;
}

std::string Resources()
{
    return testsupport::SourcePath("usbaccess/resources");
}

void BM_LoadDescriptionLibrary(benchmark::State& state)
{
    si::DescriptionSources sources{Resources(), Folder(), std::string()};
    for (auto _ : state) {
        auto library = si::DeviceDescriptionLibrary::Load(sources);
        // An exact count: one description dropped, or one extra in the USB table, marks the run as
        // failed instead of giving a time for different work.
        if (library->tables[si::kUSBTable].devices.size() != kFiles)
            state.SkipWithError("not every description loaded");
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_LoadDescriptionLibrary)->Unit(benchmark::kMillisecond);

void Silent(void*, const char*, ...) {}

// libxml2 alone: both schemas parsed, every file read and validated.
void BM_LibXML2ParseAndValidate(benchmark::State& state)
{
    // Passing a null function here would restore libxml2's default handler, which prints to
    // stderr.
    xmlSetGenericErrorFunc(nullptr, Silent);
    const std::string folder = Folder();
    for (auto _ : state) {
        for (const char* name : {"qvio_lib.xsd", "qvio_ddf.xsd"}) {
            xmlDocPtr schemaDoc = xmlReadFile((Resources() + "/" + name).c_str(), nullptr, XML_PARSE_NONET);
            xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(schemaDoc);
            xmlSchemaPtr schema = xmlSchemaParse(parser);
            // One validation context serves every file checked against this schema, so the schema
            // is compiled once per round and not once per file.
            xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema);
            if (std::string(name) == "qvio_lib.xsd") {
                xmlDocPtr doc = xmlReadFile((Resources() + "/qvio_lib.xml").c_str(), nullptr, XML_PARSE_NONET);
                benchmark::DoNotOptimize(xmlSchemaValidateDoc(validation, doc));
                xmlFreeDoc(doc);
            } else {
                for (int k = 0; k < kFiles; ++k) {
                    std::string path = folder + "/device" + std::to_string(1000 + k) + ".xml";
                    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
                    // Zero means valid; a positive code (invalid) and -1 (internal error) both end
                    // up here.
                    if (xmlSchemaValidateDoc(validation, doc) != 0)
                        state.SkipWithError("a description is not valid");
                    xmlFreeDoc(doc);
                }
            }
            // Freed in reverse order of dependence: the context uses the schema, and the schema
            // refers to nodes of schemaDoc, which the caller still owns and so frees last.
            xmlSchemaFreeValidCtxt(validation);
            xmlSchemaFree(schema);
            xmlSchemaFreeParserCtxt(parser);
            xmlFreeDoc(schemaDoc);
        }
    }
}
BENCHMARK(BM_LibXML2ParseAndValidate)->Unit(benchmark::kMillisecond);

}  // namespace
