// The model database's lookups of one model whose file extends a family
// file that extends a default file (property lists, then XML):
// - the first lookup: read, decipher, parse and merge the three files;
// - the same three clear files parsed alone;
// - a lookup once the model's tree is kept;
// - the first lookup and the clear parse paired in each round, so that both
//   meet the same heap (the process keeps every tree it built, and the
//   setup of each round frees its buffers in between), with a third peer:
//   the stored files read and the clear ones parsed. Their medians and the
//   ratios of the medians are reported as counters.
#include <Core/DMModelDatabase.h>
#include <Core/DMModelInfo.h>
#include <Core/DMXML.h>

#include <testsupport/TempFolder.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct File {
  std::string name, clear;
};

std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}
std::string Entries(const std::string& prefix, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += "<key>" + prefix + std::to_string(k) + "</key><string>value " + std::to_string(k) + "</string>";
  return out;
}
std::string Elements(const std::string& prefix, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += "<" + prefix + std::to_string(k) + ">value " + std::to_string(k) + "</" + prefix + std::to_string(k) + ">";
  return out;
}

// Three files of about 2 KB each, like the shipped ones.
std::vector<File> Chain(bool xml) {
  if (!xml) {
    return {{"Bench", Plist("<key>Parent</key><string>Family</string><key>Information</key><dict>" +
                            Entries("Own", 30) + "</dict>")},
            {"Family", Plist("<key>Parent</key><string>Base</string><key>Information</key><dict>" +
                             Entries("Family", 30) + "</dict><key>DeviceClass</key><dict>" + Entries("Class", 10) +
                             "</dict>")},
            {"Base", Plist("<key>Information</key><dict>" + Entries("Base", 40) + "</dict>")}};
  }
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Model>";
  return {{"Bench", head + "<Parent>Family</Parent><Information>" + Elements("Own", 30) + "</Information></Model>"},
          {"Family", head + "<Parent>Base</Parent><Information>" + Elements("Family", 30) +
                         "</Information><DeviceClass name=\"printer\">" + Elements("Class", 10) +
                         "</DeviceClass></Model>"},
          {"Base", head + "<Information>" + Elements("Base", 40) + "</Information></Model>"}};
}

CFStringRef Str(const std::string& s) { return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8); }

// Enciphers the chain into folder/table; the paths of the stored files.
std::vector<std::string> StoreTable(const std::string& folder, const std::string& table,
                                    const std::vector<File>& files) {
  std::vector<std::string> paths;
  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  for (const File& file : files) {
    CFStringRef name = Str(file.name);
    CFStringRef real = manager->infoFileManager()->copyRealFileNameForFile(name);
    CFRelease(name);
    CFDataRef clear = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.clear.data()),
                                   static_cast<CFIndex>(file.clear.size()));
    CFDataRef secret = manager->secureData()->encryptData(clear, ADMSecureData::kContentsCipher);
    CFRelease(clear);
    char path[4096];
    CFStringGetCString(real, path, sizeof path, kCFStringEncodingUTF8);
    paths.push_back(folder + "/" + table + "/" + path);
    testsupport::WriteFile(paths.back(), std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(secret)),
                                                     static_cast<std::size_t>(CFDataGetLength(secret))));
    CFRelease(secret);
    CFRelease(real);
  }
  return paths;
}

void ParseAll(const std::vector<CFDataRef>& data, ADMXMLParser* parser) {
  for (CFDataRef bytes : data) {
    if (parser) {
      ADMXMLElementImp* element = parser->newRootFromData(bytes, nullptr);
      benchmark::DoNotOptimize(element);
      if (element) element->release();
    } else {
      CFPropertyListRef plist =
          CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListMutableContainers, nullptr, nullptr);
      benchmark::DoNotOptimize(plist);
      if (plist) CFRelease(plist);
    }
  }
}

std::vector<CFDataRef> ClearData(const std::vector<File>& files) {
  std::vector<CFDataRef> data;
  for (const File& file : files) {
    data.push_back(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.clear.data()),
                                static_cast<CFIndex>(file.clear.size())));
  }
  return data;
}

// The peer of a first lookup: the same stored files read with plain system
// calls (their bytes are dropped), then the clear files parsed.
void ReadAll(const std::vector<std::string>& paths) {
  char buffer[8192];
  for (const std::string& path : paths) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0) {
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    }
    close(fd);
  }
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// Each iteration registers a table of its own, so every lookup is a first one.
void BM_FirstLookup(benchmark::State& state, bool xml) {
  testsupport::TempFolder root;
  const std::vector<File> files = Chain(xml);
  CFStringRef folder = Str(root.Path());
  static int n = 0;  // table names stay unique over repetitions: the manager keeps every tree
  for (auto _ : state) {
    state.PauseTiming();
    const std::string table = (xml ? "X" : "P") + std::to_string(n++);
    StoreTable(root.Path(), table, files);
    CFStringRef t = Str(table);
    ADMModelInfoManager::registerTable(t, folder);
    ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Bench"));
    state.ResumeTiming();
    ADMInfo* tree = info->newInfoFromTable(t);
    ADMInfo* leaf = tree ? tree->newInfoForPath(CFSTR("Information/Base39")) : nullptr;
    if (!leaf) state.SkipWithError("no merged tree");
    state.PauseTiming();
    if (leaf) leaf->release();
    if (tree) tree->release();
    info->release();
    CFRelease(t);
    state.ResumeTiming();
  }
  CFRelease(folder);
}
BENCHMARK_CAPTURE(BM_FirstLookup, plist, false)->Iterations(300);
BENCHMARK_CAPTURE(BM_FirstLookup, xml, true)->Iterations(300);

void BM_ParseClearFilesAlone(benchmark::State& state, bool xml) {
  const std::vector<CFDataRef> data = ClearData(Chain(xml));
  ADMXMLParser* parser = xml ? ADMXMLParserFactory::defaultFactory()->newDefaultParser() : nullptr;
  for (auto _ : state) ParseAll(data, parser);
  if (parser) parser->release();
  for (CFDataRef bytes : data) CFRelease(bytes);
}
BENCHMARK_CAPTURE(BM_ParseClearFilesAlone, plist, false);
BENCHMARK_CAPTURE(BM_ParseClearFilesAlone, xml, true);

// The thread's CPU time (user and system), so that the neighbours' load on
// a shared machine weighs less on the pairs.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Rounds turn which of the three goes first. The iteration's time is the
// first lookup's.
void BM_FirstLookupPaired(benchmark::State& state, bool xml) {
  testsupport::TempFolder root;
  const std::vector<File> files = Chain(xml);
  const std::vector<CFDataRef> data = ClearData(files);
  ADMXMLParser* parser = xml ? ADMXMLParserFactory::defaultFactory()->newDefaultParser() : nullptr;
  CFStringRef folder = Str(root.Path());
  static int n = 0;
  std::vector<double> lookups, parses, peers;
  for (auto _ : state) {
    const std::string table = (xml ? "PX" : "PP") + std::to_string(n++);
    const std::vector<std::string> paths = StoreTable(root.Path(), table, files);
    CFStringRef t = Str(table);
    ADMModelInfoManager::registerTable(t, folder);
    ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Bench"));
    double lookup = 0, parse = 0, peer = 0;
    for (int turn = 0; turn < 3; ++turn) {
      const double start = ThreadSeconds();
      switch ((turn + n) % 3) {
        case 0: {
          ADMInfo* tree = info->newInfoFromTable(t);
          ADMInfo* leaf = tree ? tree->newInfoForPath(CFSTR("Information/Base39")) : nullptr;
          lookup = ThreadSeconds() - start;
          if (!leaf) state.SkipWithError("no merged tree");
          if (leaf) leaf->release();
          if (tree) tree->release();
          break;
        }
        case 1:
          ParseAll(data, parser);
          parse = ThreadSeconds() - start;
          break;
        default:
          ReadAll(paths);
          ParseAll(data, parser);
          peer = ThreadSeconds() - start;
          break;
      }
    }
    state.SetIterationTime(lookup);
    lookups.push_back(lookup);
    parses.push_back(parse);
    peers.push_back(peer);
    info->release();
    CFRelease(t);
  }
  const double first = Median(lookups), alone = Median(parses), readParse = Median(peers);
  state.counters["first_us"] = first * 1e6;
  state.counters["parse_us"] = alone * 1e6;
  state.counters["read_parse_us"] = readParse * 1e6;
  state.counters["ratio"] = alone > 0 ? first / alone : 0;
  state.counters["ratio_read"] = readParse > 0 ? first / readParse : 0;
  if (parser) parser->release();
  for (CFDataRef bytes : data) CFRelease(bytes);
  CFRelease(folder);
}
BENCHMARK_CAPTURE(BM_FirstLookupPaired, plist, false)->Iterations(300)->UseManualTime();
BENCHMARK_CAPTURE(BM_FirstLookupPaired, xml, true)->Iterations(300)->UseManualTime();

void BM_CachedLookup(benchmark::State& state, bool xml) {
  testsupport::TempFolder root;
  const std::string table = xml ? "CachedX" : "CachedP";
  StoreTable(root.Path(), table, Chain(xml));
  CFStringRef folder = Str(root.Path()), t = Str(table);
  ADMModelInfoManager::registerTable(t, folder);
  ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Bench"));
  for (auto _ : state) {
    ADMInfo* tree = info->newInfoFromTable(t);
    ADMInfo* leaf = tree ? tree->newInfoForPath(CFSTR("Information/Base39")) : nullptr;
    if (!leaf) state.SkipWithError("no merged tree");
    if (leaf) leaf->release();
    if (tree) tree->release();
  }
  info->release();
  CFRelease(folder);
  CFRelease(t);
}
BENCHMARK_CAPTURE(BM_CachedLookup, plist, false);
BENCHMARK_CAPTURE(BM_CachedLookup, xml, true);

}  // namespace
