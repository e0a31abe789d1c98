// The shipped model's job settings: built from the description database by
// the job-settings parser, against loaded from the job-settings cache file
// (what the raster filter job does first, falling back to building).
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/IJobSettings.h>

#include <testsupport/TreePaths.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using trvutils::AQVString;

namespace {

char const kModel[] = "Varnholt_Quenby";

// Holds one reference, released at the end of its scope.
template <class T>
using Owned = ASharedObjectPtr<T>;

Owned<IAttributeMgr> LoadDatabase()
{
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    Owned<IAttributeMgr> manager =
        testsupport::LoadDatabase(AQVString(testsupport::SourcePath(SHIPPED_XMLDATA).c_str()));
    return manager;
}

Owned<trvutils::IJobSettings> Build(IAttributeMgr& manager)
{
    Owned<IPrinterInformation> info(IPrinterInformation::Create(AQVString(kModel), &manager), false);
    if (!info)
        throw std::runtime_error("no printer information");
    AJobSettingsParser parser;
    return Owned<trvutils::IJobSettings>(parser.CreateJobSettings(*info, manager), false);
}

// The model's cache file, written once into a temporary folder.
std::string const& CacheFile()
{
    static std::string const path = [] {
        std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("jobsettings_cache_bench_" + std::to_string(::getpid()) + ".jtz");
        Owned<IAttributeMgr> manager = LoadDatabase();
        if (!Build(*manager)->Save(trvutils::AUrl(AQVString(file.c_str()), 0, 0)))
            throw std::runtime_error("cannot write the cache file");
        std::atexit([] {
            std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("jobsettings_cache_bench_" + std::to_string(::getpid()) + ".jtz"));
        });
        return file.string();
    }();
    return path;
}

// CreateJobSettings over a database that is already loaded.
void BM_BuildFromLoadedDatabase(benchmark::State& state)
{
    Owned<IAttributeMgr> manager = LoadDatabase();
    for (auto _ : state) {
        Owned<trvutils::IJobSettings> job = Build(*manager);
        benchmark::DoNotOptimize(job.Get());
    }
}
BENCHMARK(BM_BuildFromLoadedDatabase)->Unit(benchmark::kMicrosecond);

// Loading the database as well, as a process without the cache file does.
void BM_LoadDatabaseAndBuild(benchmark::State& state)
{
    for (auto _ : state) {
        Owned<IAttributeMgr> manager = LoadDatabase();
        Owned<trvutils::IJobSettings> job = Build(*manager);
        benchmark::DoNotOptimize(job.Get());
    }
}
BENCHMARK(BM_LoadDatabaseAndBuild)->Unit(benchmark::kMicrosecond);

void BM_LoadCacheFile(benchmark::State& state)
{
    trvutils::AUrl url(AQVString(CacheFile().c_str()), 0, 0);
    for (auto _ : state) {
        Owned<trvutils::IJobSettings> job(trvutils::IJobSettings::Create(), false);
        if (!job->Load(url)) {
            state.SkipWithError("cannot load the cache file");
            break;
        }
        benchmark::DoNotOptimize(job.Get());
    }
}
BENCHMARK(BM_LoadCacheFile)->Unit(benchmark::kMicrosecond);

}  // namespace
