// Paths of "has attribute" tests: $name$ words, matrix cells, and the
// settings a rule reads.
#include <printerdb/AJSRule.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>

#include "JSRuleText.h"

#include <trvutils/AQVException.h>

#include <cctype>

using jsrule::ToQV;
using jsrule::ToStd;

namespace {

char const kMatrixCell[] = "matrix-cell";

// The setting names of "matrix-cell(S1,S2,...)".
std::vector<std::string> MatrixCellNames(std::string const& name)
{
    // For "matrix-cell(A,B)" the list starts at 12 and is 16 - 1 - 12 = 3 characters long, "A,B";
    // the last character of the name is dropped without a look at it. Empty parentheses give one
    // empty name, not an empty list.
    std::vector<std::string> names;
    std::size_t const first = sizeof(kMatrixCell);  // after "matrix-cell" and the character that follows
    if (name.size() <= first)
        return names;
    std::string const list = name.substr(first, name.size() - 1 - first);
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = list.find(',', from);
        names.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return names;
}

}  // namespace

// The order of the tests decides: the matrix prefix wins over a variable of the attribute manager,
// and whatever neither test claims counts as a setting, also when there is no parser. Both
// ExpandPathWord and CollectReferencedSettings rely on this, so evaluation and dependency lists
// agree on what a $name$ means.
AJSRule::PathVariableKind AJSRule::ClassifyPathVariable(std::string const& name, AJobSettingsParser* parser)
{
    if (name.rfind(kMatrixCell, 0) == 0)
        return kMatrixCellVariable;
    // Receives the variable's value, which is not needed; only the success of the lookup counts.
    trvutils::AQVString unused;
    if (parser != nullptr && jsrule::IsNameText(name) && parser->GetAttributeMgr() != nullptr &&
        parser->GetAttributeMgr()->GetVariable(ToQV(name), unused))
        return kManagerVariable;
    return kSettingVariable;
}

// Splits the path at white space and expands word by word, left to right. With the setting Media
// at Plain, `Modes $Media$` becomes "Modes", "Plain". A matrix list must not contain blanks, as it
// would be cut into two words, neither of which has a dollar sign at both ends.
std::vector<std::string> AJSRule::ExpandPath(std::string const& path, AAttribute* base,
                                             EvaluationContext const& context) const
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < path.size()) {
        // The cast matters: isspace is undefined for negative values, which UTF-8 bytes give where
        // char is signed.
        while (i < path.size() && std::isspace(static_cast<unsigned char>(path[i])))
            ++i;
        std::size_t start = i;
        while (i < path.size() && !std::isspace(static_cast<unsigned char>(path[i])))
            ++i;
        if (i > start)
            ExpandPathWord(path.substr(start, i - start), base, context, words);
    }
    return words;
}

// Appends the expansion of one word to `words`. The words already there are input too, because a
// matrix cell is looked up below the path they form.
void AJSRule::ExpandPathWord(std::string const& word, AAttribute* base, EvaluationContext const& context,
                             std::vector<std::string>& words) const
{
    if (!jsrule::IsDollarWord(word)) {
        words.push_back(word);
        return;
    }
    std::string const name = word.substr(1, word.size() - 2);
    // Value of a setting in this evaluation; an unknown name raises AQVNotFoundException and so
    // ends the whole expansion.
    auto valueOf = [&](std::string const& settingName) -> std::string const& {
        trvutils::ISetting* setting = FindSetting(settingName);
        if (setting == nullptr) {
            std::string message = "Cannot find setting: " + settingName;
            throw trvutils::AQVNotFoundException(message.c_str());
        }
        return ContextValue(setting, settingName, context);
    };
    switch (ClassifyPathVariable(name, parser_)) {
    case kSettingVariable:
        words.push_back(valueOf(name));
        return;
    case kMatrixCellVariable: {
        std::vector<trvutils::AQVString> values;
        for (std::string const& settingName : MatrixCellNames(name))
            values.push_back(ToQV(valueOf(settingName)));
        // The words expanded so far lead from `base` to the matrix. For `Table $matrix-cell(A,B)$`
        // the path is "Table", the values of A and B, in that order, select the cell, and the
        // cell's name becomes the next word.
        AAttributePath matrixPath;
        for (std::string const& w : words) {
            if (!jsrule::IsNameText(w))
                throw trvutils::AQVNotFoundException(
                    "Matrix path with a name that is not text in AJSRule::ExpandPathWord");
            matrixPath.AddPathComponent(ToQV(w));
        }
        AAttribute* matrix = base->GetRelativeChild(matrixPath, true);
        words.push_back(ToStd(matrix->GetMatrixCell(values)->GetName()));
        return;
    }
    case kManagerVariable:
        // Kept with its dollar signs; it is not replaced by a value here.
        words.push_back(word);
        return;
    }
}

// Adds to `names` without clearing it, so callers can gather several rules in one set. Settings
// come from two places: operands that name one directly, and $name$ words inside attribute paths.
// A rule without a tree adds nothing.
void AJSRule::CollectReferencedSettings(std::set<trvutils::AQVString>& names) const
{
    if (!tree_)
        return;
    // An explicit stack replaces recursion. The pointers stay valid because the tree is not
    // changed during the walk.
    std::vector<JSParseTree const*> pending{tree_.get()};
    while (!pending.empty()) {
        JSParseTree const* node = pending.back();
        pending.pop_back();
        for (auto child = node->fChildren.rbegin(); child != node->fChildren.rend(); ++child)
            pending.push_back(&*child);
        JSParseToken const& token = node->fItem;
        if (token.fKind != JSParseToken::kOperand)
            continue;
        // `*`, Printer and Region have operand kinds of their own and are therefore not reported
        // as names.
        if (token.fOperandKind == JSParseToken::kSetting) {
            std::string const name = token.GetText(text_);
            if (jsrule::IsNameText(name))
                names.insert(ToQV(name));
        } else if (token.fOperandKind == JSParseToken::kPath) {
            // The text of a quoted operand still has its quotes, and any `*` in it is already
            // replaced by the value name.
            std::string const pathText = jsrule::Unquoted(token.GetText(text_));
            if (!jsrule::IsNameText(pathText))
                continue;  // no setting or database name can be read from it
            AAttributePath path(ToQV(pathText));
            for (trvutils::AQVString const& component : path.GetComponents()) {
                std::string const word = ToStd(component);
                if (!jsrule::IsDollarWord(word))
                    continue;
                std::string const name = word.substr(1, word.size() - 2);
                switch (ClassifyPathVariable(name, parser_)) {
                case kSettingVariable:
                    names.insert(ToQV(name));
                    break;
                case kMatrixCellVariable:
                    for (std::string const& settingName : MatrixCellNames(name)) {
                        // the list starts one byte after "matrix-cell", which may split a character
                        if (jsrule::IsNameText(settingName))
                            names.insert(ToQV(settingName));
                    }
                    break;
                case kManagerVariable:
                    // Not a setting, so the rule does not depend on one through this word.
                    break;
                }
            }
        }
    }
}
