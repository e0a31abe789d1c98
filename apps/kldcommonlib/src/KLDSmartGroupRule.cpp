/*
 * Builds smart group rules and lists the choices that can make one up. A rule carries either a
 * text or a value type, depending on which factory made it, and the lists follow the same split:
 * the connection type is chosen from fixed value types, other properties are compared with text.
 * Each choice pairs a string key with its number.
 */
#include "KLDCommonLib/KLDSmartGroupRule.h"

namespace kld {

// value_ stays as the rule was constructed. The numbers are not checked here, so unknown ones from
// a record are kept as they are.
KLDSmartGroupRule KLDSmartGroupRule::withValueType(std::int32_t property, std::int32_t criterion,
                                                   std::int32_t valueType)
{
    KLDSmartGroupRule rule;
    rule.property_ = property;
    rule.criterion_ = criterion;
    rule.valueType_ = valueType;
    return rule;
}

KLDSmartGroupRule KLDSmartGroupRule::withValue(std::int32_t property, std::int32_t criterion, std::string value)
{
    KLDSmartGroupRule rule;
    rule.property_ = property;
    rule.criterion_ = criterion;
    rule.value_ = std::move(value);
    return rule;
}

// A text rule needs something besides spaces and tabs: " \t" cannot be applied, " a" can. A rule
// with a value type needs no text.
bool KLDSmartGroupRule::canBeApplied() const
{
    if (valueType_ != kText)
        return true;
    return value_.find_first_not_of(" \t") != std::string::npos;
}

std::vector<KLDSmartGroupRule::Choice> KLDSmartGroupRule::properties()
{
    return {{"kSmartGroupRulePropertyModel", kModel},
            {"kSmartGroupRulePropertyName", kName},
            {"kSmartGroupRulePropertyAddress", kAddress},
            {"kSmartGroupRulePropertyConnectionType", kConnectionType}};
}

std::vector<KLDSmartGroupRule::Choice> KLDSmartGroupRule::criteriaForProperty(std::int32_t property)
{
    if (property == kConnectionType)
        return {{"kSmartGroupRuleCriterionIs", kIs}, {"kSmartGroupRuleCriterionIsNot", kIsNot}};
    // Any property number other than kConnectionType gets this list, unknown ones included.
    return {{"kSmartGroupRuleCriterionContains", kContains},
            {"kSmartGroupRuleCriterionDoesntContain", kDoesntContain},
            {"kSmartGroupRuleCriterionIs", kIs},
            {"kSmartGroupRuleCriterionIsNot", kIsNot},
            {"kSmartGroupRuleCriterionStartsWith", kStartsWith},
            {"kSmartGroupRuleCriterionEndsWith", kEndsWith}};
}

std::vector<KLDSmartGroupRule::Choice> KLDSmartGroupRule::valueTypesForProperty(std::int32_t property)
{
    // An empty list means that the property takes a text.
    if (property != kConnectionType)
        return {};
    return {{"kSmartGroupRuleValueTypeUSB", kUSB},
            {"kSmartGroupRuleValueTypeIP", kIP},
            {"kSmartGroupRuleValueTypeBonjour", kBonjour},
            {"kSmartGroupRuleValueTypeBluetooth", kBluetooth}};
}

}  // namespace kld
