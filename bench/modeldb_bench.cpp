// The model database's lookups of one model whose file extends a family
// file that extends a default file (property lists, then XML):
// - the first lookup: read, decipher, parse and merge the three files;
// - the same three clear files parsed alone;
// - a lookup once the model's tree is kept.
#include <Core/DMModelDatabase.h>
#include <Core/DMModelInfo.h>
#include <Core/DMXML.h>

#include <testsupport/TempFolder.h>

#include <benchmark/benchmark.h>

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

// Enciphers the chain into folder/table.
void StoreTable(const std::string& folder, const std::string& table, const std::vector<File>& files) {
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
    testsupport::WriteFile(folder + "/" + table + "/" + path,
                           std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(secret)),
                                       static_cast<std::size_t>(CFDataGetLength(secret))));
    CFRelease(secret);
    CFRelease(real);
  }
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
  const std::vector<File> files = Chain(xml);
  std::vector<CFDataRef> data;
  for (const File& file : files) {
    data.push_back(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.clear.data()),
                                static_cast<CFIndex>(file.clear.size())));
  }
  ADMXMLParser* parser = xml ? ADMXMLParserFactory::defaultFactory()->newDefaultParser() : nullptr;
  for (auto _ : state) {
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
  if (parser) parser->release();
  for (CFDataRef bytes : data) CFRelease(bytes);
}
BENCHMARK_CAPTURE(BM_ParseClearFilesAlone, plist, false);
BENCHMARK_CAPTURE(BM_ParseClearFilesAlone, xml, true);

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
