/*
 * Looks up children, XML attributes and text on a node, falling back on the node its link points
 * to. Links are resolved on first use: ResolveLink follows the path from the root with the same
 * lookups that may have called it, so lookup and resolution can recurse into each other. A
 * thread-local counter bounds that recursion, and each node caches its outcome in linkState_ and
 * linkTarget_. ResetVariableLinks clears the cache of links whose path names a variable, so that
 * they are resolved again.
 */
#include <printerdb/AAttribute.h>

#include <printerdb/IAttributeMgr.h>

#include <trvutils/AQVException.h>

#include <exception>
#include <string>

using trvutils::AQVString;

namespace {

std::string Quoted(AQVString const& text)
{
    return std::string("\"") + text.GetUTF8String() + "\"";
}

// A component written between two dollar signs names a manager variable.
bool IsVariableComponent(AQVString const& component)
{
    // A lone "$" is too short and stays literal, while "$$" counts as a variable with an empty
    // name.
    unsigned long long n = component.GetLength();
    return n >= 2 && component[0] == '$' && component[n - 1] == '$';
}

// Most links one lookup may pass through: a chain of links, or links
// resolved through other links, ends with an error here instead of
// recursing as deep as the file goes.
constexpr int kMaxLinkDepth = 64;

// Links being resolved on this thread, one inside the other.
thread_local int resolvingLinks = 0;

// Counts in the constructor and destructor, so the counter also goes back down when a resolution
// throws.
struct LinkNesting {
    LinkNesting() { ++resolvingLinks; }
    ~LinkNesting() { --resolvingLinks; }
    LinkNesting(LinkNesting const&) = delete;
    LinkNesting& operator=(LinkNesting const&) = delete;
};

// The resolved links followed from `node`, counted up to the limit.
int LinkHops(AAttribute* node)
{
    int hops = 0;
    // The state is tested before GetLinkTarget is called, so the walk does not resolve anything.
    // It stops at 65 hops, which is enough to tell that the limit is passed.
    while (hops <= kMaxLinkDepth && node->GetLinkState() == AAttribute::kLinkResolved &&
           (node = node->GetLinkTarget()) != nullptr)
        ++hops;
    return hops;
}

}  // namespace

AAttribute::AAttribute(CFXMLNodeRef node, IAttributeMgr* manager, unsigned long fileIndex)
    : AXMLNode(node), fileIndex_(fileIndex), manager_(manager)
{
}

AAttribute::~AAttribute() = default;

AQVString AAttribute::GetIncludeFileName() const
{
    AQVString file;
    GetOwnXMLAttribute(AQVString("File"), file);
    return file;
}

// --- Lookups -----------------------------------------------------------------

AAttribute* AAttribute::GetNamedChildNoThrow(AQVString const& name, bool followLinks)
{
    AAttribute* node = this;
    for (;;) {
        if (ANode* own = node->FindIndexedChild(name)) {
            auto* child = static_cast<AAttribute*>(own);
            return child->IsAvailable() ? child : nullptr;  // an unavailable child hides inherited ones
        }
        if (!followLinks)
            return nullptr;
        node = node->GetLinkTarget();
        if (node == nullptr)
            return nullptr;
    }
}

AAttribute* AAttribute::GetNamedChild(AQVString const& name, bool followLinks)
{
    AAttribute* child = GetNamedChildNoThrow(name, followLinks);
    if (child == nullptr) {
        std::string message = "Child name " + Quoted(name) +
            " not found in AAttribute::GetNamedChild under attribute " + Quoted(GetPath().GetPath()) + ".";
        throw trvutils::AQVNotFoundException(message.c_str());
    }
    return child;
}

AAttributePath AAttribute::SubstituteVariables(AAttributePath const& path) const
{
    AAttributePath result(path);
    if (manager_ == nullptr)
        return result;
    // From the last component to the first, so what a value brings in is
    // not substituted again.
    for (std::size_t level = result.GetNumLevels(); level-- > 0;) {
        // Example: in a path of three components, a variable at level 1 is replaced by a value of
        // two. The new components sit at levels 1 and 2, and the loop goes on with level 0, so it
        // does not visit them.
        AQVString component = result.GetPathComponent(level);
        if (!IsVariableComponent(component))
            continue;
        // "$Tray$" has length 6, so the name asked for is the 4 characters from index 1, "Tray". A
        // variable the manager doesn't know stays in the path as written and is looked up as a
        // child name.
        AQVString value;
        if (manager_->GetVariable(component.GetSubString(1, component.GetLength() - 2), value))
            result.ReplacePathComponent(level, AAttributePath(value));
    }
    return result;
}

AAttribute* AAttribute::GetRelativeChildNoThrow(AAttributePath const& path, bool followLinks)
{
    // Variables are replaced once, with this node's manager, before the walk begins. An empty path
    // gives this node itself.
    AAttributePath substituted = SubstituteVariables(path);
    AAttribute* node = this;
    for (AQVString const& component : substituted.GetComponents()) {
        node = node->GetNamedChildNoThrow(component, followLinks);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

AAttribute* AAttribute::GetRelativeChild(AAttributePath const& path, bool followLinks)
{
    AAttribute* node = GetRelativeChildNoThrow(path, followLinks);
    if (node == nullptr) {
        std::string message = "Path \"" + std::string(GetPath().GetPath().GetUTF8String()) + " " +
            path.GetPath().GetUTF8String() + "\" (" + (followLinks ? "" : "not ") + "following links).";
        throw trvutils::AQVNotFoundException(message.c_str());
    }
    return node;
}

bool AAttribute::RelativeChildExists(AAttributePath const& path, bool followLinks)
{
    // Takes the components as written, without variable substitution, unlike
    // GetRelativeChildNoThrow.
    AAttribute* node = this;
    for (AQVString const& component : path.GetComponents()) {
        node = node->GetNamedChildNoThrow(component, followLinks);
        if (node == nullptr)
            return false;
    }
    return true;
}

bool AAttribute::IsNamedChildAvailable(AQVString const& name, bool followLinks)
{
    return GetNamedChildNoThrow(name, followLinks) != nullptr;
}

// Compares by name, not identity: a different node of the same name also counts.
bool AAttribute::IsNamedChildAvailable(AAttribute const* child, bool followLinks)
{
    return child != nullptr && IsNamedChildAvailable(child->GetName(), followLinks);
}

AQVString AAttribute::GetXMLAttribute(AQVString const& name, bool* found, bool followLinks)
{
    AQVString value;
    // The node's own attribute wins over the link target's, even when its value is empty.
    if (GetOwnXMLAttribute(name, value)) {
        if (found)
            *found = true;
        return value;
    }
    if (followLinks) {
        if (AAttribute* target = GetLinkTarget())
            return target->GetXMLAttribute(name, found, true);
    }
    if (found)
        *found = false;
    return AQVString();
}

AQVString AAttribute::GetValueText(bool followLinks)
{
    // The reverse of GetXMLAttribute: a link target takes precedence, and its text is returned
    // even when this node has text of its own.
    if (followLinks) {
        if (AAttribute* target = GetLinkTarget())
            return target->GetValueText(true);
    }
    std::u16string units = GetTextUnits();
    if (units.empty())
        return AQVString();
    return AQVString(reinterpret_cast<unsigned short const*>(units.data()), units.size(),
                     trvutils::kQVStringCategoryImmutable);
}

AAttributePath AAttribute::GetPath() const
{
    std::vector<AAttribute const*> chain;
    // Stops at the node without a parent, so the root's name is not part of the path and the
    // root's own path is empty.
    for (AAttribute const* node = this; node->GetParentNode() != nullptr;
         node = static_cast<AAttribute const*>(node->GetParentNode()))
        chain.push_back(node);
    AAttributePath path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path.AddPathComponent((*it)->GetName());
    return path;
}

AAttribute* AAttribute::GetParent() const
{
    if (GetParentNode() == nullptr)
        throw trvutils::AQVNotReadyException("AAttribute::GetParent called on the root attribute");
    return static_cast<AAttribute*>(GetParentNode());
}

AQVString AAttribute::GetFirstFileForThisAttribute() const
{
    return manager_ == nullptr ? AQVString() : manager_->GetLoadedFile(fileIndex_);
}

// --- Links -------------------------------------------------------------------

AAttribute* AAttribute::GetLinkTarget()
{
    // Null covers a node without a link, a weak link whose target is missing and a broken link. A
    // broken link throws when it is resolved; later calls return null quietly.
    if (linkState_ == kLinkUnresolved)
        ResolveLink();
    return linkState_ == kLinkResolved ? linkTarget_ : nullptr;
}

// Follows the links that are already resolved; a resolution that would close
// a loop is the one that finds its own node at the end of the walk.
bool AAttribute::LinkLeadsBackHere(AAttribute* target) const
{
    // Starts at the target itself, so a link to its own node is caught on the first step.
    // Unresolved links end the walk; their own resolution makes the same check.
    for (AAttribute const* node = target; node != nullptr;
         node = node->linkState_ == kLinkResolved ? node->linkTarget_ : nullptr) {
        if (node == this)
            return true;
    }
    return false;
}

void AAttribute::ResolveLink()
{
    if (linkState_ != kLinkUnresolved)
        return;
    AQVString link;
    weak_ = false;
    // "Link" takes precedence; "WeakLink" is read when "Link" is missing or empty.
    if (!GetOwnXMLAttribute(AQVString("Link"), link) || link.IsEmpty()) {
        link.Clear();
        if (GetOwnXMLAttribute(AQVString("WeakLink"), link) && !link.IsEmpty())
            weak_ = true;
    }
    linkTarget_ = nullptr;
    // Resolved at once, so a lookup that comes back through this node while
    // the path is followed finds no link here.
    linkState_ = kLinkResolved;
    // No link: the resolved state with a null target is kept, so the attributes are not read
    // again.
    if (link.IsEmpty())
        return;

    AAttributePath path(link);
    usesVariables_ = false;
    for (AQVString const& component : path.GetComponents())
        usesVariables_ = usesVariables_ || IsVariableComponent(component);

    // Link paths start at the root of the tree, not at this node.
    AAttribute* root = this;
    while (root->GetParentNode() != nullptr)
        root = static_cast<AAttribute*>(root->GetParentNode());

    // Tested before LinkNesting counts this link: with 64 resolutions already open on this thread,
    // the next one is refused.
    if (resolvingLinks >= kMaxLinkDepth) {
        linkState_ = kLinkBroken;
        std::string message = "Link chain deeper than " + std::to_string(kMaxLinkDepth) + " links (" + Quoted(link) +
            ") found in XML data in AAttribute::ResolveLink";
        throw trvutils::AQVInternalException(message.c_str());
    }
    LinkNesting nesting;

    AAttribute* target = nullptr;
    try {
        // Links met along the path are followed too, and each unresolved one enters ResolveLink
        // from here.
        target = root->GetRelativeChild(path, true);
    } catch (trvutils::AQVNotFoundException const&) {
        // A weak link then acts as no link. This also covers a bad link or a cycle met along the
        // path, since those throw the same type; other exceptions mark even a weak link broken.
        if (weak_)
            return;
        linkState_ = kLinkBroken;
        std::string message = "Bad link path (" + Quoted(link) + ") found in XML data in AAttribute::ResolveLink";
        throw trvutils::AQVNotFoundException(message.c_str());
    } catch (...) {
        linkState_ = kLinkBroken;
        throw;
    }
    // Example: A links to B and B links to A. Resolving A sets its target to B, then asks B for
    // its link; B finds A, walks from A back to B and becomes broken. A keeps its target, and the
    // error is rethrown at the end of A's resolution.
    if (LinkLeadsBackHere(target)) {
        linkState_ = kLinkBroken;
        std::string message = "Link cycle (" + Quoted(link) + ") found in XML data in AAttribute::ResolveLink";
        throw trvutils::AQVNotFoundException(message.c_str());
    }
    linkTarget_ = target;
    // Then the target's own link, so that no chain of resolved links grows
    // past the limit; a bad link or a cycle there is reported once this
    // link is set.
    std::exception_ptr targetFault;
    try {
        target->GetLinkTarget();
    } catch (trvutils::AQVNotFoundException const&) {
        targetFault = std::current_exception();
    } catch (...) {
        linkState_ = kLinkBroken;
        linkTarget_ = nullptr;
        throw;
    }
    // The hops are counted from the target, so this link would be one more: 63 hops there make a
    // chain of 64, which is allowed, and 64 are refused.
    if (LinkHops(target) >= kMaxLinkDepth) {
        linkState_ = kLinkBroken;
        linkTarget_ = nullptr;
        std::string message = "Link chain longer than " + std::to_string(kMaxLinkDepth) + " links (" + Quoted(link) +
            ") found in XML data in AAttribute::ResolveLink";
        throw trvutils::AQVInternalException(message.c_str());
    }
    if (targetFault)
        std::rethrow_exception(targetFault);
}

void AAttribute::ResetVariableLinks()
{
    // Broken links are reset too, so a new variable value gives them another try. Links without
    // variables keep their cached target.
    if (usesVariables_) {
        linkState_ = kLinkUnresolved;
        linkTarget_ = nullptr;
    }
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        AAttribute* child = GetOwnChild(i);
        if (child->IsAvailable())
            child->ResetVariableLinks();
    }
}
