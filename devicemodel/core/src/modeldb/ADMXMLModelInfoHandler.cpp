// XML model-info files: parsed with the default XML parser and merged with
// the file their "Parent" element names.
#include <Core/DMLog.h>
#include <Core/DMModelDatabase.h>
#include <Core/DMXML.h>

#include "modeldb/DMParentChain.h"
#include "modeldb/ModelInfoHandlers.h"
#include "xml/ADMXMLElementInfo.h"
#include "xml/ADMXMLNodeImp.h"

#include <set>
#include <utility>

namespace {

// Turns the bytes of an XML model-info file into an element tree, joined with the tree of the
// parent it names. The first newInfo call parses the data, asks the parent's handler for its tree,
// merges it and keeps the result; later calls only wrap the stored root. In a merge the file's own
// leaf values win, and elements it lacks come from the parent. Building runs under one shared
// lock, which is taken again when a parent builds its own tree.
OBJC_REGISTER_CLASS(kADMXMLModelInfoHandler, {"ADMXMLModelInfoHandler", nullptr, nullptr, {}, {}});

bool Overrides(const ADMXMLElementImp* element) {
  CFDictionaryRef attributes = element->attributes();
  CFTypeRef value = attributes ? CFDictionaryGetValue(attributes, CFSTR("override")) : nullptr;
  // Only the exact text "true" counts; "TRUE" or "1" does not stop the merge.
  return value && CFEqual(value, CFSTR("true"));
}

void AddElements(const std::vector<ObjectOwner<ADMXMLNodeImp>>& nodes, ADMXMLElementImp* to) {
  if (Overrides(to)) return;
  const std::vector<ADMXMLNodeImp*> list(nodes.begin(), nodes.end());  // `nodes` may be `to`'s own list
  for (ADMXMLNodeImp* node : list)
    to->addElement(node);
}

void Merge(ADMXMLElementImp* own, ADMXMLElementImp* parent) {
  if (Overrides(own)) return;
  // Only the own file's elements are merged into: an element found among
  // those the parent gave (by a looser attribute match) is the parent's
  // and stays as it is.
  const std::set<const ADMXMLNodeImp*> ownChildren(own->children().begin(), own->children().end());
  const std::vector<ADMXMLNodeImp*> parentChildren(parent->children().begin(), parent->children().end());
  for (ADMXMLNodeImp* node : parentChildren) {
    ADMXMLElementImp* theirs = ADMXMLElementImp::elementOf(node);
    if (!theirs) continue;
    ADMXMLElementImp* mine = own->elementNamedWithAttributes(theirs->name(), theirs->attributes());
    // If the parent has two elements that match each other, the first is added to own, and the
    // second then finds that copy. It is not among ownChildren, so the second is added too and not
    // merged into the first.
    if (mine && !ownChildren.count(mine)) mine = nullptr;
    if (!mine) {
      own->addElement(theirs);
    } else if (!theirs->isLeaf()) {
      if (mine->isMatrix() && theirs->isMatrix()) {
        Merge(mine, theirs);
      } else {
        AddElements(theirs->children(), mine);
      }
    }
  }
}

}  // namespace

ADMXMLModelInfoHandler::ADMXMLModelInfoHandler(CFDataRef data, CFStringRef table)
    : _table(table ? static_cast<CFStringRef>(CFRetain(table)) : nullptr),
      _data(data ? static_cast<CFDataRef>(CFRetain(data)) : nullptr) {}

ADMXMLModelInfoHandler::~ADMXMLModelInfoHandler() = default;

ADMXMLElementImp* ADMXMLModelInfoHandler::mergeXMLElement(ADMXMLElementImp* own, ADMXMLElementImp* parent) {
  if (own && parent) Merge(own, parent);
  return own;
}

ADMInfo* ADMXMLModelInfoHandler::newInfo() {
  std::lock_guard<std::recursive_mutex> guard(dmcore::ModelBuildLock());
  if (!_built) {
    // A refused entry returns before _built is set, so a later call can still build the tree. It
    // also returns before LeaveParentChain, which belongs to a successful entry.
    if (!dmcore::EnterParentChain(this, _table)) return nullptr;
    ObjectOwner<ADMXMLElementImp> root;
    if (_data) {
      ObjectOwner<ADMXMLParser> parser(ADMXMLParserFactory::defaultFactory()->newDefaultParser());
      TRVCFOwner<CFStringRef> error;
      root.reset(parser ? parser->newRootFromData(_data, error.out()) : nullptr);
      if (!root && DMIsLoggingEnabled()) {
        DMFLog(CFSTR("errors"), CFSTR("ModelInfo: cannot read an XML model info file in '%@' table: %@"), _table.get(),
               error ? error.get() : CFSTR("no XML parser"));
      }
      error = TRVCFOwner<CFStringRef>();
      parser.reset();
      // The bytes are needed for one parse only; from here on the tree stands for the file.
      _data = TRVCFOwner<CFDataRef>();
    }
    auto* parentElement = root ? dynamic_cast<ADMXMLElementImp*>(root->elementNamed(kDMParentNameKey)) : nullptr;
    CFTypeRef parentName = parentElement ? parentElement->value() : nullptr;
    if (parentName && CFGetTypeID(parentName) == CFStringGetTypeID()) {
      ADMModelInfoHandler* parent = ADMPrivateModelInfoManager::sharedManager()->modelInfoHandlerForFile(
          static_cast<CFStringRef>(parentName), _table);
      ObjectOwner<ADMInfo> parentInfo(parent ? parent->newInfo() : nullptr);
      // A break further up is passed on before LeaveParentChain is asked about this level.
      if (parent && parent->onBrokenChain()) dmcore::MarkParentChainBroken();
      // A parent of another node type, such as a property list, gives null here and adds nothing.
      auto* parentRoot = dynamic_cast<ADMXMLElementInfo*>(parentInfo.get());
      if (parentRoot) {
        if (root->isMatrix() && parentRoot->element()->isMatrix()) {
          Merge(root, parentRoot->element());
        } else {
          AddElements(parentRoot->element()->children(), root);
        }
      }
    }
    if (dmcore::LeaveParentChain()) {
      // A broken chain discards even the file's own elements, so no partly merged tree is handed
      // out.
      root.reset();
      _broken = true;
    }
    _root = std::move(root);
    // Set after a failure as well, so a file that could not be read is not parsed again and gives
    // null from then on.
    _built = true;
  }
  // Each call makes a new wrapper for the caller around the one shared tree.
  return _root ? new ADMXMLElementInfo(_root) : nullptr;
}
