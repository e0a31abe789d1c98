// ACupsOptions: one set of CUPS job options (kept as libcups keeps them:
// JobOptionList): parse option text, read, set and remove options, write
// them back as option text, combine sets, visit every option and turn the
// options into a job dictionary.
#ifndef FRONTEND_ACUPSOPTIONS_H
#define FRONTEND_ACUPSOPTIONS_H

#include <queueppd/JobOptionList.h>
#include <trvutils/AQVString.h>

#include <vector>

#include <CoreFoundation/CoreFoundation.h>

class INativeCupsOptionsFunctor {
public:
    virtual void operator()(char const* name, char const* value) = 0;
    virtual ~INativeCupsOptionsFunctor() = default;
};

class ICupsOptionsFunctor {
public:
    virtual void operator()(trvutils::AQVString const& name, trvutils::AQVString const& value) = 0;
    virtual ~ICupsOptionsFunctor() = default;
};

class ACupsOptions {
public:
    ACupsOptions() = default;
    explicit ACupsOptions(trvutils::AQVString const& optionText);
    ACupsOptions(ACupsOptions const& other);
    ACupsOptions& operator=(ACupsOptions const& other);
    ~ACupsOptions();
    void Swap(ACupsOptions& other) noexcept;

    void Clear();
    int GetCount() const { return options_.GetCount(); }
    bool IsEmpty() const { return options_.GetCount() == 0; }

    // Names compare without regard to case.
    void Set(trvutils::AQVString const& name, trvutils::AQVString const& value);
    void Set(char const* name, char const* value);
    // The value formatted as vasprintf does. AQVBadParameterException
    // "inFormat is NULL" or "Unable to encode passed in parameters to cups
    // option".
    void SetFormat(trvutils::AQVString const& name, char const* format, ...) __attribute__((format(printf, 3, 4)));
    // AQVNotFoundException "Value not found" when absent.
    trvutils::AQVString Get(trvutils::AQVString const& name) const;
    // Null when absent.
    char const* Get(char const* name) const;
    bool Has(trvutils::AQVString const& name) const;
    // Removes the options whose name equals `name` byte for byte; false when
    // no option of that name (in any letter case) is present.
    bool Remove(char const* name);
    // AQVNotFoundException "No suitable key found" when Remove answers false.
    void Remove(trvutils::AQVString const& name);

    void Union(ACupsOptions const& other);
    void Subtract(ACupsOptions const& other);
    // The options whose names begin with `prefix` (case-sensitive).
    ACupsOptions* MakeSubset(trvutils::AQVString const& prefix) const;
    // Same names (any case) with byte-equal values.
    bool operator==(ACupsOptions const& other) const;

    void ForEach(ICupsOptionsFunctor& functor) const;
    void ForEachNative(INativeCupsOptionsFunctor& functor) const;

    // Each option as name="value" followed by one blank; in the value, \, "
    // and ' are escaped with a backslash, so the text parses back into the
    // same options.
    trvutils::AQVString GetStringRepresentation() const;
    long GetStringLength() const;

    // The options decoded into a typed job dictionary (a new reference), or
    // null for an empty set or on any failure.
    CFMutableDictionaryRef GetJobDictionary() const;

    // In order of their names.
    std::vector<JobOption> const& GetOptions() const { return options_.GetOptions(); }

private:
    JobOptionList options_;
};

#endif
