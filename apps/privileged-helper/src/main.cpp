// KLDPrivilegedHelper: copies a file or writes data as root for the
// utility applications, through pkexec and the polkit actions installed
// beside it.
#include "privhelper/HelperRun.h"

#include <unistd.h>

int main(int argc, char** argv)
{
    privhelper::HelperPaths const paths{TRV_PRIVILEGED_HELPER_PATH, TRV_PKEXEC_PATH};
    return privhelper::RunHelper(argc, argv, STDIN_FILENO, paths);
}
