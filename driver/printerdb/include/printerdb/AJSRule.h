// One condition of the job-settings rule language: its text, its parse tree,
// its place in the order of its element, and the parser that owns it.
// Parsing is in AJSRuleParse.cpp and AJSRuleTokenize.cpp, the statement
// lists in AJSRuleLists.cpp, evaluation in AJSRuleEvaluate.cpp.
#ifndef PRINTERDB_AJSRULE_H
#define PRINTERDB_AJSRULE_H

#include <printerdb/JSParseToken.h>

#include <trvutils/AQVString.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AAttribute;
class AJobSettingsParser;

class AJSRule {
public:
    using RuleMap = std::map<std::string, AJSRule>;
    // The current value name of each setting a rule reads.
    using EvaluationContext = std::map<trvutils::ISetting*, std::string>;
    using TokenList = std::vector<JSParseToken>;

    enum PathVariableKind { kMatrixCellVariable, kManagerVariable, kSettingVariable };

    AJSRule() = default;
    AJSRule(std::string text, std::size_t index, AJobSettingsParser* parser);

    std::string const& GetText() const { return text_; }
    std::shared_ptr<JSParseTree> const& GetTree() const { return tree_; }
    std::size_t GetIndex() const { return index_; }
    void SetIndex(std::size_t index) { index_ = index; }

    // Builds the tree; `valueName` replaces '*' inside quoted strings.
    void Parse(std::string const& valueName);

    // The statement lists of "valid-values" and of "single-valid-value" /
    // "default-value"; `rules` is emptied first.
    static void ParseValueListRules(std::string const& text, RuleMap& rules, AJobSettingsParser* parser,
                                    trvutils::ISetting* setting);
    static void ParseConditionalRules(std::string const& text, RuleMap& rules, AJobSettingsParser* parser,
                                      trvutils::ISetting* setting);

    // True when there is no tree or the tree holds for `value` of the setting
    // `settingName` under `context`.
    bool Evaluate(EvaluationContext const& context, trvutils::AQVString const& settingName,
                  std::string const& value) const;
    JSParseToken EvaluateSubTree(JSParseTree const& node, EvaluationContext const& context,
                                 trvutils::AQVString const& settingName, std::string const& value) const;
    AAttribute* FindIdentifierAttribute(JSParseToken const& operand, EvaluationContext const& context,
                                        trvutils::AQVString const& settingName, std::string const& value) const;

    // Names of the settings the rule reads, added to `names`.
    void CollectReferencedSettings(std::set<trvutils::AQVString>& names) const;
    // Forgets every cached "has attribute" lookup.
    static void ClearAttributeCache();

    // Steps usable on their own. Offsets of -1 mean the end of the text.
    static long SkipWhitespaceAndComments(std::string const& text, std::size_t offset);
    static long FindTokenEnd(std::string const& text, std::size_t offset);
    void Tokenize(std::string const& valueName, TokenList& tokens) const;
    static JSParseToken BuildSubTree(JSParseToken const& op, TokenList::const_iterator first,
                                     TokenList::const_iterator last);
    static void AddRule(std::string const& valueName, std::string const& ruleText, std::size_t& index,
                        std::size_t offset, RuleMap& rules, AJobSettingsParser* parser);
    static void ParseSet(std::string const& setText, std::string const& value, std::vector<std::string>& members);
    std::vector<std::string> ExpandPath(std::string const& path, AAttribute* base,
                                        EvaluationContext const& context) const;
    void ExpandPathWord(std::string const& word, AAttribute* base, EvaluationContext const& context,
                        std::vector<std::string>& words) const;
    static PathVariableKind ClassifyPathVariable(std::string const& name, AJobSettingsParser* parser);

private:
    JSParseToken EvaluateAttributeTest(JSParseTree const& node, EvaluationContext const& context,
                                       trvutils::AQVString const& settingName, std::string const& value) const;
    std::string const& ContextValue(trvutils::ISetting* setting, std::string const& name,
                                    EvaluationContext const& context) const;
    trvutils::ISetting* FindSetting(std::string const& name) const;

    std::string text_;
    std::shared_ptr<JSParseTree> tree_;
    std::size_t index_ = 0;
    AJobSettingsParser* parser_ = nullptr;
};

#endif
