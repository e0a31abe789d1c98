// A reader of the queue PPDs the driver's generator writes (and the
// scheduler rewrites the defaults of), without the CUPS library: what the
// job's start needs of them, found as libcups finds it for the same bytes.
// It reads a strict form of the PPD syntax and refuses, with the reason,
// whatever it does not know to read as libcups does (the start then leaves
// the job to the driver): a line it does not know, a keyword with meaning to
// libcups it does not model, a value that does not end on its line, a file
// or line over its bounds.
#ifndef QUEUEPPD_QUEUEPPD_H
#define QUEUEPPD_QUEUEPPD_H

#include <queueppd/PPDView.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QueuePPD final : public PPDView {
public:
    // No queue PPD is near the first; libcups refuses longer lines.
    static constexpr std::size_t kMaxBytes = 16u << 20;
    static constexpr std::size_t kMaxLineBytes = 255;

    // The PPD of `text`; none, with `why` saying what it refused, when the
    // reader does not take it.
    static std::optional<QueuePPD> Read(std::string_view text, std::string& why);

    char const* DefaultChoice(char const* keyword) const override;
    std::optional<PPDChoiceView> FindChoice(char const* keyword, char const* choice) const override;
    char const* AttributeValue(char const* name, char const* spec) const override;
    std::optional<std::vector<PPDCustomParameter>> CustomParameters(char const* keyword) const override;
    std::vector<PPDPaperSize> PaperSizes() const override;
    std::vector<PPDAttributeView> AttributeList() const override;

    struct Choice {
        std::string name;
        std::string code;
    };
    struct Option {
        std::string keyword;
        std::string defaultChoice;
        std::vector<Choice> choices;
    };
    struct Attribute {
        std::string name;
        std::string spec;
        std::string value;
    };
    struct CustomOption {
        std::string keyword;
        std::vector<PPDCustomParameter> parameters;
    };

    std::vector<Option> const& Options() const { return options_; }
    std::vector<Attribute> const& Attributes() const { return attributes_; }
    std::vector<CustomOption> const& CustomOptions() const { return customOptions_; }

private:
    friend class QueuePPDParser;
    Option const* FindOption(char const* keyword) const;

    std::vector<Option> options_;
    std::vector<Attribute> attributes_;
    std::vector<CustomOption> customOptions_;
    std::vector<PPDPaperSize> paperSizes_;
};

#endif
