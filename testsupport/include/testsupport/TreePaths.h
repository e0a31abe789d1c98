// Where a test program, a fuzz target or a benchmark finds the source tree
// and the build tree. No compiled object holds either path, so that every
// clone of the tree compiles to the same objects and shares the compiler
// cache: ctest gives both in TRV_SOURCE_DIR and TRV_BINARY_DIR; a program
// started by hand (or by a scheduler, which clears the environment) takes
// the nearest folder above itself that holds a CMakeCache.txt as the build
// tree and the source tree that cache names.
#ifndef TESTSUPPORT_TREEPATHS_H
#define TESTSUPPORT_TREEPATHS_H

#include <string>

namespace testsupport {

// Both throw std::runtime_error when neither way names the tree.
std::string SourceTree();
std::string BuildTree();

// `relative`: a path below the tree, as the build gives it.
std::string SourcePath(std::string const& relative);
std::string BuildPath(std::string const& relative);

}  // namespace testsupport

#endif
