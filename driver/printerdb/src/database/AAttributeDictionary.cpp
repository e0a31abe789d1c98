// Copy of a subtree into a dictionary: nested dictionaries for nodes with
// children, lists for numbered children ("Tray-0", "Tray-1"...) and ARRAY
// nodes, Core Foundation values for scalar nodes.
#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFArray.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

using trvutils::AQVString;

namespace {

// Deepest copy: the XML reader nests elements far less deep than this.
constexpr std::size_t kMaxCopyDepth = 1024;
// Most nodes one copy visits: links that lead to the same subtree from
// several places multiply it.
constexpr std::size_t kMaxCopyNodes = 50000;

}  // namespace

// The caller owns the result. If the copy throws, the unique_ptr frees what was filled so far.
trvutils::ADictionary* AAttribute::CopyToDictionary()
{
    auto dictionary = std::make_unique<trvutils::ADictionary>();
    // The nodes being copied from the start down to the current one, which CopyInto searches for
    // cycles. The counter beside it covers the whole copy and does not go down when a branch ends.
    std::vector<AAttribute*> copying;
    std::size_t copied = 0;
    CopyInto(*dictionary, copying, copied);
    return dictionary.release();
}

void AAttribute::CopyInto(trvutils::ADictionary& dictionary, std::vector<AAttribute*>& copying, std::size_t& copied)
{
    // A link that leads to an ancestor would make the copy endless.
    if (std::find(copying.begin(), copying.end(), this) != copying.end()) {
        std::string message = "Link cycle found in AAttribute::CopyToDictionary under attribute \"" +
            std::string(GetPath().GetPath().GetUTF8String()) + "\"";
        throw trvutils::AQVInternalException(message.c_str());
    }
    // Children reached through links can nest without end in a hostile file.
    if (copying.size() >= kMaxCopyDepth) {
        std::string message = "Attribute tree deeper than " + std::to_string(kMaxCopyDepth) +
            " levels in AAttribute::CopyToDictionary under attribute \"" +
            std::string(GetPath().GetPath().GetUTF8String()) + "\"";
        throw trvutils::AQVInternalException(message.c_str());
    }
    // One per call of CopyInto. Scalar children are written by their parent's call and do not
    // count.
    if (++copied > kMaxCopyNodes) {
        std::string message = "Attribute tree of more than " + std::to_string(kMaxCopyNodes) +
            " nodes in AAttribute::CopyToDictionary under attribute \"" +
            std::string(GetPath().GetPath().GetUTF8String()) + "\"";
        throw trvutils::AQVInternalException(message.c_str());
    }
    // Popped at the end of the call, so a node reached twice through separate branches is not
    // taken for a cycle. After a throw the list is left as it is, since the whole copy is given
    // up.
    copying.push_back(this);

    std::map<AQVString, AAttribute*> children;
    FillNameMap(children);
    for (auto const& [name, node] : children) {
        // The count includes unavailable children, so a node whose children are all unavailable is
        // not treated as a scalar; it ends up as an empty dictionary.
        if (node->GetNumChildren(true) == 0) {
            AAttribVal value = node->GetValue(true);
            switch (value.GetType()) {
            case AAttribVal::kTypeFloat:
            case AAttribVal::kTypeInteger:
            case AAttribVal::kTypeString:
            case AAttribVal::kTypeBoolean:
                dictionary.SetDataAsCFType(name, ToCFType(value).get());
                break;
            // A value of another type leaves its name out of the dictionary.
            default:
                break;
            }
            continue;
        }

        // These callbacks retain what is appended, so the entries outlive the local dictionaries
        // they come from.
        TRVCFOwner<CFMutableArrayRef> list(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        if (list.get() == nullptr)
            throw std::bad_alloc();
        bool numbered = false;
        // Numbers must run from 0 without a gap: a node "Tray" with "Tray-0", "Tray-1" and
        // "Tray-3" gives a list of two. Once a numbered child is found, the list stands for the
        // whole node and its other children are not copied.
        for (int i = 0;; ++i) {
            AQVString numberedName(name);
            numberedName.Append(("-" + std::to_string(i)).c_str());
            AAttributePath path;
            path.AddPathComponent(numberedName);
            if (!node->RelativeChildExists(path, true))
                break;
            numbered = true;
            trvutils::ADictionary element;
            // The result needs no null test, because RelativeChildExists has just made the same
            // lookup.
            node->GetNamedChildNoThrow(numberedName, true)->CopyInto(element, copying, copied);
            CFArrayAppendValue(list.get(), element.Get());
        }
        if (!numbered && node->GetType(true) == AAttribVal::kTypeArray) {
            unsigned long count = node->GetNumChildren(true);
            for (unsigned long i = 0; i < count; ++i) {
                AAttribute* element = node->GetIndexedChild(i, true);
                // Indexes also cover unavailable children, and an inherited child hidden by one,
                // so these are skipped here.
                if (element == nullptr || !element->IsAvailable())
                    continue;
                if (element->GetNumChildren(true) > 0) {
                    trvutils::ADictionary nested;
                    element->CopyInto(nested, copying, copied);
                    CFArrayAppendValue(list.get(), nested.Get());
                } else {
                    TRVCFOwner<CFTypeRef> form = ToCFType(element->GetValue(true));
                    if (form.get() != nullptr)
                        CFArrayAppendValue(list.get(), form.get());
                }
            }
        }
        // An empty list means a plain node, or an ARRAY node without a usable entry; both are
        // copied as a nested dictionary.
        if (CFArrayGetCount(list.get()) > 0) {
            dictionary.SetDataAsCFType(name, list.get());
        } else {
            trvutils::ADictionary nested;
            node->CopyInto(nested, copying, copied);
            dictionary.SetDataAsCFType(name, nested.Get());
        }
    }
    copying.pop_back();
}
