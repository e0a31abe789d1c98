// Reading parsed status dictionaries in the tests.
#ifndef DEVICESTATE_TESTS_DEVICESTATETESTSUPPORT_H
#define DEVICESTATE_TESTS_DEVICESTATETESTSUPPORT_H

#include <devicestate/IDeviceStateParserFactory.h>

#include <trvutils/AArray.h>
#include <trvutils/ADictionary.h>

#include <string>
#include <vector>

namespace devicestate_test {

inline long long Int(trvutils::ADictionary const& d, char const* key)
{
    long long value = 0;
    d.GetData(trvutils::AQVString(key), &value);
    return value;
}

// For a bool, GetData returns the value it read, so its result is the answer and not a sign of
// success.
inline bool Bool(trvutils::ADictionary const& d, char const* key)
{
    bool value = false;
    return d.GetData(trvutils::AQVString(key), &value);
}

inline bool Has(trvutils::ADictionary const& d, char const* key)
{
    return d.ContainsKey(trvutils::AQVString(key));
}

// The key must hold an array of dictionaries, since each element is cast to CFDictionaryRef
// without a type test.
inline std::vector<trvutils::ADictionary> Records(trvutils::ADictionary const& d, char const* key)
{
    trvutils::AArray array;
    d.GetData(trvutils::AQVString(key), &array);
    std::vector<trvutils::ADictionary> records;
    for (unsigned long long i = 0; i < array.GetCount(); ++i)
        records.emplace_back(static_cast<CFDictionaryRef>(array.GetValue(i)));
    return records;
}

inline std::string Text(trvutils::AQVString const& s)
{
    // GetUTF8String can give null, from which a std::string must not be built.
    char const* bytes = s.GetUTF8String();
    return bytes ? bytes : "";
}

// Parses `status` with a new parser of `family`; answers the exception's
// message, or "" when the parse succeeded. `rest` gets what was left.
inline std::string ParseFamily(char const* family, char const* status, trvutils::ADictionary& result,
                               std::string* rest = nullptr)
{
    IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(trvutils::AQVString(family));
    auto parser = factory->CreateParser();
    // Released before the parse, so the parser has to work without its factory.
    factory->Release();
    trvutils::AQVString text(status);
    std::string message;
    try {
        parser->Parse(text, result);
    } catch (trvutils::AQVException const& e) {
        message = e.GetMessage();
        // Drops the code suffix so that tests compare the words alone. Without a suffix, find
        // gives npos and substr keeps the whole message.
        message = message.substr(0, message.find(" (code"));
    }
    // Filled after a failure too, when it shows how far the parser got.
    if (rest)
        *rest = Text(text);
    return message;
}

}  // namespace devicestate_test

#endif
