// Job settings built in code for the container tests: settings of any value
// class whose values are given as attribute dictionaries, and a container
// over a CF dictionary with a duplex mode the test chooses.
#ifndef PRINTERDB_TESTS_CONTAINERS_CONTAINERMODEL_H
#define PRINTERDB_TESTS_CONTAINERS_CONTAINERMODEL_H

#include <printerdb/ASettingsContainerBase.h>

#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <testsupport/QVText.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace containers_test {

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

// Built with false as the second argument it takes over the caller's reference, and its destructor
// releases it.
template <class T>
using Ptr = ASharedObjectPtr<T>;

using testsupport::Text;

// Code name of a value the caller owns one reference to; "" for null.
inline std::string Take(trv::ISettingValue* value)
{
    // Takes the reference over even when the test only wants the name. It is released after the
    // name has been copied into the returned string, so the value must not be used after this
    // call.
    Ptr<trv::ISettingValue> owner(value, false);
    return value != nullptr ? Text(value->GetCodeName()) : "";
}

// Attributes shared by the value classes. The user name repeats the code name, since the tests
// compare code names only.
inline trv::ADictionary Attributes(std::string const& codeName)
{
    trv::ADictionary attributes;
    attributes.SetData(trv::AQVString("CodeName"), trv::AQVString(codeName.c_str()));
    attributes.SetData(trv::AQVString("UserName"), trv::AQVString(codeName.c_str()));
    return attributes;
}

// The caller owns the reference returned. Code name and text are the same string, so a value is
// found whichever of the two a lookup compares.
inline trv::ISettingValue* StringValue(std::string const& codeName)
{
    trv::ADictionary attributes = Attributes(codeName);
    attributes.SetData(trv::AQVString("StrValue"), trv::AQVString(codeName.c_str()));
    return trv::SettingValueFactory::CreateWithAttributes(trv::AQVString("AStringValue"), attributes);
}

// The caller owns the reference returned. The tests expect the code names "true" and "false" from
// these values.
inline trv::ISettingValue* BoolValue(bool value)
{
    return trv::SettingValueFactory::CreateBoolean(value);
}

inline trv::ISettingValue* IntegerValue(long long value)
{
    return trv::SettingValueFactory::CreateInteger(value);
}

// Owns a job and the values given to its settings. Settings are handed out as plain pointers that
// the tests do not release, so a Model has to live as long as they are used.
class Model {
public:
    Model() : job_(trv::IJobSettings::Create(), false) {}

    trv::IJobSettings* Job() const { return job_.Get(); }

    // A setting of that class whose values are the given ones (references
    // taken over); the first is the default and current value.
    trv::ISetting* Add(std::string const& code, char const* valueClass, std::vector<trv::ISettingValue*> values)
    {
        trv::ISetting* setting = trv::ISetting::Create();
        Ptr<trv::ISettingConstructor> constructor(setting->GetConstructor(), false);
        constructor->SetCodeName(trv::AQVString(code.c_str()));
        constructor->SetUserName(trv::AQVString(code.c_str()));
        constructor->SetValueClassName(trv::AQVString(valueClass));
        Ptr<trv::IGraphConstructor> graph(job_->GetGraphConstructor(), false);
        // The setting joins the job only after its names and value class are set; S finds it again
        // by that code name.
        graph->AddSetting(setting);
        trv::ValuePick<trv::ISettingValue*> pick;
        for (trv::ISettingValue* value : values) {
            // Takes over the caller's reference and keeps the value alive as long as the model,
            // while the pick below holds only plain pointers.
            owned_.emplace_back(value, false);
            pick.values.push_back(value);
        }
        // A setting may be added with no values, as the test for sides imaged does. It then gets
        // no list, no default and no current value, and front() is not called on an empty vector.
        if (!values.empty()) {
            pick.pick = values.front();
            constructor->SetDefaultValidValues(pick);
            setting->SetValue(values.front(), false, false);
        }
        return setting;
    }

    // The order of the names matters, since the first becomes the default and current value.
    trv::ISetting* Strings(std::string const& code, std::vector<std::string> const& names)
    {
        std::vector<trv::ISettingValue*> values;
        for (auto const& name : names) {
            values.push_back(StringValue(name));
        }
        return Add(code, "AStringValue", values);
    }

    // False comes first and so is the default.
    trv::ISetting* Boolean(std::string const& code)
    {
        return Add(code, "ABooleanValue", {BoolValue(false), BoolValue(true)});
    }

    trv::ISetting* S(std::string const& code) { return job_->SettingFromCodeName(trv::AQVString(code.c_str())); }

private:
    Ptr<trv::IJobSettings> job_;
    std::vector<Ptr<trv::ISettingValue>> owned_;
};

// A CF dictionary of options built from text and number items.
class Options {
public:
    Options()
        : dictionary_(
              CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks))
    {
    }
    // Copying is ruled out because each destructor releases the dictionary, and two copies would
    // release the same one twice.
    Options(Options const&) = delete;
    Options& operator=(Options const&) = delete;
    ~Options() { CFRelease(dictionary_); }

    // Replaces an item already under the key and returns the object, so that calls can be chained.
    Options& Text(char const* key, char const* value)
    {
        trv::AQVString k(key);
        trv::AQVString v(value);
        // The dictionary's CF type callbacks retain key and value, so the local strings may go out
        // of scope.
        CFDictionarySetValue(dictionary_, k.GetCFString(), v.GetCFString());
        return *this;
    }
    Options& Number(char const* key, int value)
    {
        trv::AQVString k(key);
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
        CFDictionarySetValue(dictionary_, k.GetCFString(), number);
        // The dictionary holds its own reference, so the one from CFNumberCreate is given back.
        CFRelease(number);
        return *this;
    }
    bool Has(char const* key) const
    {
        trv::AQVString k(key);
        return CFDictionaryGetValue(dictionary_, k.GetCFString()) != nullptr;
    }
    std::string TextOf(char const* key) const
    {
        trv::AQVString k(key);
        CFTypeRef item = CFDictionaryGetValue(dictionary_, k.GetCFString());
        // An item that is not a text gives the same answer as an absent one; Has tells the two
        // apart.
        if (item == nullptr || CFGetTypeID(item) != CFStringGetTypeID()) {
            return "(none)";
        }
        // Qualified because the member function Text hides the free one in here.
        return containers_test::Text(trv::AQVString(static_cast<CFStringRef>(item)));
    }
    // Borrowed. Containers work on this same dictionary, so items changed later are seen by a
    // container that is already open.
    CFMutableDictionaryRef Get() const { return dictionary_; }

private:
    CFMutableDictionaryRef dictionary_;
};

// The system version for one test, put back afterwards.
class SystemVersionScope {
public:
    explicit SystemVersionScope(char const* version)
    {
        // The old value is copied before the version is set, as the pointer getenv returns may not
        // survive a change of the environment.
        char const* old = std::getenv("QV_CURRENT_SYSTEM_VERSION");
        if (old != nullptr) {
            saved_ = old;
        }
        trv::SetSystemVersion(trv::AQVString(version));
    }
    ~SystemVersionScope()
    {
        // Without an earlier value, and an empty one counts as none, the version goes back to
        // 10.6.8. The variable is removed last, so it is unset afterwards whatever
        // SetSystemVersion did to it.
        if (saved_.empty()) {
            trv::SetSystemVersion(trv::AQVString("10.6.8"));
            unsetenv("QV_CURRENT_SYSTEM_VERSION");
        } else {
            trv::SetSystemVersion(trv::AQVString(saved_.c_str()));
        }
    }

private:
    std::string saved_;
};

}  // namespace containers_test

#endif
