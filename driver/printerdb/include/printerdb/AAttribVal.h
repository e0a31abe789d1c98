// A typed value of the printer-description database: none, float, integer,
// string, boolean, array, pick or data.
#ifndef PRINTERDB_AATTRIBVAL_H
#define PRINTERDB_AATTRIBVAL_H

#include <trvutils/ABuffer.h>
#include <trvutils/AQVString.h>

#include <jobsettings/ValuePick.h>

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdint>
#include <vector>

class AAttribVal;
// The possible values of a pick and the picked one.
using AAttribValPick = trvutils::ValuePick<AAttribVal>;

class AAttribVal {
public:
    enum Type {
        kTypeNone = 0,
        kTypeFloat = 1,
        kTypeInteger = 2,
        kTypeString = 3,
        kTypeBoolean = 4,
        kTypeArray = 5,
        kTypePick = 6,
        kTypeData = 7,
        kTypeMatrix = 8,  // marks a matrix node; no value has it
    };

    AAttribVal();
    explicit AAttribVal(double value);
    explicit AAttribVal(int value) : AAttribVal(static_cast<long long>(value)) {}
    explicit AAttribVal(long value) : AAttribVal(static_cast<long long>(value)) {}
    explicit AAttribVal(long long value);
    AAttribVal(trvutils::AQVString const& value);
    AAttribVal(char const* value) : AAttribVal(trvutils::AQVString(value)) {}
    explicit AAttribVal(bool value);
    AAttribVal(trvutils::ABuffer const& value);
    AAttribVal(std::vector<AAttribVal> const& values);
    AAttribVal(AAttribValPick const& pick);
    // From a Core Foundation string, number, boolean, array (a pick form or
    // a list) or data object.
    explicit AAttribVal(CFTypeRef object);

    AAttribVal(AAttribVal const& other);
    AAttribVal& operator=(AAttribVal const& other);
    ~AAttribVal();

    int GetType() const { return type_; }
    double GetFloat() const;
    std::int64_t GetInteger() const;
    trvutils::AQVString GetString() const;
    bool GetBoolean() const;
    trvutils::ABuffer const& GetData() const;
    // The payloads of the list types (empty / null for other types).
    std::vector<AAttribVal> const& GetArrayElements() const { return array_; }
    AAttribValPick const* GetPickValue() const { return pick_; }

private:
    int type_ = kTypeNone;
    trvutils::AQVString string_;
    double float_ = 0.0;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    std::vector<AAttribVal> array_;
    AAttribValPick* pick_ = nullptr;  // owned, set for picks
    trvutils::ABuffer data_;
};

bool operator==(AAttribVal const& a, AAttribVal const& b);
inline bool operator!=(AAttribVal const& a, AAttribVal const& b)
{
    return !(a == b);
}
// Values of different types are unordered (false both ways).
bool operator<(AAttribVal const& a, AAttribVal const& b);

// The Core Foundation form of a value (null for none).
TRVCFOwner<CFTypeRef> ToCFType(AAttribVal const& value);
// Fills a pick from its form ("ValuePick", picked value, possible values).
void FromCFType(CFTypeRef object, AAttribValPick& pick);
// Appends the values of a Core Foundation array.
void FromCFType(CFTypeRef object, std::vector<AAttribVal>& values);

#endif
