#include <platterline/AKextGeneratorMode.h>

#include <platterline/RunModes.h>

#include <trvutils/ASharedObject.h>

#include <cstdio>
#include <cstring>

AKextGeneratorMode::AKextGeneratorMode(int argc, char** argv) : AExtraFilterRunMode(argc, argv)
{
    if (argc == 4 && argv[1] != nullptr && std::strcmp(argv[1], "kextGen") == 0 && argv[2] != nullptr
        && argv[3] != nullptr) {
        usbPrintingClass_ = argv[2];
        propertyListPath_ = argv[3];
    }
}

int AKextGeneratorMode::Run()
{
    std::fprintf(stderr, "kextGen: not available in this build\n");
    return 1;
}

void AKextGeneratorMode::AddPersonality(AAttribute* /*node*/, __CFDictionary* /*personalities*/) {}

IFilterRunMode* CreateKextGeneratorMode(int argc, char** argv)
{
    return ASharedObject<AKextGeneratorMode>::Create(argc, argv);
}
