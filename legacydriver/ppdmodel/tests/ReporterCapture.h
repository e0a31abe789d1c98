// What the statement objects write and what their checks report, as text.
#ifndef PPDMODEL_TESTS_REPORTERCAPTURE_H
#define PPDMODEL_TESTS_REPORTERCAPTURE_H

#include <ppdmodel/AGroup.h>
#include <ppdmodel/AStatusReporter.h>
#include <ppdmodel/PPDReplyLines.h>

#include <iostream>
#include <sstream>
#include <string>

namespace ppdmodeltest {

using PPD::AQVString;

// The bytes an object writes (values through their Write, blocks and groups
// with an empty line prefix).
std::string Written(PPD::ABaseValue const& value);
std::string Written(PPD::AWord const& word);
std::string Written(PPD::IWritable const& block);
std::string Written(PPD::AGroup const& group);

// Everything written to the standard error stream while `run` runs.
template <typename Run>
std::string StandardError(Run run)
{
    std::ostringstream captured;
    std::streambuf* previous = std::cerr.rdbuf(captured.rdbuf());
    try {
        run();
    } catch (...) {
        std::cerr.rdbuf(previous);
        throw;
    }
    std::cerr.rdbuf(previous);
    return captured.str();
}

// The lines ForEachMessage prints through PrintError.
std::string ErrorLines(PPD::IStatusReporter const& reporter);

// "ab" followed by a lone high surrogate and "cd".
AQVString WithLoneSurrogate();

}  // namespace ppdmodeltest

#endif
