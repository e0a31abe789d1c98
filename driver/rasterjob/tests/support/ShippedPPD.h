// The text of the PPD the driver ships for its queues (tools/trv-ppd), for
// the tests that read it as a queue's PPD.
#ifndef RASTERJOB_TESTS_SHIPPEDPPD_H
#define RASTERJOB_TESTS_SHIPPEDPPD_H

#include <testsupport/TreePaths.h>

#include <fstream>
#include <sstream>
#include <string>

namespace rasterjob_test {

inline std::string ShippedPPDText()
{
    std::ifstream in(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace rasterjob_test

#endif
