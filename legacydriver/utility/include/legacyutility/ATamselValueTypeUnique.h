// Named values of the older library: a code name (the PPD choice keyword)
// and a name, the user name, which the comparisons by name and the look-ups
// by name read; over one value of the
// job-settings engine, which is shared between copies and never changed.
// The paper sizes, sources and types and the colour profiles are kinds of
// it; their own less-than is their description order.
#ifndef LEGACYUTILITY_ATAMSELVALUETYPEUNIQUE_H
#define LEGACYUTILITY_ATAMSELVALUETYPEUNIQUE_H

#include <legacyutility/ClassicTypes.h>

#include <jobsettings/ISettingValue.h>
#include <trvutils/ASharedObject.h>

#include <PrintCore/PMDefinitions.h>

#include <vector>

namespace classic {

using trvutils::ISettingValue;

class ATamselValueTypeUnique {
public:
    ATamselValueTypeUnique() = default;
    // Shares `value` (retained); null gives the empty value.
    explicit ATamselValueTypeUnique(ISettingValue* value);
    // A plain value of these names.
    ATamselValueTypeUnique(AQVString const& codeName, AQVString const& userName);
    ATamselValueTypeUnique(ATamselValueTypeUnique const&) = default;
    ATamselValueTypeUnique& operator=(ATamselValueTypeUnique const&) = default;
    virtual ~ATamselValueTypeUnique();

    // The description order, then the code name.
    virtual bool LessThan(ATamselValueTypeUnique const& other) const;

    AQVString GetCodeName() const { return codeName_; }
    AQVString GetUserName() const { return name_; }
    AQVString const& GetName() const { return name_; }
    long long GetOrdinal() const;
    // The engine's value, not retained; null for the empty value.
    ISettingValue* GetValue() const { return value_.Get(); }

protected:
    ATamselValueTypeUnique(ISettingValue* value, AQVString const& codeName);
    bool GetFlag(char const* key) const;
    PMRect GetRect(char const* key) const;

private:
    ASharedObjectPtr<ISettingValue> value_;
    AQVString codeName_;
    AQVString name_;
};

class APaperSizeUnique : public ATamselValueTypeUnique {
public:
    using ATamselValueTypeUnique::ATamselValueTypeUnique;
    ~APaperSizeUnique() override;
    PMRect GetPaperRect() const;
    PMRect GetPageRect() const;
    bool IsFullBleed() const;
    bool IsBanner() const;
    bool IsAutoDuplex() const;
    bool IsEdgeToEdge() const;
    bool IsCustom() const;
    // Gives this size rectangles of its own, which then stand for the
    // engine value's: how a job's custom paper size gets its dimensions.
    void SetRects(PMRect const& paperRect, PMRect const& pageRect);
    bool HasOwnRects() const { return ownRects_; }
    // A size of that code name with no engine value behind it.
    static APaperSizeUnique Named(AQVString const& codeName);

private:
    bool ownRects_ = false;
    PMRect paperRect_ = {0, 0, 0, 0};
    PMRect pageRect_ = {0, 0, 0, 0};
};
// Same names and paper rectangles; a custom size (one with rectangles of
// its own, or the model's custom size) equals every size of its names,
// whatever its dimensions.
bool operator==(APaperSizeUnique const& a, APaperSizeUnique const& b);

// The custom paper size, without dimensions: code name "custom", the name
// of the custom size in a model's paper list.
extern APaperSizeUnique const kCustomPaperSize;

class APaperSourceUnique : public ATamselValueTypeUnique {
public:
    using ATamselValueTypeUnique::ATamselValueTypeUnique;
    ~APaperSourceUnique() override;
    bool operator==(APaperSourceUnique const& other) const;
    bool SupportsCustomPaperSizes() const;
    // The code names of the media types the source takes or refuses, in
    // description order; empty when the description lists none.
    std::vector<AQVString> GetAllowedMediaTypes() const;
    std::vector<AQVString> GetDisallowedMediaTypes() const;
    // The code names of the paper sizes the source takes or refuses, in
    // description order; empty when the description lists none.
    std::vector<AQVString> GetAllowedMediaSizes() const;
    std::vector<AQVString> GetDisallowedMediaSizes() const;
    // An optional accessory, and whether the printer comes with it; the
    // printer information sets both from the source's description.
    bool GetIsInstallable() const { return installable_; }
    bool GetShipsWith() const { return shipsWith_; }
    void SetInstallation(bool installable, bool shipsWith)
    {
        installable_ = installable;
        shipsWith_ = shipsWith;
    }

private:
    bool installable_ = false;
    bool shipsWith_ = false;
};

class APaperTypeUnique : public ATamselValueTypeUnique {
public:
    using ATamselValueTypeUnique::ATamselValueTypeUnique;
    ~APaperTypeUnique() override;
    // The custom order: the code names, case-sensitive.
    bool IsLessThan(APaperTypeUnique const& other) const;
    // The medium takes black ink alone; it can be printed on both sides.
    bool GetBlackInk() const { return GetFlag("BlackInk"); }
    bool GetAutoDuplex() const { return GetFlag("AutoDuplex"); }
};
bool operator==(APaperTypeUnique const& a, APaperTypeUnique const& b);

class AColorSyncProfileUnique : public ATamselValueTypeUnique {
public:
    AColorSyncProfileUnique() = default;
    // The code name is the profile's URL text.
    explicit AColorSyncProfileUnique(ISettingValue* value);
    ~AColorSyncProfileUnique() override;
    bool operator==(AColorSyncProfileUnique const& other) const;
    // The custom order: profile identifiers, then code names.
    bool IsLessThan(AColorSyncProfileUnique const& other) const;
    long long GetProfileID() const;
    // The profile's URL text (its code name).
    AQVString GetURL() const;
};

}  // namespace classic

#endif
