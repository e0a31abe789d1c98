// The simulated disc printer's side of the disc settings exchange
// (data/README.md): it reads the PJL lines of a print channel, answers
// "@PJL INQUIRE DISC..." and keeps what "@PJL SET DISC...=N" stores. The
// offsets start from the scenario's "model-info" (tenths of a millimetre,
// held in device units, 1/2400 inch), which are also the factory offsets;
// a value the model info lacks is unknown ("?") until a SET stores it.
#ifndef TRV_TESTSUPPORT_SIMULATOR_DISCSETTINGSANSWER_H
#define TRV_TESTSUPPORT_SIMULATOR_DISCSETTINGSANSWER_H

#include <cstddef>
#include <optional>
#include <string>

struct DMFScenario;

class DiscSettingsValues {
public:
    explicit DiscSettingsValues(const DMFScenario& scenario);
    // The answer to one line (without its end), empty for none.
    std::string Answer(const std::string& line);

private:
    std::optional<int> top_, left_, factoryTop_, factoryLeft_, inner_, outer_;
};

// One print channel's pending line.
class DiscSettingsLines {
public:
    // The answers to the complete lines among `bytes`; a line longer than
    // 256 bytes is no request (print data) and is dropped.
    std::string Feed(DiscSettingsValues& values, const char* bytes, std::size_t length);

private:
    std::string pending_;
    bool dropping_ = false;
};

#endif
