#include <printerdb/ADriverDefaults.h>

#include <cstdio>
#include <cstdlib>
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

bool ADriverDefaults::Adopt(IDriverDefaultsImpl* store)
{
    IDriverDefaultsImpl* old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> const lock(mutex_);
        old = store_;
        store_ = store;
    }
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
    AQVString text;
    GetString(key, text);
    char const* const begin = text.GetCString();
    std::string const copy(begin != nullptr ? begin : "");
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) {
        value = 0;
        return false;
    }
    return true;
}

bool ADriverDefaults::SetFloat(AQVString const& key, double value)
{
    // "%f" of a large value runs to hundreds of digits: sized, never cut.
    int const length = std::snprintf(nullptr, 0, "%f", value);
    if (length < 0)
        return false;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", value);
    text.resize(static_cast<std::size_t>(length));
    return SetString(key, AQVString(text.c_str()));
}
