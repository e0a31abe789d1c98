/*
 * Builds a tree of AAttribute nodes from XML through the callbacks of Core Foundation's parser.
 * Both entry points put a ParseState on the stack and pass it to the callbacks as `info`; Run then
 * starts the parse and hands the finished document to the caller. Creating an element filters it
 * by load type, attaching it to its parent asks the policy, and its end callback frees it if the
 * policy said no. Nodes without a parent are tracked in the state, so a failed parse frees the
 * partial tree when the state goes out of scope.
 */
#include "AAttribXMLParser.h"

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFXMLParser.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <memory>
#include <set>
#include <string>

using trvutils::AQVString;

namespace {

// The shipped descriptions hold under a thousand elements each; each one
// read costs a node of about a kilobyte and a half. A file of more than
// fifty times that is refused rather than read at any cost.
constexpr unsigned long kMaxElements = 50000;

struct ParseState {
    ParseState(AttribLoadContext const* c, unsigned long index, std::vector<AQVString>* list)
        : context(c), fileIndex(index), includes(list)
    {
    }
    ParseState(ParseState const&) = delete;
    ParseState& operator=(ParseState const&) = delete;

    AttribLoadContext const* context;
    unsigned long fileIndex;
    std::vector<AQVString>* includes;
    // False from the moment the policy rejects an element until that element ends. CreateStructure
    // returns null meanwhile, so nothing is built below it.
    bool keeping = true;
    unsigned long elements = 0;
    // One entry for the document and one for each open element: true when everything below loads,
    // false when a child needs its own NeededForDiscovery mark. CreateStructure pushes and
    // EndStructure pops, so the two must stay paired.
    std::vector<bool> discovery;
    // Structures made and not (yet) owned by a parent: the document, and an
    // element the policy rejected until its end. Freed when a parse fails.
    std::set<AXMLItem*> unattached;

    ~ParseState()
    {
        for (AXMLItem* item : unattached)
            delete item;
    }
};

bool IsTextKind(CFXMLNodeTypeCode kind)
{
    return kind == kCFXMLNodeTypeText || kind == kCFXMLNodeTypeCDATASection || kind == kCFXMLNodeTypeEntity ||
        kind == kCFXMLNodeTypeEntityReference;
}

// The error code is the same for every abort; the text tells them apart once Run copies it into
// its exception.
void AbortWith(CFXMLParserRef parser, char const* description)
{
    TRVCFOwner<CFStringRef> text(CFStringCreateWithCString(kCFAllocatorDefault, description, kCFStringEncodingUTF8));
    CFXMLParserAbort(parser, kCFXMLErrorNoData, text.get());
}

void* CreateStructure(ParseState& state, CFXMLNodeRef node)
{
    CFXMLNodeTypeCode kind = CFXMLNodeGetTypeCode(node);
    // Higher codes are the document type, whitespace and declarations. Null makes the parser pass
    // over the node and its contents.
    if (kind > kCFXMLNodeTypeEntityReference)
        return nullptr;
    if (IsTextKind(kind))
        return state.keeping ? static_cast<AXMLItem*>(new AXMLItem(node)) : nullptr;
    if (kind == kCFXMLNodeTypeDocument) {
        state.discovery.push_back(state.context->loadType == kLoadTypeFull);
        auto* document = new AAttribute(node, state.context->manager, state.fileIndex);
        state.unattached.insert(document);
        // Converted to AXMLItem* before it becomes void*, because the other callbacks and Run cast
        // back from void* to exactly that type.
        return static_cast<AXMLItem*>(document);
    }
    if (kind != kCFXMLNodeTypeElement || !state.keeping)
        return nullptr;

    auto element = std::make_unique<AAttribute>(node, state.context->manager, state.fileIndex);
    bool wholeSubtree = true;
    // Example for a discovery load: the document pushes false, a root marked YES pushes false, and
    // its child marked ALL pushes true, so an unmarked grandchild under that child loads. An
    // unmarked child directly under the root is skipped with its subtree. A load type that is
    // neither full nor discovery stops here at the root element.
    if (state.discovery.empty() || !state.discovery.back()) {
        if (state.context->loadType != kLoadTypeDiscovery)
            return nullptr;
        AQVString needed;
        element->GetOwnXMLAttribute(AQVString("NeededForDiscovery"), needed);
        if (needed == AQVString("ALL"))
            wholeSubtree = true;
        else if (needed == AQVString("YES"))
            wholeSubtree = false;
        else
            return nullptr;
    }
    static AQVString const kAvailable("AVAILABLE");
    static AQVString const kNo("NO");
    // Stays empty when the attribute is missing, which differs from "NO", so the node counts as
    // available. The flag is set before the policy sees the element.
    AQVString available;
    element->GetOwnXMLAttribute(kAvailable, available);
    element->SetAvailable(available != kNo);
    state.discovery.push_back(wholeSubtree);
    AXMLItem* item = element.release();
    state.unattached.insert(item);
    return item;
}

void AddChild(ParseState& state, void* parentStructure, void* childStructure)
{
    auto* child = static_cast<AXMLItem*>(childStructure);
    auto* parent = static_cast<AAttribute*>(static_cast<AXMLItem*>(parentStructure));
    CFXMLNodeTypeCode kind = child->GetKind();
    if (IsTextKind(kind)) {
        parent->AddTextItem(child);
        return;
    }
    if (kind != kCFXMLNodeTypeElement)
        return;
    auto* element = static_cast<AAttribute*>(child);
    if (!state.context->policy->ShouldLoad(parent, element)) {
        state.keeping = false;  // dropped at its end, with everything below it
        return;
    }
    // Leaves the set before the parent takes it; otherwise a later failure would delete the node
    // twice, once through the parent and once through the state.
    state.unattached.erase(child);
    std::size_t index = parent->AddChild(element);
    if (state.context->policy->IndexChildByName(parent, element))
        parent->IndexChildByName(element->GetName(), index);
    // Reached after the policy accepted the element, so a rejected one contributes no file name.
    AQVString include = element->GetIncludeFileName();
    if (!include.IsEmpty())
        state.includes->push_back(include);
}

void EndStructure(ParseState& state, void* structure)
{
    auto* item = static_cast<AXMLItem*>(structure);
    if (item->GetKind() != kCFXMLNodeTypeElement)
        return;
    // Nothing was created below a rejected element, so the first element to end in this state is
    // the rejected one itself. Its discovery entry was pushed at creation and still has to be
    // popped below.
    if (!state.keeping) {
        state.unattached.erase(item);
        delete item;
        state.keeping = true;
    }
    if (!state.discovery.empty())
        state.discovery.pop_back();
}

void* OnCreate(CFXMLParserRef parser, CFXMLNodeRef node, void* info)
{
    auto& state = *static_cast<ParseState*>(info);
    // Counted before filtering, so elements that CreateStructure turns down use up the limit too:
    // number 50000 passes, number 50001 aborts.
    if (CFXMLNodeGetTypeCode(node) == kCFXMLNodeTypeElement && ++state.elements > kMaxElements) {
        std::string const message = "description with more than " + std::to_string(kMaxElements) + " elements";
        AbortWith(parser, message.c_str());
        return nullptr;
    }
    // A C++ exception must not unwind through the C parser, so it becomes an abort here and Run
    // raises a new exception after the parser has returned.
    try {
        return CreateStructure(state, node);
    } catch (...) {
        AbortWith(parser, "Unknown exception in callback xmlCreateStructure from CFXMLParserRef::Parse");
        return nullptr;
    }
}

void OnAdd(CFXMLParserRef parser, void* parent, void* child, void* info)
{
    try {
        AddChild(*static_cast<ParseState*>(info), parent, child);
    } catch (...) {
        AbortWith(parser, "Unknown exception in callback xmlAddChild from CFXMLParserRef::Parse");
    }
}

void OnEnd(CFXMLParserRef, void* structure, void* info)
{
    EndStructure(*static_cast<ParseState*>(info), structure);
}

[[noreturn]] void CannotCreate(AQVString const& sourceName)
{
    std::string message = std::string("Failed to crete parser for XML file at \"") + sourceName.GetUTF8String() +
        "\" in AAttribXMLParser::Parse.";
    throw trvutils::AQVBadParameterException(message.c_str());
}

}  // namespace

namespace {

AAttribute* Run(ParseState& state, CFXMLParserRef parser)
{
    if (!CFXMLParserParse(parser)) {
        TRVCFOwner<CFStringRef> description(CFXMLParserCopyErrorDescription(parser));
        AQVString text = description.get() ? AQVString(description.get()) : AQVString();
        std::string message =
            std::string("Parser failed with error ") + text.GetUTF8String() + " in AttributeMgr::ProcessXMLData.";
        throw trvutils::AQVInternalException(message.c_str());  // the state frees what was built
    }
    auto* document = static_cast<AXMLItem*>(CFXMLParserGetDocument(parser));
    if (document == nullptr)
        return nullptr;
    // From here the caller owns the document and, through it, the attached nodes. Left in the set,
    // it would be deleted when the state is destroyed.
    state.unattached.erase(document);
    return static_cast<AAttribute*>(document);
}

// Shared by every parse; what belongs to one parse travels in the parser context instead.
CFXMLParserCallBacks gCallBacks{0, OnCreate, OnAdd, OnEnd, nullptr, nullptr};

}  // namespace

AAttribute* AAttribXMLParser::ParseData(AttribLoadContext const& context, void const* bytes, unsigned long length,
                                        AQVString const& sourceName, unsigned long fileIndex,
                                        std::vector<AQVString>& includes)
{
    // Declared before the parser, so it is destroyed after it: the context holds a bare pointer to
    // the state, with no retain or release callbacks. After a failed parse, `includes` keeps the
    // names collected up to then.
    ParseState state{&context, fileIndex, &includes};
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(kCFAllocatorDefault, static_cast<UInt8 const*>(bytes), static_cast<CFIndex>(length)));
    CFXMLParserContext parserContext{0, &state, nullptr, nullptr, nullptr};
    TRVCFOwner<CFXMLParserRef> parser(
        data.get() == nullptr ? nullptr
                              : CFXMLParserCreate(kCFAllocatorDefault, data.get(), nullptr, kCFXMLParserSkipWhitespace,
                                                  kCFXMLNodeCurrentVersion, &gCallBacks, &parserContext));
    if (parser.get() == nullptr)
        CannotCreate(sourceName);
    return Run(state, parser.get());
}

AAttribute* AAttribXMLParser::Parse(AttribLoadContext const& context, trvutils::AUrl const& file,
                                    unsigned long fileIndex, std::vector<AQVString>& includes)
{
    ParseState state{&context, fileIndex, &includes};
    CFXMLParserContext parserContext{0, &state, nullptr, nullptr, nullptr};
    TRVCFOwner<CFXMLParserRef> parser(
        CFXMLParserCreateWithDataFromURL(kCFAllocatorDefault, file.GetCFUrl(), kCFXMLParserSkipWhitespace,
                                         kCFXMLNodeCurrentVersion, &gCallBacks, &parserContext));
    if (parser.get() == nullptr)
        CannotCreate(file.GetString());
    return Run(state, parser.get());
}
