// Private: the XML document model of the framework and its parser
// plug-ins: trees of nodes (elements, text, character data) with lookups
// of child elements by name and attributes. Clients reach a tree through
// the info nodes the parser factory makes of it.
#ifndef TRV_DEVICEMODEL_CORE_ADMXMLNODEIMP_H
#define TRV_DEVICEMODEL_CORE_ADMXMLNODEIMP_H

#include <Core/DMExport.h>
#include <Core/DMXML.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <string>
#include <unordered_map>
#include <vector>

class DM_EXPORT ADMXMLNodeImp : public objc::Object {
 public:
  enum Kind : int { kElement = 0, kText = 1, kCharacterData = 4 };
  explicit ADMXMLNodeImp(CFStringRef name = nullptr);  // retained
  ~ADMXMLNodeImp() override;

  CFStringRef name() const { return _name; }
  int kind() const { return _kind; }
  void setKind(int kind) { _kind = kind; }
  CFStringRef content() const { return _content; }
  void setContent(CFStringRef content);  // retained
  CFTypeRef userInfo() const { return _userInfo; }
  void setUserInfo(CFTypeRef info);  // retained
  bool isText() const { return _kind == kText || _kind == kCharacterData; }

  // The children in order (the node keeps them).
  const std::vector<ObjectOwner<ADMXMLNodeImp>>& children() const { return _children; }
  void addChild(ADMXMLNodeImp* node);      // retained; NULL is ignored
  void removeChildAtIndex(CFIndex index);  // nothing for an index outside the list
  virtual void removeChildren();           // an element loses its content too
  // No children, or one child that is text.
  bool isLeaf() const;

  // A deep copy of the same class (the caller releases it).
  virtual ADMXMLNodeImp* copy() const;
  // Equal names, kinds, contents and children, pairwise; never the node itself.
  virtual bool isACopyOf(const ADMXMLNodeImp* other) const;

 protected:
  // An empty node of this node's class.
  virtual ADMXMLNodeImp* newEmpty(CFStringRef name) const { return new ADMXMLNodeImp(name); }
  void copyNodeInto(ADMXMLNodeImp* copy) const;

 private:
  TRVCFOwner<CFStringRef> _name;
  TRVCFOwner<CFTypeRef> _userInfo;
  std::vector<ObjectOwner<ADMXMLNodeImp>> _children;
  TRVCFOwner<CFStringRef> _content;
  int _kind = kElement;
};

class DM_EXPORT ADMXMLElementImp : public ADMXMLNodeImp {
 public:
  explicit ADMXMLElementImp(CFStringRef name = nullptr);
  ~ADMXMLElementImp() override;
  // The node as an element, or NULL when it is not one.
  static ADMXMLElementImp* elementOf(ADMXMLNodeImp* node) {
    return node && node->kind() == kElement ? dynamic_cast<ADMXMLElementImp*>(node) : nullptr;
  }

  CFDictionaryRef attributes() const { return _attributes; }
  void setAttributes(CFDictionaryRef attributes);  // retained, not copied
  CFIndex elementsCount() const { return _elementsCount; }

  // Appends a child: an element is counted and found by its identifier (a
  // later equal identifier takes the entry); text gives its content to this
  // element.
  void addElement(ADMXMLNodeImp* node);
  void removeChildren() override;
  void removeAllElements();

  // The name followed by the attribute names (case-insensitive order) and
  // values, run together: it tells siblings apart. Kept once computed.
  CFStringRef elementIdentifier();
  static std::string identifierNamed(CFStringRef name, CFDictionaryRef attributes);
  static std::string identifierNamed(CFStringRef name, CFStringRef value, CFStringRef attribute);

  // Lookups answer nodes this element keeps (not retained), or NULL.
  ADMXMLNodeImp* elementNamed(CFStringRef name) const;  // first child of the name, any kind
  std::vector<ADMXMLNodeImp*> elementsNamed(CFStringRef name) const;
  ADMXMLElementImp* elementNamedWithAttributeValue(CFStringRef name, CFStringRef value, CFStringRef attribute) const;
  ADMXMLElementImp* elementNamedWithAttributes(CFStringRef name, CFDictionaryRef attributes) const;
  // The index-th child element of the name.
  ADMXMLElementImp* elementNamedAtIndex(CFStringRef name, CFIndex index) const;

  // All child elements distinguishable / all alike (more than one).
  bool isMatrix() const;
  bool isArray() const;

  // A parser's element classes may answer these; this class answers none.
  virtual std::vector<ADMXMLElementImp*> elementsForXPath(CFStringRef) { return {}; }
  virtual std::vector<CFStringRef> namespaces() const { return {}; }
  virtual CFStringRef copyStringRepresentation() const { return nullptr; }

  // The element's value as an info tree reads it: a leaf's text; an
  // array's list of its children's values; a matrix's map of its children's
  // identifiers to their values; otherwise NULL. Computed once (kept in the
  // user info); safe from several threads at once.
  CFTypeRef value();

  ADMXMLNodeImp* copy() const override;
  bool isACopyOf(const ADMXMLNodeImp* other) const override;
  // A diagnostic text of the element and its children.
  std::string description() const;

 protected:
  ADMXMLNodeImp* newEmpty(CFStringRef name) const override { return new ADMXMLElementImp(name); }

 private:
  CFIndex _elementsCount = 0;
  TRVCFOwner<CFDictionaryRef> _attributes;
  TRVCFOwner<CFStringRef> _identifier;
  std::unordered_map<std::string, ADMXMLElementImp*> _elementCache;
  bool _valueKnown = false;
};

#endif
