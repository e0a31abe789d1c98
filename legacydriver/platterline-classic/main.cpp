// platterline-classic: the older build of the raster driver. Started with
// "server", it is the PPD repository server.
#include <repository/ARepositoryServer.h>

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "server") == 0)
        return classic::RunServerEntry(argc - 1, argv + 1);
    std::cerr << "Usage: " << (argc > 0 ? argv[0] : "platterline-classic")
              << " server [options] REPOSITORY-FOLDER" << std::endl;
    return 1;
}
