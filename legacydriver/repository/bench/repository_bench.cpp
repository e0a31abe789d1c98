// The repository server's start-up to its first answer over a generated
// repository of 200 models and 20 languages, beside loading the same
// database alone; and LIST -n over 500 models.
#include <repository/ARepositoryServer.h>

#include <ppdmodel/AStdoutRedirector.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>

#include <benchmark/benchmark.h>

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
    GeneratedRepository(int models, int languages)
    {
        root_ = fs::temp_directory_path() / ("trv-repository-bench-" + std::to_string(models));
        fs::remove_all(root_);
        fs::create_directories(root_ / "repository" / "Printers");
        int const files = 10;
        for (int f = 0; f < files; ++f) {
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
    Quiet() : cout_(std::cout.rdbuf(sink_.rdbuf())), cerr_(std::cerr.rdbuf(sink_.rdbuf())) {}
    ~Quiet()
    {
        std::cout.rdbuf(cout_);
        std::cerr.rdbuf(cerr_);
        AStdoutRedirector::Instance().fStderr.RedirectTo(nullptr, 0, 0);
    }

private:
    std::ostringstream sink_;
    std::streambuf* cout_;
    std::streambuf* cerr_;
};

void BM_LoadDatabaseAlone(benchmark::State& state)
{
    GeneratedRepository const repository(200, 20);
    for (auto _ : state) {
        ASharedObjectPtr<IAttributeMgr> manager(AAttributeMgr::Create(), false);
        AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
        manager->Load(classic::AQVString((repository.Repository() + "/").c_str()), kLoadTypeFull, policy,
                      classic::AQVString("Printers"));
        benchmark::DoNotOptimize(manager.Get());
    }
}
BENCHMARK(BM_LoadDatabaseAlone)->Unit(benchmark::kMillisecond);

void BM_StartUpToFirstAnswer(benchmark::State& state)
{
    GeneratedRepository const repository(200, 20);
    std::string const localization = repository.Localization();
    std::string const root = repository.Repository();
    char const* argv[] = {"server", "-localization-root", localization.c_str(), root.c_str()};
    for (auto _ : state) {
        Quiet const quiet;
        classic::ARepositoryServer server(4, argv);
        std::istringstream input("LIST regions\n");
        benchmark::DoNotOptimize(server.Run(input));
    }
}
BENCHMARK(BM_StartUpToFirstAnswer)->Unit(benchmark::kMillisecond);

void BM_ListDeviceIDNames500(benchmark::State& state)
{
    GeneratedRepository const repository(500, 1);
    std::string const root = repository.Repository();
    char const* argv[] = {"server", "-manufacturer", "Maker", root.c_str()};
    Quiet const quiet;
    classic::ARepositoryServer server(4, argv);
    for (auto _ : state) {
        std::istringstream input("LIST models -n\n");
        benchmark::DoNotOptimize(server.Run(input));
    }
}
BENCHMARK(BM_ListDeviceIDNames500)->Unit(benchmark::kMillisecond);

}  // namespace
