// Operator-precedence parsing of one rule into its tree.
#include <printerdb/AJSRule.h>

#include <printerdb/ParseException.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Indexed by token kind 0 (end) to 9 (close).
constexpr int kPrecedence[] = {100, 3, 4, 5, 2, 1, 2, 2, 10, 9};
// The -1 entry marks the open parenthesis, which is no operator: meeting it in the reduction loop
// means that no close parenthesis removed it. The two 'with' forms take three operands: base, path
// and value.
constexpr int kOperandCount[] = {0, 1, 2, 2, 2, 2, 3, 3, -1, 0};
char const* const kOperatorName[] = {"",  "not", "and", "or", "has attribute", "in", "with value", "with axes-value",
                                     "(", ")"};

// Deeper trees are refused: evaluation, copies and destruction of a tree
// recurse once per level.
constexpr std::size_t kMaxTreeDepth = 512;

bool IsOperandKind(int kind)
{
    return kind == JSParseToken::kSet || kind == JSParseToken::kOperand || kind == JSParseToken::kTree;
}

}  // namespace

// Only stores its arguments; the tree is built by a separate call of Parse, which AddRule makes
// once the rule is in the map.
AJSRule::AJSRule(std::string text, std::size_t index, AJobSettingsParser* parser)
    : text_(std::move(text)), index_(index), parser_(parser)
{
}

// Folds `op` and the operands [first, last) into one operand token. Its range is widened to the
// outermost operands, so for `Media in {A}` it runs from the M to the close brace and not just
// over `in`.
JSParseToken AJSRule::BuildSubTree(JSParseToken const& op, TokenList::const_iterator first,
                                   TokenList::const_iterator last)
{
    JSParseToken tree;
    tree.fKind = JSParseToken::kTree;
    tree.fStart = op.fStart;
    tree.fEnd = op.fEnd;
    if (first != last) {
        tree.fStart = std::min(op.fStart, first->fStart);
        tree.fEnd = std::max(op.fEnd, (last - 1)->fEnd);
    }
    auto node = std::make_shared<JSParseTree>();
    node->fItem = op;
    for (auto it = first; it != last; ++it) {
        if (it->fKind == JSParseToken::kTree && it->fSubtree) {
            // The child tree is copied by value, so the new node does not depend on the operand
            // list, from which Parse erases these entries next.
            node->fChildren.push_back(*it->fSubtree);
        } else {
            JSParseTree leaf;
            leaf.fItem = *it;
            node->fChildren.push_back(std::move(leaf));
        }
    }
    tree.fSubtree = std::move(node);
    return tree;
}

// Shift-reduce parsing with two stacks: operands wait in `operands`, operators in `operators`, and
// an operator is folded with its operands once a weaker one follows. The end token is the weakest
// of all and so folds whatever is left.
void AJSRule::Parse(std::string const& valueName)
{
    // An 'otherwise' statement arrives here with empty text; it gets no tree instead of an error.
    if (text_.empty()) {
        tree_.reset();
        return;
    }
    TokenList tokens;
    Tokenize(valueName, tokens);
    JSParseToken endToken;
    endToken.fStart = endToken.fEnd = text_.size();
    tokens.push_back(endToken);

    TokenList operands;
    std::vector<std::size_t> depths;  // tree depth of each operand
    TokenList operators;
    for (JSParseToken const& token : tokens) {
        if (IsOperandKind(token.fKind)) {
            operands.push_back(token);
            depths.push_back(0);
            continue;
        }
        if (token.fKind == JSParseToken::kOpen) {
            operators.push_back(token);
            continue;
        }
        if (token.fKind == JSParseToken::kWithValue || token.fKind == JSParseToken::kWithAxesValue) {
            if (operators.empty() || operators.back().fKind != JSParseToken::kHasAttribute)
                throw ParseException("The operator 'with value' must be preceded by 'has attribute'", token);
            // 'with value' replaces the waiting 'has attribute', so that base, path and value
            // become the three children of one node.
            operators.pop_back();
        }
        // A lower number binds tighter. In `not A in {x} and B in {y}` the 'and' (4) first folds
        // 'in' (1), then 'not' (3). Equal numbers are not folded, so a chain of 'and' nests to the
        // right.
        while (!operators.empty() && kPrecedence[operators.back().fKind] < kPrecedence[token.fKind]) {
            JSParseToken const op = operators.back();
            int count = kOperandCount[op.fKind];
            if (count < 0)  // an open parenthesis that no close parenthesis matched
                throw ParseException("Unmatched open paren (no matching close paren)", op);
            if (operands.size() < static_cast<std::size_t>(count))
                throw ParseException(std::string("Not enough operands available to evaluate operator ") +
                                         kOperatorName[op.fKind] + " (maybe two operators in a row?)",
                                     op);
            // One more than the deepest operand. Because chains nest to the right, `A in {x} and B
            // in {x} and C in {x}` has depth 3, so long flat chains count against the limit too.
            std::size_t depth = 1;
            for (auto d = depths.end() - count; d != depths.end(); ++d)
                depth = std::max(depth, *d + 1);
            if (depth > kMaxTreeDepth)
                throw ParseException("Rule is nested too deeply", op);
            auto first = operands.end() - count;
            JSParseToken tree = BuildSubTree(op, first, operands.end());
            operators.pop_back();
            operands.erase(first, operands.end());
            depths.erase(depths.end() - count, depths.end());
            operands.push_back(std::move(tree));
            depths.push_back(depth);
        }
        if (token.fKind == JSParseToken::kClose) {
            // The loop above stops at an open parenthesis, since 10 is not below 9; the top of the
            // stack is now either that parenthesis or nothing.
            if (operators.empty())
                throw ParseException("Unexpected close paren (no matching open paren)", token);
            operators.pop_back();
            continue;
        }
        operators.push_back(token);
    }
    // A complete rule leaves just the end token and one tree. A lone operand without an operator
    // is refused here as well.
    if (operators.size() != 1 || operators.back().fKind != JSParseToken::kEnd || operands.size() != 1 ||
        operands.back().fKind != JSParseToken::kTree)
        throw ParseException("Unexpected end-of-line", text_.size());
    // Assigned last, so an exception above leaves the previous tree in place.
    tree_ = operands.back().fSubtree;
}
