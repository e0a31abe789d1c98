// trv-model-match DIR ADDRESS-STRING: the model of a folder of printer model
// files that the selector would take for a printer address string.
//   model: <file>           the first matching model file
//   utility: <name>         its "Utility Name"
//   display name: <name>    its "Model Display Name"
// Exit status 1 when no model matches, 2 on bad arguments or no models (each
// model file left out is named with why).
#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/UStandardAlert.h>

#include <cstdio>
#include <memory>

using namespace tolvast;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: trv-model-match DIR ADDRESS-STRING\n");
        return 2;
    }
    // The selector's alert names no file; this program says what went wrong.
    SetAlertSink([](const AlertRequest&) { return 1; });
    PrinterModelDB db(argv[1]);
    int status = db.LoadPrinterModelDB();
    if (status != 0 || !db.loaded()) {
        for (const PrinterModelDB::LeftOutFile& file : db.leftOut())
            std::fprintf(stderr, "trv-model-match: %s: left out: %s\n", file.file.c_str(), file.reason.c_str());
        if (status != 0)
            std::fprintf(stderr, "trv-model-match: %s: no such folder\n", argv[1]);
        else
            std::fprintf(stderr, "trv-model-match: %s: no printer model (no usable .plist file)\n", argv[1]);
        return 2;
    }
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
        if (db.FetchModelDictionaryAt(i, &d) && d == model)
            std::printf("model: %s\n", db.ModelFileAt(i).c_str());
    }
    std::string utility;
    std::printf("utility: %s\n", it.GetUtilityForPrinter(address.get(), &utility) ? utility.c_str() : "(none)");
    Str255 name{};
    std::printf("display name: %s\n",
                it.GetModelDisplayName(address.get(), &name) ? Str255Text(name).c_str() : "(none)");
    return 0;
}
