// XML nodes: a name, a kind, content, user info and ordered children.
#include "xml/ADMXMLNodeImp.h"

#include "support/DMCFSlots.h"

namespace {
OBJC_REGISTER_CLASS(kADMXMLNodeImp,
                    {"ADMXMLNodeImp", nullptr, []() -> objc::Object* { return new ADMXMLNodeImp(); }, {}, {}});

using dmcore::Replace;
using dmcore::SameValueOrBothMissing;
}  // namespace

// Children and the element lookup grow as they are added: most nodes of a
// model file are leaves or text, and a model's tree is kept for the process.
ADMXMLNodeImp::ADMXMLNodeImp(CFStringRef name) : _name(TRVCFOwner<CFStringRef>::Retained(name)) {}

ADMXMLNodeImp::~ADMXMLNodeImp() = default;

void ADMXMLNodeImp::setContent(CFStringRef content) { Replace(_content, content); }
void ADMXMLNodeImp::setUserInfo(CFTypeRef info) { Replace(_userInfo, info); }

void ADMXMLNodeImp::addChild(ADMXMLNodeImp* node) {
  if (!node) return;
  _children.push_back(ObjectOwner<ADMXMLNodeImp>::Retained(node));
}

void ADMXMLNodeImp::removeChildAtIndex(CFIndex index) {
  if (index < 0 || static_cast<std::size_t>(index) >= _children.size()) return;
  _children.erase(_children.begin() + index);
}

void ADMXMLNodeImp::removeChildren() {
  _children.clear();
  if (_kind == kElement) setContent(nullptr);
}

bool ADMXMLNodeImp::isLeaf() const {
  return _children.empty() || (_children.size() == 1 && _children.front()->isText());
}

void ADMXMLNodeImp::copyNodeInto(ADMXMLNodeImp* copy) const {
  copy->setUserInfo(_userInfo);
  for (const ADMXMLNodeImp* child : _children) {
    ObjectOwner<ADMXMLNodeImp> childCopy(child->copy());
    copy->addChild(childCopy);
  }
  copy->setContent(_content);
  copy->setKind(_kind);
}

ADMXMLNodeImp* ADMXMLNodeImp::copy() const {
  ADMXMLNodeImp* made = newEmpty(_name);
  copyNodeInto(made);
  return made;
}

bool ADMXMLNodeImp::isACopyOf(const ADMXMLNodeImp* other) const {
  if (!other || other == this) return false;
  if (!SameValueOrBothMissing(_name, other->_name) || _kind != other->_kind ||
      !SameValueOrBothMissing(_content, other->_content) || _children.size() != other->_children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < _children.size(); ++i) {
    if (!_children[i]->isACopyOf(other->_children[i])) return false;
  }
  return true;
}
