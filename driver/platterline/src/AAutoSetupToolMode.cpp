#include <platterline/AAutoSetupToolMode.h>

#include <platterline/RunModes.h>

#include <trvutils/ASharedObject.h>

AAutoSetupToolMode::AAutoSetupToolMode(int argc, char** argv) : AExtraFilterRunMode(argc, argv)
{
    if (argc > 2) {
        deviceURI_ = argv[1] != nullptr ? argv[1] : "";
        ppdPath_ = argv[2] != nullptr ? argv[2] : "";
        if (argc != 3 && argv[3] != nullptr)
            printer_ = argv[3];
    }
}

AAutoSetupToolMode::~AAutoSetupToolMode() = default;

int AAutoSetupToolMode::Run()
{
    return 1;
}

IFilterRunMode* CreateAutoSetupToolMode(int argc, char** argv)
{
    return ASharedObject<AAutoSetupToolMode>::Create(argc, argv);
}
