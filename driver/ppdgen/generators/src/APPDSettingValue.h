// The setting-value classes. The paper classes add nothing to the generic
// value; colour models and resolutions hold no job-settings value and answer
// their own names and integer attributes.
#ifndef PPDGEN_APPDSETTINGVALUE_H
#define PPDGEN_APPDSETTINGVALUE_H

#include <ppdgen/IPPDSettingValue.h>

namespace PPDGeneration {

// Null is a valid state for the held value: text getters then return an empty string, attribute
// getters return false and WriteAttributes leaves the dictionary alone.
class APPDSettingValue : public IPPDSettingValue {
public:
    // The null default lets the colour-model and resolution classes construct this base without a
    // job-settings value.
    explicit APPDSettingValue(trvutils::ISettingValue* value = nullptr);
    ~APPDSettingValue() override;
    // Copying is ruled out because a copied raw pointer would be released twice after a single
    // retain.
    APPDSettingValue(APPDSettingValue const&) = delete;
    APPDSettingValue& operator=(APPDSettingValue const&) = delete;

    AQVString GetCodeName() override;
    AQVString GetUserName() override;
    void WriteAttributes(trvutils::ADictionary* attributes) override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) override;
    bool GetBoolAttribute(AQVString const& key, bool& out) override;
    bool GetIntAttribute(AQVString const& key, std::int64_t& out) override;
    bool GetFloatAttribute(AQVString const& key, double& out) override;
    bool GetRectAttribute(AQVString const& key, PMRect& out) override;
    void SetSettingValue(trvutils::ISettingValue* value) override;

private:
    // Owns one reference whenever it is not null: taken in the constructor or SetSettingValue,
    // given back on replacement or destruction.
    trvutils::ISettingValue* value_ = nullptr;
};

class APPDPaperSizeValue : public APPDSettingValue {
    using APPDSettingValue::APPDSettingValue;
};
class APPDPaperSourceValue : public APPDSettingValue {
    using APPDSettingValue::APPDSettingValue;
};
class APPDPaperTypeValue : public APPDSettingValue {
    using APPDSettingValue::APPDSettingValue;
};

// Behaves like the generic value; the separate type only adds its own Create function.
class APPDICCProfileValue : public APPDSettingValue {
public:
    using APPDSettingValue::APPDSettingValue;
    static IPPDSettingValue* Create(trvutils::ISettingValue* value) noexcept;
};

class APPDColorModelValue : public APPDSettingValue {
public:
    APPDColorModelValue(int colorSpace, std::int64_t bitsPerColor, int colorOrder, AQVString const& codeName,
                        AQVString const& userName);
    static IPPDSettingValue* Create(int colorSpace, std::int64_t bitsPerColor, int colorOrder,
                                    AQVString const& codeName, AQVString const& userName) noexcept;

    AQVString GetCodeName() override;
    AQVString GetUserName() override;
    bool GetIntAttribute(AQVString const& key, std::int64_t& out) override;

private:
    int colorSpace_;
    std::int64_t bitsPerColor_;
    int colorOrder_;
    // Both names may start empty and be filled by their getters from the colour space and bit
    // depth, so a getter can change the object.
    AQVString codeName_;
    AQVString userName_;
};

class APPDResolutionValue : public APPDSettingValue {
public:
    // Keeps its own copy of the resolution, so the caller's structure need not outlive this
    // object.
    explicit APPDResolutionValue(PMResolution const& resolution) : resolution_(resolution) {}
    static IPPDSettingValue* Create(PMResolution const& resolution) noexcept;

    AQVString GetCodeName() override;
    AQVString GetUserName() override;
    bool GetIntAttribute(AQVString const& key, std::int64_t& out) override;

private:
    PMResolution resolution_;
};

}  // namespace PPDGeneration

#endif
