// Rows of device descriptions for trv-ddf: nesting far deeper than the
// grammar, entities that expand to gigabytes, a file past the reader's
// size bound, and more devices than a file may add (4,096). Each gives one error
// line or a bounded result, in bounded time and memory.
#include "HostileRows.h"

namespace {

// The runner puts the hostile-data folder in place of "{data}", so the library is found two
// folders above it.
const char* kLibrary = "{data}/../../usbaccess/resources/qvio_lib.xml";

// The number k goes into both uuid and product name, which keeps every device distinct; the
// ProductID wraps at 65536 to stay a 16-bit USB id.
void AppendDevice(std::string& out, int k)
{
    Append(out, "<Device uuid=\"u", k, "\"><Vendor>Varnholt</Vendor><Product>P", k,
           "</Product><Connections><USB><VendorID>1</VendorID><ProductID>", k % 65536,
           "</ProductID></USB></Connections><Profiles><USB><InheritService inherits=\"usb.print\"/></USB></Profiles>"
           "</Device>\n");
}

// The runner calls a row's maker just before its run, so these large texts are not all built up
// front.
std::vector<Row> DDFRows()
{
    // The tool gets the folder, not the file: "{dir}" becomes the folder the runner writes the
    // crafted file to and deletes it from after the run.
    std::vector<std::string> args = {"--library", kLibrary, "--descriptions", "{dir}", "dump"};
    return {
        Row{"description nested 200,000 deep", "trv-ddf", args, "deep.xml",
            [] {
                return "<?xml version=\"1.0\"?>\n<DDF revision=\"1.0\"><Device uuid=\"d\"><Vendor>V</Vendor>" +
                    Repeat("<Connections>", 200000) + Repeat("</Connections>", 200000) + "</Device></DDF>\n";
            },
            1, "deep.xml: not read"},
        Row{"description with entities of 10^9 bytes", "trv-ddf", args, "laughs.xml",
            [] {
                std::string out =
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE DDF [\n<!ENTITY l0 \"lollollollollollollollollollol\">\n";
                // Each level names the one before ten times, so l1 is ten l0 and l9 is 10^9 of
                // them, from a file under 1 KB.
                for (int k = 1; k <= 9; ++k) {
                    out += "<!ENTITY l" + std::to_string(k) + " \"" + Repeat("&l" + std::to_string(k - 1) + ";", 10) +
                        "\">\n";
                }
                return out +
                    "]>\n<DDF revision=\"1.0\"><Device uuid=\"d\"><Vendor>&l9;</Vendor><Product>&l9;</Product>"
                    "</Device></DDF>\n";
            },
            1, "laughs.xml: not read"},
        Row{"description of 5 MB", "trv-ddf", args, "huge.xml",
            [] {
                // The filler is one comment of 5,242,880 characters, so the document stays well
                // formed and describes no device.
                return "<?xml version=\"1.0\"?>\n<DDF revision=\"1.0\"><!--" + std::string(5 << 20, 'x') +
                    "--></DDF>\n";
            },
            1, "huge.xml: not read"},
        Row{"description of 15,000 devices", "trv-ddf", args, "many.xml",
            [] {
                std::string out = "<?xml version=\"1.0\"?>\n<DDF revision=\"1.0\">\n";
                // Products run from P0 to P14999; with 4,096 accepted, P4095 is the last, which
                // the row looks for.
                for (int k = 0; k < 15000; ++k)
                    AppendDevice(out, k);
                return out + "</DDF>\n";
            },
            0, "device \"Varnholt\" \"P4095\""},
    };
}

const RowTable ddfRows(DDFRows);

}  // namespace
