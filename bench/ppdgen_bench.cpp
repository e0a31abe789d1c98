// The disc printer's PPD: generated from the shipped description and job
// settings and written out, with the database and job settings loaded once
// and loaded for every PPD, beside libcups opening the text it gives.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDPrinterInfo.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/IJobSettings.h>

#include <testsupport/TreePaths.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <cups/ppd.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using trvutils::AQVString;
using namespace PPDGeneration;

namespace {

// Generates a PPD through the driver's classes and times that work. Load builds the attribute
// manager and job settings, Generate turns them into text, and Write puts the text into the one
// file per process that OutputFile names. The two generating benchmarks differ in whether Load
// runs inside the timed loop. The other two write that same file before their loops and read it
// back inside them, so none depends on what an earlier benchmark left there.
char const kModel[] = "Varnholt_Quenby";

template <class T>
using Owned = ASharedObjectPtr<T>;

// Members are destroyed in reverse order, so job is released while manager is still held.
struct Model {
    Owned<IAttributeMgr> manager;
    Owned<trvutils::IJobSettings> job;
};

Model Load()
{
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    Model model;
    model.manager = testsupport::LoadDatabase(AQVString(testsupport::SourcePath(SHIPPED_XMLDATA).c_str()));
    Owned<IPrinterInformation> info(IPrinterInformation::Create(AQVString(kModel), model.manager.Get()), false);
    // No benchmark here catches this, so a model name the database does not know stops the run
    // rather than giving a time for nothing.
    if (!info) {
        throw std::runtime_error("no printer information");
    }
    AJobSettingsParser parser;
    model.job = Owned<trvutils::IJobSettings>(parser.CreateJobSettings(*info, *model.manager), false);
    return model;
}

// The written PPD, removed when the program ends.
std::filesystem::path OutputFile()
{
    // The initializer runs once, so the exit handler is registered once however often the path is
    // asked for. The process id keeps two runs at the same time from sharing a file.
    static std::filesystem::path const file = [] {
        // The handler builds the path again instead of using the static one, which is destroyed
        // before the handler runs because its construction finishes after this registration. Both
        // expressions must stay the same. If nothing was written, remove just returns false.
        std::atexit([] {
            std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("ppdgen_bench_" + std::to_string(::getpid()) + ".ppd"));
        });
        return std::filesystem::temp_directory_path() / ("ppdgen_bench_" + std::to_string(::getpid()) + ".ppd");
    }();
    return file;
}

// The PPD text as the driver interface makes it (generation failures are
// part of the text's story, not of the time, and are counted).
std::string Generate(Model const& model, bool& generated)
{
    // Declared before the generator, info and settings outlive it when the function returns.
    Owned<IPPDPrinterInfo> info(IPPDPrinterInfo::Create(AQVString(kModel), model.manager.Get(), AQVString()), false);
    Owned<IPPDJobSettingsInfo> settings(IPPDJobSettingsInfo::Create(model.job.Get()), false);
    Owned<IPPDGenerator> generator(IPPDGenerator::Create(info.Get(), settings.Get()), false);
    if (!generator) {
        throw std::runtime_error("no generator");
    }
    // A false result does not stop the function: the text is still taken, and Report shows the
    // result as a counter.
    generated = generator->Generate();
    generator->SetLanguages({AQVString("en")});
    AQVString const ppd = generator->GetPPD()->ToString();
    // The returned string copies the characters while ppd is still alive; a null pointer becomes
    // an empty text.
    char const* text = ppd.GetUTF8String();
    return text != nullptr ? text : "";
}

void Write(std::string const& text)
{
    // Truncating keeps the tail of a longer earlier text out of the file. The stream closes on
    // return, so flushing it is part of the measured time.
    std::ofstream out(OutputFile(), std::ios::binary | std::ios::trunc);
    out << text;
}

void Report(benchmark::State& state, std::string const& text, bool generated)
{
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["generated"] = generated ? 1 : 0;
}

void BM_GenerateAndWrite(benchmark::State& state)
{
    Model const model = Load();
    std::string text;
    bool generated = false;
    for (auto _ : state) {
        text = Generate(model, generated);
        Write(text);
    }
    Report(state, text, generated);
}

void BM_LoadGenerateAndWrite(benchmark::State& state)
{
    std::string text;
    bool generated = false;
    for (auto _ : state) {
        // The model also dies at the end of each iteration, so the time includes freeing the
        // database.
        Model const model = Load();
        text = Generate(model, generated);
        Write(text);
    }
    Report(state, text, generated);
}

void BM_LibcupsOpensThePPD(benchmark::State& state)
{
    bool generated = false;
    Write(Generate(Load(), generated));
    std::string const path = OutputFile().string();
    for (auto _ : state) {
        ppd_file_t* ppd = ppdOpenFile(path.c_str());
        if (ppd == nullptr) {
            state.SkipWithError("libcups refuses the PPD");
            break;
        }
        benchmark::DoNotOptimize(ppd->num_groups);
        ppdClose(ppd);
    }
}

// A PPD of N attributes of one keyword (each with its own option keyword
// and a translation), read into a document and written back: both are
// linear in the attributes.
std::string RepeatedAttributesPPD(std::int64_t count)
{
    std::string text = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                       "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"REPEAT.PPD\"\n"
                       "*Manufacturer: \"Test\"\n*Product: \"(Repeat)\"\n*ModelName: \"Repeat\"\n"
                       "*ShortNickName: \"Repeat\"\n*NickName: \"Repeat\"\n*PSVersion: \"(3010.000) 0\"\n";
    for (std::int64_t k = 0; k < count; ++k) {
        std::string const n = std::to_string(k);
        // For k = 7 the line is *TRVRepeated s7/Text 7: "value 7".
        text += "*TRVRepeated s" + n + "/Text " + n + ": \"value " + n + "\"\n";
    }
    return text;
}

void BM_ReadAndWriteRepeatedAttributes(benchmark::State& state)
{
    std::filesystem::path const file = OutputFile();
    {
        // The inner block closes the stream, so the whole text is in the file before the first
        // read.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << RepeatedAttributesPPD(state.range(0));
    }
    std::size_t written = 0;
    for (auto _ : state) {
        Owned<IPPD> document(IPPD::Create(AQVString(file.c_str())), false);
        if (!document) {
            state.SkipWithError("the PPD does not read");
            break;
        }
        AQVString const text = document->ToString();
        written = text.GetLength();
    }
    state.counters["chars"] = static_cast<double>(written);
    state.SetComplexityN(state.range(0));
}

// The library fills the range with powers of the multiplier between the two ends, so the sizes are
// 2500, 4096, 8192, 16384 and 20000, not doublings of 2500.
BENCHMARK(BM_ReadAndWriteRepeatedAttributes)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_GenerateAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGenerateAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibcupsOpensThePPD)->Unit(benchmark::kMillisecond);

}  // namespace
