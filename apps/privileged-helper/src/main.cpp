// KLDPrivilegedHelper: copies a file or writes data as root for the
// utility applications, through pkexec and the polkit actions installed
// beside it.
#include "privhelper/HelperRun.h"

#include <unistd.h>

#ifdef TRV_PKEXEC_SOURCE_PATH
// The tests' build: a stand-in pkexec from the source tree, found at run time.
#include <testsupport/TreePaths.h>

#include <string>
#endif

int main(int argc, char** argv)
{
#ifdef TRV_PKEXEC_SOURCE_PATH
    std::string const pkexec = testsupport::SourcePath(TRV_PKEXEC_SOURCE_PATH);
    privhelper::HelperPaths const paths{TRV_PRIVILEGED_HELPER_PATH, pkexec.c_str()};
#else
    privhelper::HelperPaths const paths{TRV_PRIVILEGED_HELPER_PATH, TRV_PKEXEC_PATH};
#endif
    return privhelper::RunHelper(argc, argv, STDIN_FILENO, paths);
}
