// A job's option list as the scheduler's option text gives it, without the
// CUPS library: parsed and kept as libcups parses and keeps options (sorted
// by name without regard to case, one value per name, "name" and "noname"
// as true and false, quotes and backslashes taken out, "{...}" collections
// kept as text), so that the start program and the driver see the same
// options.
#ifndef QUEUEPPD_JOBOPTIONLIST_H
#define QUEUEPPD_JOBOPTIONLIST_H

#include <map>
#include <string>
#include <vector>

struct JobOption {
    std::string name;
    std::string value;
};

class JobOptionList {
public:
    JobOptionList() = default;
    // The options of `text` (none when null).
    explicit JobOptionList(char const* text) { Parse(text); }

    // Adds the options of `text` as libcups's option parser does.
    void Parse(char const* text);
    // Null when absent.
    char const* Get(char const* name) const;
    // Replaces the value of an option of that name in any case, else adds
    // it in order. An empty name or a null value changes nothing; setting
    // one of the two print-quality names drops the other.
    void Set(char const* name, char const* value);
    // Removes the options named `name` byte for byte; false when no option
    // of that name (in any case) is present.
    bool Remove(char const* name);

    // In order of their names.
    std::vector<JobOption> const& GetOptions() const;
    int GetCount() const { return static_cast<int>(options_.size()); }
    // name="value" and a blank each; \, " and ' escaped with a backslash.
    std::string Representation() const;

private:
    struct NameOrder {
        bool operator()(std::string const& a, std::string const& b) const;
    };

    // Each name as first given, with its value: a set of any size is kept
    // and searched in logarithmic steps.
    std::map<std::string, std::string, NameOrder> options_;
    mutable std::vector<JobOption> list_;  // GetOptions's, made again after a change
    mutable bool listed_ = true;
};

#endif
