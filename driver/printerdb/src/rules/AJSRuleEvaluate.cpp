// Evaluation of a rule's tree for one value of its setting.
#include <printerdb/AJSRule.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/ParseException.h>

#include "JSRuleText.h"

#include <trvutils/AQVException.h>

#include <jobsettings/ISetting.h>

#include <algorithm>
#include <limits>

using jsrule::ToQV;
using jsrule::ToStd;

namespace {

// Packs a result as an operand token, so that it can serve as the operand of an enclosing operator
// and still carry a text range for error messages.
JSParseToken BooleanToken(bool value, std::size_t start, std::size_t end)
{
    JSParseToken token;
    token.fKind = JSParseToken::kOperand;
    token.fOperandKind = value ? JSParseToken::kTrue : JSParseToken::kFalse;
    token.fStart = start;
    token.fEnd = end;
    return token;
}

// The first and last character offsets of everything a node covers.
std::size_t SpanStart(JSParseTree const& node)
{
    // The operator of a node such as "a or b" stands between its operands, so its own start is not
    // the start of the expression. The recursion takes the smallest offset in the whole subtree.
    std::size_t start = node.fItem.fStart;
    for (JSParseTree const& child : node.fChildren)
        start = std::min(start, SpanStart(child));
    return start;
}

std::size_t SpanEnd(JSParseTree const& node)
{
    std::size_t end = node.fItem.fEnd;
    for (JSParseTree const& child : node.fChildren)
        end = std::max(end, SpanEnd(child));
    return end;
}

// A boolean result spans from its first operand (for not: from the
// operator) to its last operand, whether or not they were evaluated.
JSParseToken Result(bool value, JSParseTree const& node)
{
    // front() and back() need at least one child. That holds because EvaluateSubTree returns
    // childless nodes before it gets to any operator.
    std::size_t start = node.fItem.fKind == JSParseToken::kNot ? node.fItem.fStart : SpanStart(node.fChildren.front());
    return BooleanToken(value, start, SpanEnd(node.fChildren.back()));
}

bool IsTrue(JSParseToken const& token)
{
    // Tests for true only, so a token that is not a boolean counts as false. Callers that must
    // tell the two apart check IsBoolean first.
    return token.fOperandKind == JSParseToken::kTrue;
}

// The outcome of one path lookup. A null fNode records that nothing was found, so misses are
// remembered as well as hits.
struct CachedLookup {
    AAttribute* fNode = nullptr;
    std::string fText;
};

using AttributeCache = std::map<AAttribute*, std::map<std::vector<std::string>, CachedLookup>>;

AttributeCache& TheAttributeCache()
{
    // One cache serves all rules of the process. It is keyed by node address, so its entries mean
    // something only as long as those nodes exist; ClearAttributeCache empties it.
    static AttributeCache cache;
    return cache;
}

bool IsOperand(JSParseToken const& token, int kind)
{
    return token.fKind == JSParseToken::kOperand && token.fOperandKind == kind;
}

}  // namespace

void AJSRule::ClearAttributeCache()
{
    TheAttributeCache().clear();
}

// A rule without a tree holds for every value. Otherwise the tree is reduced to one token, and the
// rule holds only if that token is true. A ParseException from the tree passes through to the
// caller; AJobSettingsParser::Evaluate catches it and treats it differently for valid and default
// rules.
bool AJSRule::Evaluate(EvaluationContext const& context, trvutils::AQVString const& settingName,
                       std::string const& value) const
{
    if (!tree_)
        return true;
    return IsTrue(EvaluateSubTree(*tree_, context, settingName, value));
}

std::string const& AJSRule::ContextValue(trvutils::ISetting* setting, std::string const& name,
                                         EvaluationContext const& context) const
{
    auto found = context.find(setting);
    // The context holds only the parents' values for the combination being evaluated. A setting
    // that is not among them has no current value, which is an error and not a false result.
    if (setting == nullptr || found == context.end()) {
        std::string message = "No value of the setting \"" + name + "\" in the evaluation context";
        throw trvutils::AQVNotFoundException(message.c_str());
    }
    return found->second;
}

// Reduces a subtree to a single token, operands first. A leaf is returned as it stands, so each
// operator has to check that its operands are of a kind it can use.
JSParseToken AJSRule::EvaluateSubTree(JSParseTree const& node, EvaluationContext const& context,
                                      trvutils::AQVString const& settingName, std::string const& value) const
{
    if (node.fChildren.empty())
        return node.fItem;
    JSParseToken const& op = node.fItem;
    auto child = [&](std::size_t i) -> JSParseToken {
        // Guards against a tree with too few operands. The check is made when an operand is asked
        // for, so a missing right side goes unnoticed if the left side already decides.
        if (i >= node.fChildren.size())
            throw trvutils::AQVInternalException("Bad operator type passed to AJSRule::EvaluateSubTree");
        return EvaluateSubTree(node.fChildren[i], context, settingName, value);
    };
    switch (op.fKind) {
    case JSParseToken::kNot: {
        JSParseToken operand = child(0);
        if (!operand.IsBoolean())
            throw ParseException("Operand of the 'not' operator must be a boolean value", op);
        return Result(!IsTrue(operand), node);
    }
    case JSParseToken::kAnd:
    case JSParseToken::kOr: {
        char const* const message = "Operands of the 'and' and 'or' operators must be boolean values";
        JSParseToken left = child(0);
        if (!left.IsBoolean())
            throw ParseException(message, op);
        // False decides an "and", and true decides an "or". The right side is then not evaluated,
        // so errors in it do not surface either; in "false and x", x is never looked at.
        bool const decides = op.fKind == JSParseToken::kAnd ? !IsTrue(left) : IsTrue(left);
        if (decides)
            return Result(IsTrue(left), node);
        JSParseToken right = child(1);
        if (!right.IsBoolean())
            throw ParseException(message, op);
        return Result(IsTrue(right), node);
    }
    case JSParseToken::kIn: {
        JSParseToken left = child(0);
        JSParseToken right = child(1);
        if (!IsOperand(left, JSParseToken::kSetting) && !IsOperand(left, JSParseToken::kThisSetting) &&
            !IsOperand(left, JSParseToken::kRegion))
            throw ParseException("The first operand of the 'in' operator must be a setting or 'Region'", left);
        // Only a set token is accepted, because its text, braces included, is split by ParseSet
        // below.
        if (right.fKind != JSParseToken::kSet)
            throw ParseException("The second operand of the 'in' operator must be a set in curly braces", right);
        std::vector<std::string> members;
        ParseSet(right.GetText(text_), value, members);
        std::string leftValue;
        // The left side stands for a current value: the region of the parser, the parent's value
        // from the context, or, for the setting itself, the value under test. Without a parser the
        // region is the empty string.
        if (left.fOperandKind == JSParseToken::kRegion)
            leftValue = parser_ ? ToStd(parser_->GetRegion()) : std::string();
        else if (left.fOperandKind == JSParseToken::kSetting)
            leftValue = ContextValue(left.fSetting, left.GetText(text_), context);
        else
            leftValue = value;
        bool found = false;
        for (std::string const& member : members)
            found = found || member == leftValue;
        return Result(found, node);
    }
    case JSParseToken::kHasAttribute:
    case JSParseToken::kWithValue:
    case JSParseToken::kWithAxesValue:
        return EvaluateAttributeTest(node, context, settingName, value);
    default:
        throw trvutils::AQVInternalException("Bad operator type passed to AJSRule::EvaluateSubTree");
    }
}

// Handles the three attribute operators, which share their first two operands: a base (setting,
// this setting or Printer) and a path below it. The node is looked up first, and a missing node
// makes all three false. With a value or axes-value, the third operand is then compared with the
// node found.
JSParseToken AJSRule::EvaluateAttributeTest(JSParseTree const& node, EvaluationContext const& context,
                                            trvutils::AQVString const& settingName, std::string const& value) const
{
    JSParseToken const& op = node.fItem;
    std::size_t const needed = op.fKind == JSParseToken::kHasAttribute ? 2 : 3;
    if (node.fChildren.size() < needed)
        throw trvutils::AQVInternalException("Bad operator type passed to AJSRule::EvaluateSubTree");
    JSParseToken base = EvaluateSubTree(node.fChildren[0], context, settingName, value);
    JSParseToken path = EvaluateSubTree(node.fChildren[1], context, settingName, value);
    if (!IsOperand(base, JSParseToken::kSetting) && !IsOperand(base, JSParseToken::kThisSetting) &&
        !IsOperand(base, JSParseToken::kPrinter))
        throw ParseException("The 'has attribute' operator can be applied only to settings or the special value "
                             "'Printer'",
                             base);
    if (!IsOperand(path, JSParseToken::kPath))
        throw ParseException("The second operand of the 'has attribute' operator must be a path", path);

    AAttribute* baseNode = FindIdentifierAttribute(base, context, settingName, value);
    // The path is expanded with the current context before the lookup, so the cache is keyed by
    // the resulting words and not by the path as written in the rule.
    std::vector<std::string> words = ExpandPath(jsrule::Unquoted(path.GetText(text_)), baseNode, context);

    auto& lookups = TheAttributeCache()[baseNode];
    auto cached = lookups.find(words);
    if (cached == lookups.end()) {
        CachedLookup lookup;
        AAttributePath nodePath;
        bool nameable = true;
        for (std::string const& word : words) {
            // One word that cannot be a node name makes the whole path unfindable. nameable then
            // stays false, no lookup is made, and the miss is cached.
            nameable = nameable && jsrule::IsNameText(word);
            if (nameable)
                nodePath.AddPathComponent(ToQV(word));
        }
        lookup.fNode = nameable ? baseNode->GetRelativeChildNoThrow(nodePath, true) : nullptr;
        // The text is read once, here, and only from a node that has a type. For others fText
        // stays empty.
        if (lookup.fNode != nullptr && lookup.fNode->GetType(true) != AAttribVal::kTypeNone)
            lookup.fText = ToStd(lookup.fNode->GetValueText(true));
        cached = lookups.emplace(words, lookup).first;
    }
    CachedLookup const& entry = cached->second;
    if (entry.fNode == nullptr)
        return Result(false, node);
    if (op.fKind == JSParseToken::kHasAttribute)
        return Result(true, node);

    // The third operand is present, as needed was 3 for these two operators. It is evaluated only
    // after the node was found, so a wrong operand kind goes unreported when the node is missing.
    JSParseToken expected = EvaluateSubTree(node.fChildren[2], context, settingName, value);
    if (op.fKind == JSParseToken::kWithValue) {
        if (!IsOperand(expected, JSParseToken::kValue))
            throw ParseException("The second operand of the 'with value' operator must be a quoted value string",
                                 expected);
        std::string wanted = jsrule::Unquoted(expected.GetText(text_));
        // A lone asterisk stands for the value whose rule is being evaluated. If that value is A4,
        // the node's text has to be A4.
        if (wanted == "*")
            wanted = value;
        return Result(wanted == entry.fText, node);
    }

    if (!IsOperand(expected, JSParseToken::kValue))
        throw ParseException("The second operand of the 'with axes-value' operator must be a quoted value string",
                             expected);
    std::string const axesValue = jsrule::Unquoted(expected.GetText(text_));
    std::size_t const equals = axesValue.find('=');
    if (equals == std::string::npos) {
        // There is no single token to point at, so the largest offset is passed for both ends of
        // the range.
        std::size_t const nowhere = std::numeric_limits<std::size_t>::max();
        throw ParseException("With axes-value attribute for 'has attribute' operator must contain '='", nowhere,
                             nowhere);
    }
    // The split is at the first equals sign, so the value part may contain others: "Media=a=b"
    // gives the axis Media and the value a=b.
    std::string const axisName = axesValue.substr(0, equals);
    std::string axisValue = axesValue.substr(equals + 1);
    if (axisValue == "*")
        axisValue = value;
    std::vector<trvutils::AQVString> axes = entry.fNode->GetMatrixAxes();
    std::size_t axis = 0;
    // The position of the axis in the matrix's axis list is also the position of its part in a
    // cell name. An axis the matrix does not have makes the test false.
    while (axis < axes.size() && ToStd(axes[axis]) != axisName)
        ++axis;
    if (axis == axes.size())
        return Result(false, node);
    unsigned long const count = entry.fNode->GetNumChildren(true);
    for (unsigned long i = 0; i < count; ++i) {
        AAttribute* cell = entry.fNode->GetIndexedChild(i, true);
        if (cell == nullptr || !cell->IsAvailable())
            continue;
        std::string const name = ToStd(cell->GetName());
        std::size_t from = 0;
        std::size_t part = 0;
        // Walks the dot-separated parts of the cell name until it reaches the one for the axis.
        // With name "Plain.Best" and axis 1, the first round moves from to 6 and part to 1, and
        // the second compares "Best". A name with too few parts does not match. One matching cell
        // is enough for a true result.
        for (;;) {
            std::size_t dot = name.find('.', from);
            if (part == axis) {
                if (name.substr(from, dot == std::string::npos ? std::string::npos : dot - from) == axisValue)
                    return Result(true, node);
                break;
            }
            if (dot == std::string::npos)
                break;
            from = dot + 1;
            ++part;
        }
    }
    return Result(false, node);
}

// Maps an operand to the node its path starts from. A setting leads to the node of its current
// value below possible-values, and this setting to the node of the value under test, so the same
// rule may read different attributes for each value.
AAttribute* AJSRule::FindIdentifierAttribute(JSParseToken const& operand, EvaluationContext const& context,
                                             trvutils::AQVString const& settingName, std::string const& value) const
{
    if (parser_ == nullptr)
        throw trvutils::AQVInternalException("Bad identifier token subtype passed to AJSRule::FindIdentifierAttribute");
    switch (operand.fOperandKind) {
    case JSParseToken::kSetting: {
        std::string const name = operand.GetText(text_);
        std::string const& current = ContextValue(operand.fSetting, name, context);
        return parser_->GetSettingValuesNode(ToQV(name))->GetNamedChild(ToQV(current), true);
    }
    case JSParseToken::kThisSetting:
        return parser_->GetSettingValuesNode(settingName)->GetNamedChild(ToQV(value), true);
    case JSParseToken::kPrinter:
        return parser_->GetPrinterNode();
    default:
        throw trvutils::AQVInternalException("Bad identifier token subtype passed to AJSRule::FindIdentifierAttribute");
    }
}

// Splits at commas, trims blanks and replaces an asterisk with the value under test. For value B4,
// "{A4, *}" gives A4 and B4. The first and last characters are dropped unchecked, so the text must
// still have its braces. Empty parts are kept as empty members, and "{}" gives one of them.
void AJSRule::ParseSet(std::string const& setText, std::string const& value, std::vector<std::string>& members)
{
    std::string inner = setText.size() >= 2 ? setText.substr(1, setText.size() - 2) : std::string();
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = inner.find(',', from);
        std::string member = inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        std::size_t first = 0;
        while (first < member.size() && jsrule::IsBlank(member[first]))
            ++first;
        std::size_t last = member.size();
        while (last > first && jsrule::IsBlank(member[last - 1]))
            --last;
        member = member.substr(first, last - first);
        members.push_back(member == "*" ? value : member);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
}
