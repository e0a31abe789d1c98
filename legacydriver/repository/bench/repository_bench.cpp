// The repository server's start-up to its first answer over a generated
// repository of 200 models and 20 languages, beside loading the same
// database alone; LIST -n over 500 models; GETPPD of a model of 100 sizes,
// 30 media types, 10 qualities and 5 sources beside libcups reading the PPD
// it writes; the same for the shipped disc printer, whose PPD the newer
// driver's generator also writes (its benchmark is compiled into this program:
// one run gives both writers against the same reader).
//
// Every PPD line is flushed as it is made, one write call each, so GETPPD
// cannot come near libcups' reading of the whole file; the newer driver's
// writer, which writes the file at once, takes some 40 times libcups' reading
// of its own PPD. GETPPD should take at most 20 times libcups' reading of the
// PPD it wrote, on the synthetic and on the shipped model.
#include <repository/ARepositoryServer.h>

#include <ppdmodel/AStdoutRedirector.h>

#include <printerdb/AAttributeMgr.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>

#include <testsupport/TreePaths.h>

#include <benchmark/benchmark.h>

#include <cups/ppd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A repository folder of `models` printers in ten description files, and a
// localisation root of `languages` language folders.
class GeneratedRepository {
public:
    // Spreads the models over the files by stride: file f takes models f, f + 10, f + 20 and so
    // on. With 200 models, Models_3.xml holds 3, 13, up to 193, twenty in all; with 500 each file
    // holds fifty. Every model number lands in exactly one file, so the element names stay unique.
    GeneratedRepository(int models, int languages)
    {
        // The folder name carries the model count but not the language count, so two objects with
        // the same count must not be alive at once: the second constructor would delete the first
        // one's files.
        root_ = fs::temp_directory_path() / ("trv-repository-bench-" + std::to_string(models));
        // Clears what an interrupted run may have left, so that the folder holds exactly the
        // models asked for.
        fs::remove_all(root_);
        fs::create_directories(root_ / "repository" / "Printers");
        int const files = 10;
        for (int f = 0; f < files; ++f) {
            // The stream is local to the loop body, so each file is flushed and closed before the
            // next one starts and is complete before a benchmark loads it.
            std::ofstream out(root_ / "repository" / "Printers" / ("Models_" + std::to_string(f) + ".xml"));
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel><printers>\n";
            for (int m = f; m < models; m += files) {
                std::string const name = "Bench_Model_" + std::to_string(m);
                out << "<" << name << "><pbm-info><Default><MDL><n1 Type=\"STRING\">Bench " << m
                    << "</n1></MDL><icon-file Type=\"STRING\">/Icons/" << m << ".icns</icon-file></Default>"
                    << "<USB><MDL><n1 Type=\"STRING\">Bench USB " << m << "</n1></MDL></USB></pbm-info>"
                    << "<printer-ticket><standard><PMMakeAndModelName Type=\"STRING\">Maker Bench " << m
                    << "</PMMakeAndModelName></standard></printer-ticket></" << name << ">\n";
            }
            out << "</printers></tamsel>\n";
        }
        // Each language gets a table of 200 keys, the same keys everywhere with the language
        // number in the text. Twenty languages make 4000 entries.
        for (int l = 0; l < languages; ++l) {
            fs::path const folder = root_ / "localization" / ("Lang" + std::to_string(l) + ".lproj");
            fs::create_directories(folder);
            std::ofstream out(folder / "Localizable.strings");
            for (int k = 0; k < 200; ++k)
                out << "\"Key " << k << "\" = \"Text " << k << " in " << l << "\";\n";
        }
    }
    ~GeneratedRepository() { fs::remove_all(root_); }

    std::string Repository() const { return (root_ / "repository").string(); }
    std::string Localization() const { return (root_ / "localization").string(); }

private:
    fs::path root_;
};

// Keeps the server's status lines and payload out of the report.
class Quiet {
public:
    // rdbuf with an argument installs the new buffer and returns the old one, so the one step both
    // diverts the stream and saves what the destructor must put back.
    Quiet() : cout_(std::cout.rdbuf(sink_.rdbuf())), cerr_(std::cerr.rdbuf(sink_.rdbuf())) {}
    // The streams get their own buffers back before sink_ is destroyed; otherwise std::cout and
    // std::cerr would point at a dead buffer when the benchmark library prints its report.
    ~Quiet()
    {
        std::cout.rdbuf(cout_);
        std::cerr.rdbuf(cerr_);
        AStdoutRedirector::Instance().fStderr.RedirectTo(nullptr, 0, 0);
    }

private:
    // Must stay the first member: members are initialised in order of declaration, and the other
    // two initialisers already use this stream's buffer.
    std::ostringstream sink_;
    std::streambuf* cout_;
    std::streambuf* cerr_;
};

// The baseline for BM_StartUpToFirstAnswer: the same 200 models, but only the repository folder is
// handed over, so no command is parsed and the localisation folder is not passed on.
void BM_LoadDatabaseAlone(benchmark::State& state)
{
    GeneratedRepository const repository(200, 20);
    for (auto _ : state) {
        // The pointer lives inside the loop body, so letting go of the database is timed together
        // with loading it.
        ASharedObjectPtr<IAttributeMgr> manager(
            LoadDatabase(classic::AQVString((repository.Repository() + "/").c_str())), false);
        benchmark::DoNotOptimize(manager.Get());
    }
}
BENCHMARK(BM_LoadDatabaseAlone)->Unit(benchmark::kMillisecond);

// Builds a new server in every iteration, because the start-up is what is measured; only the
// generated folders are shared between iterations. Destroying the server falls into the measured
// time too.
void BM_StartUpToFirstAnswer(benchmark::State& state)
{
    GeneratedRepository const repository(200, 20);
    // These strings need names of their own: argv holds bare pointers into them, and a pointer
    // into the temporary returned by Localization() or Repository() would dangle after its
    // statement.
    std::string const localization = repository.Localization();
    std::string const root = repository.Repository();
    char const* argv[] = {"server", "-localization-root", localization.c_str(), root.c_str()};
    for (auto _ : state) {
        // Declared before the server, so it catches what the constructor prints and is destroyed
        // after the server, which covers its destructor as well.
        Quiet const quiet;
        classic::ARepositoryServer server(4, argv);
        // The input ends after this one command, which brings Run back once the first answer is
        // given.
        std::istringstream input("LIST regions\n");
        benchmark::DoNotOptimize(server.Run(input));
    }
}
BENCHMARK(BM_StartUpToFirstAnswer)->Unit(benchmark::kMillisecond);

// The server is built once, before the loop, so unlike BM_StartUpToFirstAnswer this times the
// command and not the loading of the 500 models.
void BM_ListDeviceIDNames500(benchmark::State& state)
{
    GeneratedRepository const repository(500, 1);
    std::string const root = repository.Repository();
    // Maker is the first word of the PMMakeAndModelName that GeneratedRepository gives each model.
    char const* argv[] = {"server", "-manufacturer", "Maker", root.c_str()};
    Quiet const quiet;
    classic::ARepositoryServer server(4, argv);
    for (auto _ : state) {
        std::istringstream input("LIST models -n\n");
        benchmark::DoNotOptimize(server.Run(input));
    }
}
BENCHMARK(BM_ListDeviceIDNames500)->Unit(benchmark::kMillisecond);

// One model with every list long: sizes that refuse a quality, media types
// that take some qualities and no black ink, sources that take some sizes.
class SyntheticModel {
public:
    // Writes two files that refer to each other. The printer's job-settings element links to
    // bench-family in Common/Settings.xml, and the possible-values there link back to the
    // printer's own PMPaperType list. Renaming an element on either path means changing the link
    // text too. Both streams close when the constructor returns, so the files are complete before
    // a server reads them.
    SyntheticModel()
    {
        root_ = fs::temp_directory_path() / "trv-getppd-bench";
        fs::remove_all(root_);
        fs::create_directories(root_ / "Printers");
        fs::create_directories(root_ / "Common");
        std::ofstream settings(root_ / "Common" / "Settings.xml");
        settings
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel><bench-family><job-settings><QVPaperType>"
            << "<user-name Type=\"STRING\">Media Type</user-name><value-type Type=\"STRING\">APaperType</value-type>"
            << "<possible-values Link=\"$printer-root$ job-template custom PMPaperType\"></possible-values>"
            << "<default-value Type=\"STRING\">m0 otherwise.</default-value>"
            << "<setting-type Type=\"STRING\">public</setting-type></QVPaperType></job-settings></bench-family>"
            << "</tamsel>\n";
        std::ofstream out(root_ / "Printers" / "Synthetic.xml");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel><printers><Synthetic>"
            << "<pbm-info><Default><MDL><n1 Type=\"STRING\">Synthetic</n1></MDL></Default></pbm-info>"
            << "<class-registry><APrinterInformation Type=\"STRING\">APrinterInformation</APrinterInformation>"
            << "</class-registry><job-template><custom><PMPaperInfo><Default Type=\"STRING\">s0</Default>";
        // Sizes grow by 120 in both directions, from 4800 by 7200 for s0 to 16680 by 19080 for
        // s99, so no two are equal. The refused quality runs from q1 to q9 and starts again: s0
        // refuses q1, s8 refuses q9, s9 refuses q1. The default q0 is refused by no size.
        for (int i = 0; i < 100; ++i)
            out << "<s" << i << "><Size-Name Type=\"STRING\">Size " << i << "</Size-Name><size-information>"
                << "<Physical-Width Type=\"INTEGER\">" << 4800 + 120 * i << "</Physical-Width>"
                << "<Physical-Length Type=\"INTEGER\">" << 7200 + 120 * i << "</Physical-Length></size-information>"
                << "<margin-information><Left-Margin Type=\"INTEGER\">300</Left-Margin><Right-Margin Type=\"INTEGER\">"
                << "300</Right-Margin><Top-Margin Type=\"INTEGER\">300</Top-Margin><Bottom-Margin Type=\"INTEGER\">"
                << "300</Bottom-Margin></margin-information><disallowed-qualities><q" << 1 + i % 9
                << "/></disallowed-qualities></s" << i << ">";
        out << "</PMPaperInfo><PMPaperType><Default Type=\"STRING\">m0</Default>";
        for (int i = 0; i < 30; ++i) {
            out << "<m" << i << "><data><Media-Name Type=\"STRING\">Medium " << i << "</Media-Name>"
                << "<Black-Ink Type=\"BOOLEAN\">" << (i % 2 == 0 ? "Y" : "N") << "</Black-Ink></data><print-quality>";
            // The step depends on the medium: m0 lists all ten qualities, m1 lists q0, q2, q4, q6
            // and q8, and m2 lists q0, q3, q6 and q9; m3 begins the pattern again. Starting at 0
            // keeps the default quality in every list.
            for (int q = 0; q < 10; q += 1 + i % 3)
                out << "<q" << q << "/>";
            out << "</print-quality></m" << i << ">";
        }
        out << "</PMPaperType><PMPaperSource><Default Type=\"STRING\">Tray1</Default>";
        for (char const* source : {"Tray1", "Tray2", "Tray3", "Roll", "Automatic"}) {
            out << "<" << source << "><user-name Type=\"STRING\">" << source << "</user-name>"
                << "<installable Type=\"BOOLEAN\">Y</installable><ships-with Type=\"BOOLEAN\">Y</ships-with>"
                << "<allowed-media-sizes>";
            // Every source takes the same fifty sizes, the even ones from s0 to s98, so the
            // default size s0 fits each source and the odd sizes fit none.
            for (int i = 0; i < 100; i += 2)
                out << "<s" << i << "/>";
            out << "</allowed-media-sizes></" << source << ">";
        }
        out << "</PMPaperSource><TRVPrintQualities><Default Type=\"STRING\">q0</Default>";
        // The names q0 to q9 must cover those used above by the sizes' refusals and the media
        // types' lists, whose highest is q9 in both.
        for (int q = 0; q < 10; ++q)
            out << "<q" << q << "><user-name Type=\"STRING\">Quality " << q << "</user-name>"
                << "<QVQualityMode Type=\"INTEGER\">" << q << "</QVQualityMode></q" << q << ">";
        // Only the default pair, medium m0 with quality q0, gets a resolutions entry.
        out << "</TRVPrintQualities><TRVColorModes><Default Type=\"STRING\">color</Default><color><user-name "
            << "Type=\"STRING\">Color</user-name></color><true-black><user-name Type=\"STRING\">Black</user-name>"
            << "</true-black></TRVColorModes></custom></job-template>"
            << "<renderer-info><resolutions><m0><q0><to-renderer><horizontal-res-K Type=\"INTEGER\">600"
            << "</horizontal-res-K><vertical-res-K Type=\"INTEGER\">600</vertical-res-K><horizontal-res-RGB "
               "Type=\"INTEGER\">"
            << "600</horizontal-res-RGB><vertical-res-RGB "
               "Type=\"INTEGER\">600</vertical-res-RGB></to-renderer></q0></m0>"
            << "</resolutions></renderer-info><printer-ticket><standard><PMSupportsColor Type=\"BOOLEAN\">Y"
            << "</PMSupportsColor><PMMakeAndModelName Type=\"STRING\">Bench Synthetic</PMMakeAndModelName>"
            << "<PMPrinterShortName Type=\"STRING\">Synthetic</PMPrinterShortName>"
            << "</standard></printer-ticket><other-printer-settings><supports-auto-duplex Type=\"BOOLEAN\">Y"
            << "</supports-auto-duplex></other-printer-settings><job-settings Link=\"tamsel bench-family "
               "job-settings\" "
            << "File=\"Common/Settings.xml\"></job-settings></Synthetic></printers></tamsel>\n";
    }
    ~SyntheticModel() { fs::remove_all(root_); }

    std::string Repository() const { return root_.string(); }
    // Lies inside root_, so the destructor removes the PPD along with the model.
    std::string PPD() const { return (root_ / "synthetic.ppd").string(); }

private:
    fs::path root_;
};

// Loading the model stays outside the loop, and the output goes to /dev/null, so the time is that
// of making the PPD without storing it on a disk. BM_ReadSyntheticPPDWithLibcups gives the time to
// divide it by.
void BM_GetPPDSynthetic(benchmark::State& state)
{
    SyntheticModel const model;
    std::string const root = model.Repository();
    // The status lines go nowhere; the PPD's statements go through the
    // standard output stream to the command's file.
    char const* argv[] = {"server", "-nostatus", "-manufacturer", "Bench", root.c_str()};
    classic::ARepositoryServer server(5, argv);
    for (auto _ : state) {
        // Run consumes the stream, so each iteration needs a fresh one with the command in it.
        std::istringstream input("GETPPD Synthetic -full -o /dev/null\n");
        benchmark::DoNotOptimize(server.Run(input));
    }
}
BENCHMARK(BM_GetPPDSynthetic)->Unit(benchmark::kMillisecond);

// Has the server write the PPD once, untimed, then times libcups opening and closing that same
// file.
void BM_ReadSyntheticPPDWithLibcups(benchmark::State& state)
{
    SyntheticModel const model;
    std::string const root = model.Repository();
    std::string const ppd = model.PPD();
    // Declared outside the block because the error text below reports it after the server is gone.
    std::int32_t written = -1;
    {
        char const* argv[] = {"server", "-nostatus", "-manufacturer", "Bench", root.c_str()};
        classic::ARepositoryServer server(5, argv);
        std::istringstream input("GETPPD Synthetic -full -o " + ppd + "\n");
        written = server.Run(input);
    }
    for (auto _ : state) {
        ppd_file_t* const file = ppdOpenFile(ppd.c_str());
        if (file == nullptr) {
            // SkipWithError only marks the run as failed; the break is needed to leave the loop.
            state.SkipWithError(("libcups cannot read the PPD; GETPPD gave " + std::to_string(written)).c_str());
            break;
        }
        // ppdOpenFile allocates the whole parsed PPD, and the caller must free it; doing so here
        // keeps memory level over many iterations and counts the freeing as part of the reading.
        ppdClose(file);
    }
    // Puts the file's size beside the time in the report, so a change in reading time can be told
    // from a change in the PPD's length.
    state.counters["bytes"] = static_cast<double>(fs::file_size(ppd));
}
BENCHMARK(BM_ReadSyntheticPPDWithLibcups)->Unit(benchmark::kMillisecond);

// The shipped disc printer's full PPD, with the strings tables of the
// installed server.
class ShippedModel {
public:
    // The order of the members carries this constructor: the two path strings come first, then
    // argv_ with pointers into them, then the server that reads argv_. The 7 must match the number
    // of entries in argv_.
    ShippedModel()
        : xmlData_(testsupport::SourcePath(SHIPPED_XMLDATA)),
          strings_(testsupport::SourcePath(SHIPPED_STRINGS)),
          ppd_((fs::temp_directory_path() / "trv-getppd-bench-shipped.ppd").string()),
          argv_{"server",         "-nostatus",     "-manufacturer", "Varnholt", "-localization-root",
                strings_.c_str(), xmlData_.c_str()},
          server_(7, argv_)
    {
    }
    // Removes only the generated PPD, since the other two paths lead into the source tree. When
    // nothing was written there, as in BM_GetPPDShipped, fs::remove just returns false.
    ~ShippedModel() { fs::remove(ppd_); }

    // Passes on the result of Run, which the reading benchmark quotes when libcups refuses the
    // file. The server is kept between calls, so repeated calls do not load the data again.
    std::int32_t Write(std::string const& output)
    {
        std::istringstream input("GETPPD Varnholt_Quenby -full -o " + output + "\n");
        return server_.Run(input);
    }
    std::string const& PPD() const { return ppd_; }

private:
    std::string xmlData_;
    std::string strings_;
    std::string ppd_;
    // Points into xmlData_ and strings_, so those must not be changed afterwards, and a
    // member-wise copy of the object would still point into the original.
    char const* argv_[7];
    classic::ARepositoryServer server_;
};

void BM_GetPPDShipped(benchmark::State& state)
{
    ShippedModel model;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.Write("/dev/null"));
}
BENCHMARK(BM_GetPPDShipped)->Unit(benchmark::kMillisecond);

// The shipped counterpart of BM_ReadSyntheticPPDWithLibcups; here the server stays alive during
// the reading, because the model owns both it and the PPD file.
void BM_ReadShippedPPDWithLibcups(benchmark::State& state)
{
    ShippedModel model;
    std::int32_t const written = model.Write(model.PPD());
    for (auto _ : state) {
        ppd_file_t* const file = ppdOpenFile(model.PPD().c_str());
        if (file == nullptr) {
            state.SkipWithError(("libcups cannot read the PPD; GETPPD gave " + std::to_string(written)).c_str());
            break;
        }
        ppdClose(file);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(model.PPD()));
}
BENCHMARK(BM_ReadShippedPPDWithLibcups)->Unit(benchmark::kMillisecond);

}  // namespace
