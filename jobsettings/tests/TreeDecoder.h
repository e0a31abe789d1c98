// A value decoder over a small in-memory tree of named nodes, standing in
// for the printer database's node decoder: keys are paths of node names
// separated by blanks, "value" falls back to the node's own text,
// "code-name" is the node's name and "ordinal" the number it was made with.
// Keyed reads answer 0, 1 (absent) or 2 (unreadable); nothing raises.
#ifndef JOBSETTINGS_TESTS_TREEDECODER_H
#define JOBSETTINGS_TESTS_TREEDECODER_H

#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/AQVString.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

// Serves typed decode calls from a tree of text nodes that a test builds with Leaf and Branch. A
// call picks a node, through Find when it has a key or the decoder's own node when it has none,
// and Read then converts the text with the Parse overload for the wanted type. Lists convert the
// children of the chosen node instead of its text. Outputs are written only on success, so after a
// code of 1 or 2 the caller's variable still has its old content.
struct Node {
    std::string name;
    // Having no text differs from having empty text. No text reads as absent, while "" goes to
    // Parse, which accepts it for strings and rejects it for bool, int and double.
    std::optional<std::string> text;
    std::vector<Node> children;

    // Returns the first child of that name, so a later duplicate is not reachable by path. The
    // pointer refers into children and is good only while that vector is unchanged.
    Node const* Child(std::string const& childName) const
    {
        for (Node const& child : children) {
            if (child.name == childName) {
                return &child;
            }
        }
        return nullptr;
    }
};

inline Node Leaf(std::string name, std::string text)
{
    return Node{std::move(name), std::move(text), {}};
}

// Has no text, so reading the node itself as a single value fails; its children can still be read
// by path or as a list.
inline Node Branch(std::string name, std::vector<Node> children)
{
    return Node{std::move(name), std::nullopt, std::move(children)};
}

class TreeDecoder : public trv::ISettingValueDecoder {
public:
    TreeDecoder(Node node, int ordinal) : node_(std::move(node)), ordinal_(ordinal) {}

    // The code name and the ordinal come from the decoder itself, so they count as present without
    // a child of that name. A branch is present too, although reading a single value from it
    // answers 1.
    bool ContainsKey(trv::AQVString const& key) const override
    {
        std::string const k = key.GetUTF8String();
        return k == "code-name" || k == "ordinal" || Find(k) != nullptr;
    }

    int DecodeBool(trv::AQVString const& key, bool& value) const override { return Keyed(key, value); }
    int DecodeBool(bool& value) const override { return Own(value); }
    int DecodeInteger(trv::AQVString const& key, int& value) const override
    {
        // Checked before the tree, so a child named "ordinal" is not seen by this call. Other
        // types get no such treatment: DecodeString with "ordinal" looks for a child.
        if (std::string(key.GetUTF8String()) == "ordinal") {
            value = ordinal_;
            return 0;
        }
        return Keyed(key, value);
    }
    int DecodeInteger(int& value) const override { return Own(value); }
    int DecodeDouble(trv::AQVString const& key, double& value) const override { return Keyed(key, value); }
    int DecodeDouble(double& value) const override { return Own(value); }
    int DecodeString(trv::AQVString const& key, trv::AQVString& value) const override
    {
        // Only the string form knows this key; it wins over a child of the same name.
        if (std::string(key.GetUTF8String()) == "code-name") {
            value = trv::AQVString(node_.name.c_str());
            return 0;
        }
        return Keyed(key, value);
    }
    int DecodeString(trv::AQVString& value) const override { return Own(value); }
    // Nodes hold only text, so binary data is unreadable under whatever key, even one that is
    // absent.
    int DecodeData(trv::AQVString const&, trv::ABuffer&) const override { return 2; }
    int DecodeData(trv::ABuffer&) const override { return 2; }
    int DecodeStringList(trv::AQVString const& key, std::vector<trv::AQVString>& value) const override
    {
        return KeyedList(key, value);
    }
    int DecodeStringList(std::vector<trv::AQVString>& value) const override { return List(node_, value); }
    int DecodeIntegerList(trv::AQVString const& key, std::vector<int>& value) const override
    {
        return KeyedList(key, value);
    }
    int DecodeIntegerList(std::vector<int>& value) const override { return List(node_, value); }
    int DecodeDoubleList(trv::AQVString const& key, std::vector<double>& value) const override
    {
        return KeyedList(key, value);
    }
    int DecodeDoubleList(std::vector<double>& value) const override { return List(node_, value); }
    // Expands the variable "$root$" as the database does its path variables.
    int DecodeURLText(trv::AQVString const& key, trv::AQVString& value) const override
    {
        // Decoded into a local first, so the caller does not receive the path before its variable
        // is expanded.
        trv::AQVString text;
        int const code = Keyed(key, text);
        if (code == 0) {
            value = Expand(text);
        }
        return code;
    }
    int DecodeURLText(trv::AQVString& value) const override
    {
        trv::AQVString text;
        int const code = Own(text);
        if (code == 0) {
            value = Expand(text);
        }
        return code;
    }

private:
    // Follows one child per word: "size width" goes to the child size and then to its child width.
    // Extra blanks between words do not matter.
    Node const* Find(std::string const& path) const
    {
        std::istringstream names(path);
        std::string name;
        Node const* node = &node_;
        bool first = true;
        while (names >> name) {
            Node const* child = node->Child(name);
            // A real child named "value" is preferred. The fallback applies to the first word
            // only, so "size value" needs an actual child under size.
            if (child == nullptr && first && name == "value" && node_.text) {
                return &node_;  // the node's own value
            }
            if (child == nullptr) {
                return nullptr;
            }
            node = child;
            first = false;
        }
        // An empty or all-blank path never enters the loop and finds nothing, not the root node.
        return first ? nullptr : node;
    }

    static bool Parse(std::string const& text, bool& value)
    {
        // Only these two lower-case words count; "True", "1" and "yes" are unreadable.
        if (text == "true" || text == "false") {
            value = text == "true";
            return true;
        }
        return false;
    }
    static bool Parse(std::string const& text, int& value)
    {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE
        // would reject a good number.
        errno = 0;
        long const n = std::strtol(text.c_str(), &end, 10);
        // Empty text needs its own test, since *end is then the terminator as if all had been
        // read. "12mm" stops at the m and fails. 2147483648 fits a 64-bit long without ERANGE, so
        // the range test is what rejects it.
        if (text.empty() || *end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
            return false;
        }
        value = static_cast<int>(n);
        return true;
    }
    static bool Parse(std::string const& text, double& value)
    {
        char* end = nullptr;
        double const d = std::strtod(text.c_str(), &end);
        // The whole text must be a number: "2.5" passes and "2.5pt" does not. Empty text would
        // otherwise pass as fully read.
        if (text.empty() || *end != '\0') {
            return false;
        }
        value = d;
        return true;
    }
    static bool Parse(std::string const& text, trv::AQVString& value)
    {
        value = trv::AQVString(text.c_str());
        return true;
    }

    template <class T>
    static int Read(Node const* node, T& value)
    {
        // A missing node and a node without text are both absent. Text that is there but does not
        // parse, such as "7x" for an int, gives 2 below.
        if (node == nullptr || !node->text) {
            return 1;
        }
        T parsed{};
        if (!Parse(*node->text, parsed)) {
            return 2;
        }
        value = parsed;
        return 0;
    }

    template <class T>
    int Keyed(trv::AQVString const& key, T& value) const
    {
        return Read(Find(key.GetUTF8String()), value);
    }

    // Without a key there is nothing that could be absent, so Read's 1 is turned into 2: an
    // integer read of a Branch node answers 2.
    template <class T>
    int Own(T& value) const
    {
        return Read(&node_, value) == 0 ? 0 : 2;
    }

    // One bad item fails the whole list: children "1", "2" and "x" read as integers give 2, and
    // value is not changed. An item without text also gives 2. A node without children succeeds
    // with an empty list.
    template <class T>
    static int List(Node const& node, std::vector<T>& value)
    {
        std::vector<T> list;
        for (Node const& item : node.children) {
            T element{};
            if (Read(&item, element) != 0) {
                return 2;
            }
            list.push_back(element);
        }
        value = list;
        return 0;
    }

    // Only a missing node answers 1. A node that is found but has no children gives 0 and an empty
    // list, even if it has text of its own.
    template <class T>
    int KeyedList(trv::AQVString const& key, std::vector<T>& value) const
    {
        Node const* node = Find(key.GetUTF8String());
        return node == nullptr ? 1 : List(*node, value);
    }

    // Works on a copy: "$root$/icc" becomes "/Library/Printers/Disc/icc", and text without the
    // variable comes back as it was.
    static trv::AQVString Expand(trv::AQVString const& text)
    {
        trv::AQVString expanded(text);
        expanded.FindAndReplace(trv::AQVString("$root$"), trv::AQVString("/Library/Printers/Disc"), 0, true, false);
        return expanded;
    }

    // The decoder owns its tree, so the pointers Find returns stay valid through each call
    // whatever the test does with its own nodes.
    Node node_;
    int ordinal_;
};

}  // namespace test_support

#endif
