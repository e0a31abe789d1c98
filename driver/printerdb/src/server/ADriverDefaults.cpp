/*
 * Gives the process one shared front to a replaceable key-value store in which numbers and
 * booleans are kept as text. Typed setters format their value and pass through SetString. Until
 * Adopt supplies a store, string reads, writes and Commit return false. They hold the mutex during
 * the store call, so Adopt cannot swap the store out in the middle of one.
 */
#include <printerdb/ADriverDefaults.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <string>

using trvutils::AQVString;

ADriverDefaults& ADriverDefaults::Instance()
{
    static ADriverDefaults instance;
    return instance;
}

ADriverDefaults::~ADriverDefaults()
{
    Adopt(nullptr);
}

// Takes over `store` and releases the previous one; null just detaches. The result tells whether a
// store is now present.
bool ADriverDefaults::Adopt(IDriverDefaultsImpl* store)
{
    IDriverDefaultsImpl* old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> const lock(mutex_);
        old = store_;
        store_ = store;
    }
    // Done after unlocking, so other threads do not wait for the old store's cleanup.
    if (old != nullptr)
        old->Release();
    return store != nullptr;
}

bool ADriverDefaults::Commit()
{
    std::lock_guard<std::recursive_mutex> const lock(mutex_);
    return store_ != nullptr && store_->Commit();
}

bool ADriverDefaults::GetString(AQVString const& key, AQVString& value)
{
    std::lock_guard<std::recursive_mutex> const lock(mutex_);
    if (store_ != nullptr && store_->GetValue(key, value))
        return true;
    // A failed read leaves an empty string, not the caller's earlier content.
    value = AQVString();
    return false;
}

bool ADriverDefaults::SetString(AQVString const& key, AQVString const& value)
{
    std::lock_guard<std::recursive_mutex> const lock(mutex_);
    return store_ != nullptr && store_->SetValue(key, value);
}

bool ADriverDefaults::GetFloat(AQVString const& key, double& value)
{
    return ReadNumber(key, value, [](char const* text, char** end) { return std::strtod(text, end); });
}

bool ADriverDefaults::SetFloat(AQVString const& key, double value)
{
    // "%f" of the largest double is 317 bytes long (sign, 309 digits, point
    // and six decimals): never cut.
    char text[320];
    // Six decimals are kept: 0.1234567 is stored as 0.123457.
    std::snprintf(text, sizeof text, "%f", value);
    return SetString(key, AQVString(text));
}

bool ADriverDefaults::GetInteger(AQVString const& key, long& value)
{
    // Base 0 lets the prefix decide: "0x10" reads as 16 and "010" as 8.
    return ReadNumber(key, value, [](char const* text, char** end) { return std::strtol(text, end, 0); });
}

bool ADriverDefaults::SetInteger(AQVString const& key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetString(key, AQVString(text));
}

// Ignores case. A missing key leaves `value` untouched, while other text such as "1" sets it to
// false; both return false.
bool ADriverDefaults::GetBoolean(AQVString const& key, bool& value)
{
    AQVString text;
    if (!GetString(key, text))
        return false;
    char const* const bytes = text.GetCString();
    if (bytes != nullptr && ::strcasecmp(bytes, "True") == 0) {
        value = true;
        return true;
    }
    if (bytes != nullptr && ::strcasecmp(bytes, "False") == 0) {
        value = false;
        return true;
    }
    value = false;
    return false;
}

bool ADriverDefaults::SetBoolean(AQVString const& key, bool value)
{
    return SetString(key, AQVString(value ? "True" : "False"));
}
