// trv-model-match DIR ADDRESS-STRING: the model of a folder of printer model
// files that the selector would take for a printer address string.
//   model: <file>           the first matching model file
//   utility: <name>         its "Utility Name"
//   display name: <name>    its "Model Display Name"
// Exit status 1 when no model matches, 2 on bad arguments or no models.
#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/UStandardAlert.h>

#include <cstdio>
#include <memory>

using namespace tolvast;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trv-model-match DIR ADDRESS-STRING\n");
    return 2;
  }
  SetAlertSink([](const AlertRequest& alert) {
    std::fprintf(stderr, "trv-model-match: %s (%s)\n", alert.message.c_str(), alert.explanation.c_str());
    return 1;
  });
  PrinterModelDB db(argv[1]);
  if (db.LoadPrinterModelDB() != 0 || !db.loaded()) return 2;
  std::unique_ptr<PrinterAddress> address(PrinterAddress::CreatePrinterAddressFromString(argv[2], nullptr));
  if (!address) {
    std::fprintf(stderr, "trv-model-match: not an address string: %s\n", argv[2]);
    return 2;
  }
  PrinterModelDBIterator it(&db);
  CFDictionaryRef model = nullptr;
  if (!it.RetrieveModelDictionary(address.get(), &model)) {
    std::printf("model: (none)\n");
    return 1;
  }
  for (long i = 0; i < db.modelCount(); ++i) {
    CFDictionaryRef d = nullptr;
    if (db.FetchModelDictionaryAt(i, &d) && d == model) std::printf("model: %s\n", db.ModelFileAt(i).c_str());
  }
  std::string utility;
  std::printf("utility: %s\n", it.GetUtilityForPrinter(address.get(), &utility) ? utility.c_str() : "(none)");
  Str255 name{};
  std::printf("display name: %s\n",
              it.GetModelDisplayName(address.get(), &name) ? Str255Text(name).c_str() : "(none)");
  return 0;
}
