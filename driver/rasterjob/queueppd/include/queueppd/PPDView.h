// What the job's start reads of a queue's PPD: options with their default
// and choices, attributes by name and spec, custom options' parameters.
// Implemented over libcups's PPD records for the driver and over the queue
// PPD reader (QueuePPD.h) for the start program, so that both run the same
// option code and find the same answers. Names compare as libcups compares
// them: without regard to ASCII case.
#ifndef QUEUEPPD_PPDVIEW_H
#define QUEUEPPD_PPDVIEW_H

#include <optional>
#include <string>
#include <vector>

struct PPDChoiceView {
    char const* name;  // the choice's keyword as the PPD writes it
    char const* code;  // its value, never null
};

struct PPDCustomParameter {
    std::string name;
    bool integer = false;  // an "int" parameter; least and most are set only then
    long long least = 0;
    long long most = 0;
};

struct PPDAttributeView {
    char const* name;
    char const* spec;   // empty when none
    char const* value;  // never null
};

struct PPDPaperSize {
    std::string name;
    double width = 0;  // points; 0 when the PPD gives no *PaperDimension
    double length = 0;
};

class PPDView {
public:
    virtual ~PPDView() = default;
    // The default choice of option `keyword`; null when the PPD has no such option.
    virtual char const* DefaultChoice(char const* keyword) const = 0;
    // The choice `choice` of option `keyword` ("Custom.…" and "{…}" name the
    // custom choice); none when the option or the choice is missing.
    virtual std::optional<PPDChoiceView> FindChoice(char const* keyword, char const* choice) const = 0;
    // The value of the first attribute `name` with spec `spec` (any spec when
    // null); null when none.
    virtual char const* AttributeValue(char const* name, char const* spec) const = 0;
    // The custom option's parameters in the PPD's order; none when the PPD
    // has no custom option `keyword`.
    virtual std::optional<std::vector<PPDCustomParameter>> CustomParameters(char const* keyword) const = 0;
    // The PPD's paper sizes as libcups lists them: each name of a *PageSize
    // choice, *PaperDimension or *ImageableArea once (names compared
    // without case), where it first comes, with its last *PaperDimension.
    virtual std::vector<PPDPaperSize> PaperSizes() const = 0;
    // Every attribute, in the PPD's order.
    virtual std::vector<PPDAttributeView> AttributeList() const = 0;
};

// ASCII letters compared without case, other bytes as signed chars: libcups's
// order of names.
int CompareNames(char const* a, char const* b);

#endif
