// Tokens of the job-settings rule language and the parse-tree node that
// carries them.
#ifndef PRINTERDB_JSPARSETOKEN_H
#define PRINTERDB_JSPARSETOKEN_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {
class ISetting;
}

// One node of a tree: its item, its children held by value and a parent
// pointer that the rule language leaves null.
template <class T>
struct AQVTree {
    T fItem;
    std::vector<AQVTree> fChildren;
    AQVTree* fParent = nullptr;
};

struct JSParseToken {
    // The kind numbers index the parser's precedence and operand tables.
    enum Kind : int {
        kEnd = 0,
        kNot = 1,
        kAnd = 2,
        kOr = 3,
        kHasAttribute = 4,
        kIn = 5,
        kWithValue = 6,
        kWithAxesValue = 7,
        kOpen = 8,
        kClose = 9,
        kSet = 10,
        kOperand = 11,
        kTree = 12,
    };
    enum OperandKind : int {
        kUnclassified = 0,
        kSetting = 1,
        kThisSetting = 2,
        kPrinter = 3,
        kRegion = 4,
        kPath = 5,
        kValue = 6,
        kTrue = 7,
        kFalse = 8,
    };

    int fKind = kEnd;
    int fOperandKind = kUnclassified;
    std::size_t fStart = 0;
    std::size_t fEnd = 0;                                                // last character, inclusive
    std::string fText;                                                   // quoted strings only, quotes kept
    com_trv_cups_disc_printer_util_1_0_0::ISetting* fSetting = nullptr;  // setting operands; not owned
    std::shared_ptr<AQVTree<JSParseToken>> fSubtree;

    // The text field when set, else the rule text over the token's span.
    std::string GetText(std::string const& ruleText) const;
    bool IsBoolean() const { return fKind == kOperand && (fOperandKind == kTrue || fOperandKind == kFalse); }
};

using JSParseTree = AQVTree<JSParseToken>;

#endif
