// One rule of a smart group: a device property, a comparison and either a
// text to compare with or a connection type to test. Rules are plain values;
// their stored form is a dictionary (KLDSmartGroupRecords.h).
#ifndef TRV_KLDCOMMONLIB_KLDSMARTGROUPRULE_H
#define TRV_KLDCOMMONLIB_KLDSMARTGROUPRULE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

class KLD_EXPORT KLDSmartGroupRule {
public:
    // Properties.
    static constexpr std::int32_t kModel = 0;
    static constexpr std::int32_t kName = 1;
    static constexpr std::int32_t kAddress = 2;
    static constexpr std::int32_t kConnectionType = 3;
    // Criteria.
    static constexpr std::int32_t kContains = 0;
    static constexpr std::int32_t kDoesntContain = 1;
    static constexpr std::int32_t kIs = 2;
    static constexpr std::int32_t kIsNot = 3;
    static constexpr std::int32_t kStartsWith = 4;
    static constexpr std::int32_t kEndsWith = 5;
    // Value types: a text rule, or the connection type tested.
    static constexpr std::int32_t kText = -1;
    static constexpr std::int32_t kUSB = 0;
    static constexpr std::int32_t kIP = 1;
    static constexpr std::int32_t kBonjour = 2;
    static constexpr std::int32_t kBluetooth = 3;

    // Model Contains "" (a text rule).
    KLDSmartGroupRule() = default;
    // A connection rule; its value is empty.
    static KLDSmartGroupRule withValueType(std::int32_t property, std::int32_t criterion, std::int32_t valueType);
    // A text rule.
    static KLDSmartGroupRule withValue(std::int32_t property, std::int32_t criterion, std::string value);

    std::int32_t property() const { return property_; }
    void setProperty(std::int32_t property) { property_ = property; }
    std::int32_t criterion() const { return criterion_; }
    void setCriterion(std::int32_t criterion) { criterion_ = criterion; }
    std::int32_t valueType() const { return valueType_; }
    void setValueType(std::int32_t valueType) { valueType_ = valueType; }
    const std::string& value() const { return value_; }
    void setValue(std::string value) { value_ = std::move(value); }

    // A connection rule always; a text rule when its value is more than
    // spaces and tabs.
    bool canBeApplied() const;

    bool operator==(const KLDSmartGroupRule& other) const
    {
        return property_ == other.property_ && criterion_ == other.criterion_ && valueType_ == other.valueType_ &&
            value_ == other.value_;
    }

    // What the editor offers, in menu order: the title key (looked up in
    // the application's string table) and the code.
    struct Choice {
        const char* titleKey;
        std::int32_t code;
    };
    static std::vector<Choice> properties();
    // Is and IsNot for the connection type; all six for the others.
    static std::vector<Choice> criteriaForProperty(std::int32_t property);
    // The four connection types for the connection type; none for others.
    static std::vector<Choice> valueTypesForProperty(std::int32_t property);

private:
    std::int32_t property_ = kModel;
    std::int32_t criterion_ = kContains;
    std::int32_t valueType_ = kText;
    std::string value_;
};

}  // namespace kld

#endif
