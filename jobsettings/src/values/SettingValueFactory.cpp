/*
 * Builds setting values from a class name plus a source of content: attributes, a decoder, a CF
 * dictionary, a text or a plain C++ value. The name is looked up in one shared registry of creator
 * functions, the new object starts out empty, and its ASettingValue part is then filled from the
 * source. While it is being filled a NewValue guard owns it, so an exception on the way still
 * releases it. The typed helpers at the end pack their arguments into a dictionary, go through
 * CreateWithAttributes and turn exceptions into null. A non-null result belongs to the caller.
 */
#include <jobsettings/SettingValueFactory.h>

#include "storage/ADictionaryValueDecoder.h"
#include "values/ABooleanValue.h"
#include "values/AIntegerValue.h"
#include "values/APaperType.h"
#include "values/AResolutionValue.h"
#include "values/AStringValue.h"
#include <jobsettings/AColorSyncProfile.h>
#include <jobsettings/AOrdinalValue.h>
#include <jobsettings/APaperSize.h>
#include <jobsettings/APaperSource.h>
#include <jobsettings/ASettingValue.h>
#include <jobsettings/ISetting.h>
#include <trvutils/ACreatorRegistry.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <string_view>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

using Registry = ACreatorRegistry<SettingValueFactory::Creator>;

// A new value of class T with count 1; null when memory is short or the
// constructor throws.
template <class T>
ISettingValue* CreateValue()
{
    return ASharedObject<T>::Create();
}

// The value classes of this library, under the names their stored forms give.
struct BuiltInClass {
    char const* name;
    SettingValueFactory::Creator create;
};

// The names are matched as text, so a changed spelling here cuts off stored forms and the
// Get...ClassName functions that use the old one. The "ASettingValue" entry is also the fallback
// of CreateByName and has to stay.
BuiltInClass const kBuiltInClasses[] = {
    {"ASettingValue", &CreateValue<ASettingValue>},         {"ABooleanValue", &CreateValue<ABooleanValue>},
    {"AIntegerValue", &CreateValue<AIntegerValue>},         {"AStringValue", &CreateValue<AStringValue>},
    {"AResolutionValue", &CreateValue<AResolutionValue>},   {"AOrdinalValue", &CreateValue<AOrdinalValue>},
    {"AColorSyncProfile", &CreateValue<AColorSyncProfile>}, {"APaperSize", &CreateValue<APaperSize>},
    {"APaperSource", &CreateValue<APaperSource>},           {"APaperType", &CreateValue<APaperType>},
};

// The registry, holding the built-in classes before anyone asks it.
Registry& GetRegistry()
{
    // Built on the first call, so a static initialiser in another source file can register its
    // class whatever the initialisation order. The table holds only literals and function
    // addresses and is therefore ready even that early.
    static Registry registry = [] {
        Registry builtIn;
        for (BuiltInClass const& type : kBuiltInClasses) {
            builtIn.Register(type.name, type.create);
        }
        return builtIn;
    }();
    return registry;
}

// Releases a new value unless ownership is handed on.
class NewValue {
public:
    // Takes over the caller's reference; null is accepted and makes the guard do nothing.
    explicit NewValue(ISettingValue* value) : value_(value) {}
    ~NewValue()
    {
        if (value_ != nullptr) {
            value_->Release();
        }
    }
    // A copied guard would release the same reference a second time.
    NewValue(NewValue const&) = delete;
    NewValue& operator=(NewValue const&) = delete;

    // Null both for a null value and for a registered class that does not derive from
    // ASettingValue, so callers test this one result before they initialise.
    ASettingValue* Base() const { return dynamic_cast<ASettingValue*>(value_); }
    ISettingValue* Get() const { return value_; }
    ISettingValue* Take()
    {
        ISettingValue* value = value_;
        // Clearing the member keeps the destructor from releasing what the caller now owns.
        value_ = nullptr;
        return value;
    }
    // The value when its code name is set; otherwise null (and it is released).
    ISettingValue* TakeIfNamed() { return value_ != nullptr && !value_->GetCodeName().IsEmpty() ? Take() : nullptr; }

private:
    ISettingValue* value_;
};

// An unknown class name does not give null: it falls back to a plain ASettingValue. Null comes
// back only when the chosen creator returns null or the fallback itself is not found.
ISettingValue* CreateByName(AQVString const& className)
{
    Registry const& registry = GetRegistry();
    // Class names are short: converted on the stack, not into the string's cache.
    unsigned int const encoding = AQVString::GetDefaultEncoding();
    // Room for 127 bytes and the terminator. A longer name makes CFStringGetCString fail and takes
    // the route through GetCString instead.
    char buffer[128];
    // Null here is no error, it only says that the string has no directly usable buffer in this
    // encoding. A pointer that does come back belongs to the string, so it is used only while
    // className is alive.
    char const* name = CFStringGetCStringPtr(className.GetCFString(), encoding);
    if (name == nullptr) {
        name = CFStringGetCString(className.GetCFString(), buffer, sizeof buffer, encoding)
            ? buffer
            : className.GetCString(encoding);
    }
    // A string_view must not be made from a null pointer, so a name that could not be converted is
    // looked up as empty text.
    SettingValueFactory::Creator creator = registry.Find(std::string_view(name != nullptr ? name : ""));
    if (creator == nullptr) {
        creator = registry.Find("ASettingValue");
    }
    return creator != nullptr ? creator() : nullptr;
}

// Runs `make` and turns whatever it throws into null. As the function is noexcept, the catch-all
// has to stay: an exception that got past it would end the program.
template <class Make>
ISettingValue* NullOnException(Make make) noexcept
{
    try {
        return make();
    } catch (...) {
        return nullptr;
    }
}

// A value of the class made from the one attribute `key`; null when that
// fails or throws.
template <class T>
ISettingValue* CreateFromAttribute(AQVString const& className, char const* key, T const& value)
{
    // T decides how SetData stores the attribute. CreateInteger(5), for example, passes a
    // dictionary with the single entry IntValue = 5 as a long long.
    return NullOnException([&] {
        ADictionary attributes;
        attributes.SetData(AQVString(key), value);
        return SettingValueFactory::CreateWithAttributes(className, attributes);
    });
}

}  // namespace

// The built-in classes are already in the registry when the first outside name arrives, because
// GetRegistry fills it before returning it.
bool SettingValueFactory::RegisterClass(std::string const& name, Creator creator)
{
    return GetRegistry().Register(name, creator);
}

bool SettingValueFactory::IsClassRegistered(std::string const& name)
{
    return GetRegistry().IsRegistered(name);
}

void SettingValueFactory::GetRegisteredClassNames(std::vector<std::string>& names)
{
    // Replaces the contents of `names`; nothing is appended.
    names = GetRegistry().GetNames();
}

// Enabled states share the class of plain integers and differ only in their attributes. This name
// and those below must equal entries of kBuiltInClasses, since a mismatch would quietly produce an
// ASettingValue.
AQVString SettingValueFactory::GetEnabledStateClassName()
{
    return AQVString("AIntegerValue");
}
AQVString SettingValueFactory::GetColorSyncProfileClassName()
{
    return AQVString("AColorSyncProfile");
}
AQVString SettingValueFactory::GetPaperSourceClassName()
{
    return AQVString("APaperSource");
}
AQVString SettingValueFactory::GetPaperTypeClassName()
{
    return AQVString("APaperType");
}
AQVString SettingValueFactory::GetPaperSizeClassName()
{
    return AQVString("APaperSize");
}
AQVString SettingValueFactory::GetResolutionClassName()
{
    return AQVString("AResolutionValue");
}
AQVString SettingValueFactory::GetStringClassName()
{
    return AQVString("AStringValue");
}
AQVString SettingValueFactory::GetBooleanClassName()
{
    return AQVString("ABooleanValue");
}
AQVString SettingValueFactory::GetIntegerClassName()
{
    return AQVString("AIntegerValue");
}

ISettingValue* SettingValueFactory::Create(AQVString const& className)
{
    return CreateByName(className);
}

// Returns the value even when its code name is still empty, unlike the decoder and text routes.
// Exceptions from the initialisation reach the caller after the guard has released the value.
ISettingValue* SettingValueFactory::CreateWithAttributes(AQVString const& className, ADictionary const& attributes)
{
    NewValue value(CreateByName(className));
    if (ASettingValue* base = value.Base()) {
        base->InitWithAttributes(attributes);
    }
    return value.Take();
}

// A decoded value counts as read only if it ends up with a code name; a nameless one is released
// and null is returned.
ISettingValue* SettingValueFactory::CreateFromDecoder(AQVString const& className, ISettingValueDecoder const* decoder)
{
    NewValue value(CreateByName(className));
    if (ASettingValue* base = value.Base()) {
        base->InitFromDecoder(decoder);
    }
    return value.TakeIfNamed();
}

ISettingValue* SettingValueFactory::CreateFromCFRepresentation(AQVString const& className, void const* cf)
{
    // The null test comes first because CFGetTypeID needs a real object.
    if (cf == nullptr || CFGetTypeID(cf) != CFDictionaryGetTypeID()) {
        return nullptr;
    }
    // The decoder only reads items out of the dictionary, so it reads the
    // caller's dictionary itself rather than a copy of it.
    ADictionary const dictionary(static_cast<CFMutableDictionaryRef>(const_cast<void*>(cf)));
    // The decoder is given the address of the local dictionary, so both have to live until
    // CreateFromDecoder returns.
    ADictionaryValueDecoder const decoder(&dictionary);
    return CreateFromDecoder(className, &decoder);
}

// The setting chooses the class through its value class name, and it also takes part in reading
// the text. A text that leaves the code name empty gives null.
ISettingValue* SettingValueFactory::CreateFromStringRepresentation(AQVString const& text, ISetting const* setting,
                                                                   bool allowCustom)
{
    if (setting == nullptr) {
        return nullptr;
    }
    NewValue value(CreateByName(setting->GetValueClassName()));
    ASettingValue* base = value.Base();
    // Without an ASettingValue part the text could not be read at all, so this gives null, whereas
    // CreateWithAttributes returns such a value as created.
    if (base == nullptr) {
        return nullptr;
    }
    base->InitFromStringRepresentation(text, setting, allowCustom);
    return value.TakeIfNamed();
}

// The state is stored twice, as text in the code name and as the enumerator's number in IntValue.
ISettingValue* SettingValueFactory::CreateEnabledStateValue(EnabledState state)
{
    return NullOnException([state] {
        ADictionary attributes;
        attributes.SetData(AQVString("CodeName"), AQVString(GetEnabledStateText(state)));
        attributes.SetData(AQVString("UserName"), AQVString());
        attributes.SetData(AQVString("IntValue"), static_cast<int>(state));
        return CreateWithAttributes(GetEnabledStateClassName(), attributes);
    });
}

// The class name is made inside the lambda, so an exception from making that string also ends as
// null. The three functions below work the same way.
ISettingValue* SettingValueFactory::CreateColorSyncProfileWithAttributes(ADictionary const& attributes)
{
    return NullOnException([&] { return CreateWithAttributes(GetColorSyncProfileClassName(), attributes); });
}

ISettingValue* SettingValueFactory::CreatePaperSourceWithAttributes(ADictionary const& attributes)
{
    return NullOnException([&] { return CreateWithAttributes(GetPaperSourceClassName(), attributes); });
}

ISettingValue* SettingValueFactory::CreatePaperTypeWithAttributes(ADictionary const& attributes)
{
    return NullOnException([&] { return CreateWithAttributes(GetPaperTypeClassName(), attributes); });
}

ISettingValue* SettingValueFactory::CreatePaperSizeWithAttributes(ADictionary const& attributes)
{
    return NullOnException([&] { return CreateWithAttributes(GetPaperSizeClassName(), attributes); });
}

// Horizontal and vertical parts stay separate: 600 by 300 is stored as ResolutionValueH = 600 and
// ResolutionValueV = 300.
ISettingValue* SettingValueFactory::CreateResolution(PMResolution const& resolution)
{
    return NullOnException([&] {
        ADictionary attributes;
        attributes.SetData(AQVString("ResolutionValueH"), resolution.hRes);
        attributes.SetData(AQVString("ResolutionValueV"), resolution.vRes);
        return CreateWithAttributes(GetResolutionClassName(), attributes);
    });
}

ISettingValue* SettingValueFactory::CreateString(AQVString const& text)
{
    return CreateFromAttribute(GetStringClassName(), "StrValue", text);
}

ISettingValue* SettingValueFactory::CreateBoolean(bool value)
{
    return CreateFromAttribute(GetBooleanClassName(), "BoolValue", value);
}

ISettingValue* SettingValueFactory::CreateInteger(long long value)
{
    return CreateFromAttribute(GetIntegerClassName(), "IntValue", value);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
