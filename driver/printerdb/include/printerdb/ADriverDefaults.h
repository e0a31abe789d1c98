// ADriverDefaults: the process-wide access to the driver defaults, with
// typed reads and writes over the current store. Without a store every read
// answers false with an empty (or zero) value and every write answers false.
// The job's main thread and the status reporter's thread both use it; each
// call is serialised.
#ifndef PRINTERDB_ADRIVERDEFAULTS_H
#define PRINTERDB_ADRIVERDEFAULTS_H

#include <printerdb/IDriverDefaultsImpl.h>

#include <trvutils/AQVString.h>

#include <mutex>
#include <string>

class ADriverDefaults {
public:
    // The instance, made on first use. At process exit its store is
    // released (and so committed).
    static ADriverDefaults& Instance();

    // Puts the store (the caller's reference is taken over; null for none)
    // in place of the current one, which is released afterwards. Whether a
    // store is now held.
    bool Adopt(IDriverDefaultsImpl* store);
    bool Commit();
    bool GetString(trvutils::AQVString const& key, trvutils::AQVString& value);
    bool SetString(trvutils::AQVString const& key, trvutils::AQVString const& value);
    // The text read with strtod; `value` is always written (0 when nothing
    // converts) and the answer is whether at least one character converted.
    bool GetFloat(trvutils::AQVString const& key, double& value);
    // Stores the value formatted "%f".
    bool SetFloat(trvutils::AQVString const& key, double value);
    // As GetFloat, with strtol in base 0 (decimal, "0x" hexadecimal,
    // leading "0" octal).
    bool GetInteger(trvutils::AQVString const& key, long& value);
    // Stores the value formatted "%d".
    bool SetInteger(trvutils::AQVString const& key, int value);
    // "True" and "False" in any case; any other text answers false, and
    // `value` is left as it was when nothing is read.
    bool GetBoolean(trvutils::AQVString const& key, bool& value);
    // Stores "True" or "False".
    bool SetBoolean(trvutils::AQVString const& key, bool value);

    ~ADriverDefaults();
    ADriverDefaults(ADriverDefaults const&) = delete;
    ADriverDefaults& operator=(ADriverDefaults const&) = delete;

private:
    ADriverDefaults() = default;
    // The text converted by `convert` (strtod's form); `value` is 0 and the
    // answer false when no character converts.
    template <class T, class Convert>
    bool ReadNumber(trvutils::AQVString const& key, T& value, Convert convert)
    {
        trvutils::AQVString text;
        GetString(key, text);
        char const* const begin = text.GetCString();
        std::string const copy(begin != nullptr ? begin : "");
        char* end = nullptr;
        value = convert(copy.c_str(), &end);
        if (end == copy.c_str()) {
            value = 0;
            return false;
        }
        return true;
    }

    std::recursive_mutex mutex_;
    IDriverDefaultsImpl* store_ = nullptr;
};

#endif
