/*
 * Reads typed values from an attribute node and turns library exceptions raised during the read
 * into result codes. Each kind of value has a keyed form, which reads a node below this one, and a
 * form without a key, which reads the node itself. Scalars go through ReadKeyed and ReadOwn, lists
 * through ReadStrings and ReadNumbers, and a small getter passed in picks the C++ type. URL texts
 * additionally have variables at their start replaced by the node's manager. A key is parsed as an
 * AAttributePath, so one with spaces reaches several levels down.
 */
#include <printerdb/AAttributeValueDecoder.h>

#include <printerdb/AAttribVal.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/AQVException.h>

#include <jobsettings/SettingValueCodeResult.h>

using trvutils::ABuffer;
using trvutils::AQVString;

namespace {

constexpr int kDone = trvutils::kSettingValueCodeDone;
constexpr int kNotPresent = trvutils::kSettingValueCodeNotPresent;
constexpr int kWrongType = trvutils::kSettingValueCodeWrongType;

// Runs `read`; not-found gives 1, any other library error 2.
template <class Read>
int Guarded(Read&& read)
{
    try {
        return read();
    } catch (trvutils::AQVNotFoundException const&) {
        return kNotPresent;
    } catch (trvutils::AQVException const&) {
        return kWrongType;
    }
}

// Runs `read`; every library error, not-found included, gives 2.
template <class Read>
int GuardedOwn(Read&& read)
{
    // The node itself exists, so a not-found error here speaks of its content. A BOOLEAN node with
    // the text "maybe" makes LookupInTable throw not-found: this gives 2, whereas the keyed read
    // through Guarded gives 1.
    try {
        return read();
    } catch (trvutils::AQVException const&) {
        return kWrongType;
    }
}

template <class T, class Get>
int ReadOwn(AAttribute* node, T& out, Get get)
{
    return GuardedOwn([&] {
        // The assignment comes last, so a read that throws leaves the caller's value untouched.
        out = get(node->GetValue(true));
        return kDone;
    });
}

// The keyed scalar read: "value" on a node without a child of that name
// reads the node's own value.
template <class T, class Get>
int ReadKeyed(AAttributeValueDecoder const& decoder, AAttribute* node, AQVString const& key, T& out, Get get)
{
    return Guarded([&] {
        AAttribute* target = nullptr;
        // A real child named "value" wins over the node's own value. ContainsKey is called within
        // the guard here, so an error it throws becomes a code, unlike in the list reads.
        if (key == AQVString("value") && !decoder.ContainsKey(key))
            target = node;
        else if (!decoder.ContainsKey(key))
            return kNotPresent;
        else
            target = node->GetRelativeChild(AAttributePath(key), true);
        out = get(target->GetValue(true));
        return kDone;
    });
}

auto const kBoolean = [](AAttribVal const& v) { return v.GetBoolean(); };
// The interface hands out int. Integer nodes are read with CFStringGetIntValue, which yields 32
// bits, so the cast loses nothing for them.
auto const kInteger = [](AAttribVal const& v) { return static_cast<int>(v.GetInteger()); };
auto const kFloat = [](AAttribVal const& v) { return v.GetFloat(); };
auto const kString = [](AAttribVal const& v) { return v.GetString(); };
auto const kData = [](AAttribVal const& v) { return v.GetData(); };

// The node whose children an array read lists.
AAttribute* ArrayNode(AAttribute* node, AQVString const* key)
{
    return key == nullptr ? node : node->GetRelativeChild(AAttributePath(*key), true);
}

// A STRING child contributes its text, any other child its name, so a list can also be written as
// bare elements: a STRING child with the text "A4" followed by an untyped child named "letter"
// gives "A4", "letter".
int ReadStrings(AAttributeValueDecoder const& decoder, AAttribute* node, AQVString const* key,
                std::vector<AQVString>& out)
{
    // Cleared up front, so a missing key leaves an empty list. After an error midway the entries
    // read so far remain; only kDone marks a complete list.
    out.clear();
    if (key != nullptr && !decoder.ContainsKey(*key))  // a broken link on the way passes to the caller
        return kNotPresent;
    return Guarded([&] {
        AAttribute* parent = ArrayNode(node, key);
        std::vector<AAttribute*> children;
        parent->GetChildren(children);
        for (AAttribute* child : children) {
            if (child->GetType(true) == AAttribVal::kTypeString)
                out.push_back(child->GetValue(true).GetString());
            else
                out.push_back(child->GetName());
        }
        return kDone;
    });
}

// Stricter than ReadStrings: a child of another type ends the read. Two INTEGER children 1 and 2
// followed by a STRING give code 2, with 1 and 2 left in the list. No children at all gives an
// empty list and kDone.
template <class T, class Get>
int ReadNumbers(AAttributeValueDecoder const& decoder, AAttribute* node, AQVString const* key, int type,
                std::vector<T>& out, Get get)
{
    out.clear();
    if (key != nullptr && !decoder.ContainsKey(*key))  // a broken link on the way passes to the caller
        return kNotPresent;
    return Guarded([&] {
        AAttribute* parent = ArrayNode(node, key);
        std::vector<AAttribute*> children;
        parent->GetChildren(children);
        for (AAttribute* child : children) {
            if (child->GetType(true) != type)
                return kWrongType;
            out.push_back(get(child->GetValue(true)));
        }
        return kDone;
    });
}

}  // namespace

AAttributeValueDecoder::~AAttributeValueDecoder() = default;

bool AAttributeValueDecoder::ContainsKey(AQVString const& key) const
{
    return node_->RelativeChildExists(AAttributePath(key), true);
}

int AAttributeValueDecoder::DecodeBool(AQVString const& key, bool& value) const
{
    return ReadKeyed(*this, node_, key, value, kBoolean);
}

int AAttributeValueDecoder::DecodeBool(bool& value) const
{
    return ReadOwn(node_, value, kBoolean);
}

int AAttributeValueDecoder::DecodeInteger(AQVString const& key, int& value) const
{
    // Answered from ordinal_ before the tree is asked, so a child named "ordinal" cannot be read
    // as an integer by this key. The other Decode methods treat the key as an ordinary name.
    if (key == AQVString("ordinal")) {
        value = ordinal_;
        return kDone;
    }
    return ReadKeyed(*this, node_, key, value, kInteger);
}

int AAttributeValueDecoder::DecodeInteger(int& value) const
{
    return ReadOwn(node_, value, kInteger);
}

int AAttributeValueDecoder::DecodeDouble(AQVString const& key, double& value) const
{
    return ReadKeyed(*this, node_, key, value, kFloat);
}

int AAttributeValueDecoder::DecodeDouble(double& value) const
{
    return ReadOwn(node_, value, kFloat);
}

int AAttributeValueDecoder::DecodeString(AQVString const& key, AQVString& value) const
{
    // The key "code-name" gives the node's own name and hides a child so called; this too applies
    // to string reads only.
    if (key == AQVString("code-name")) {
        return Guarded([&] {
            value = node_->GetName();
            return kDone;
        });
    }
    return ReadKeyed(*this, node_, key, value, kString);
}

int AAttributeValueDecoder::DecodeString(AQVString& value) const
{
    return ReadOwn(node_, value, kString);
}

int AAttributeValueDecoder::DecodeData(AQVString const& key, ABuffer& value) const
{
    return ReadKeyed(*this, node_, key, value, kData);
}

int AAttributeValueDecoder::DecodeData(ABuffer& value) const
{
    return ReadOwn(node_, value, kData);
}

int AAttributeValueDecoder::DecodeStringList(AQVString const& key, std::vector<AQVString>& value) const
{
    return ReadStrings(*this, node_, &key, value);
}

int AAttributeValueDecoder::DecodeStringList(std::vector<AQVString>& value) const
{
    return ReadStrings(*this, node_, nullptr, value);
}

int AAttributeValueDecoder::DecodeIntegerList(AQVString const& key, std::vector<int>& value) const
{
    return ReadNumbers(*this, node_, &key, AAttribVal::kTypeInteger, value, kInteger);
}

int AAttributeValueDecoder::DecodeIntegerList(std::vector<int>& value) const
{
    return ReadNumbers(*this, node_, nullptr, AAttribVal::kTypeInteger, value, kInteger);
}

int AAttributeValueDecoder::DecodeDoubleList(AQVString const& key, std::vector<double>& value) const
{
    return ReadNumbers(*this, node_, &key, AAttribVal::kTypeFloat, value, kFloat);
}

int AAttributeValueDecoder::DecodeDoubleList(std::vector<double>& value) const
{
    return ReadNumbers(*this, node_, nullptr, AAttribVal::kTypeFloat, value, kFloat);
}

// Has no fallback for "value" as ReadKeyed does: without a child of that name the answer is 1.
// ContainsKey stands outside the guard, so what it throws reaches the caller.
int AAttributeValueDecoder::DecodeURLText(AQVString const& key, AQVString& value) const
{
    if (!ContainsKey(key))
        return kNotPresent;
    return Guarded([&] {
        AQVString text = node_->GetRelativeChild(AAttributePath(key), true)->GetValue(true).GetString();
        // Without a manager there are no variables, and the text is returned as stored. The result
        // of ExpandPath does not matter, since a text without a variable is valid too.
        if (node_->GetManager() != nullptr)
            node_->GetManager()->ExpandPath(text);
        value = text;
        return kDone;
    });
}

int AAttributeValueDecoder::DecodeURLText(AQVString& value) const
{
    // Uses Guarded, not GuardedOwn, so unlike the other reads of the node itself a not-found error
    // gives 1 here.
    return Guarded([&] {
        AQVString text = node_->GetValue(true).GetString();
        if (node_->GetManager() != nullptr)
            node_->GetManager()->ExpandPath(text);
        value = text;
        return kDone;
    });
}
