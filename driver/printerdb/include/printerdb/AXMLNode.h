// One node delivered by the XML reader (AXMLItem) and an element or
// document node with children and text (AXMLNode).
#ifndef PRINTERDB_AXMLNODE_H
#define PRINTERDB_AXMLNODE_H

#include <printerdb/ANode.h>

#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <CoreFoundation/CFXMLNode.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <string>
#include <vector>

class AXMLItem {
public:
    // Holds the reader's node (nodes never change once made).
    explicit AXMLItem(CFXMLNodeRef node);
    virtual ~AXMLItem();
    AXMLItem(AXMLItem const&) = delete;
    AXMLItem& operator=(AXMLItem const&) = delete;

    CFXMLNodeRef GetXMLNode() const { return node_.get(); }
    CFXMLNodeTypeCode GetKind() const;
    bool IsAvailable() const { return available_; }
    void SetAvailable(bool available) { available_ = available; }

private:
    TRVCFOwner<CFXMLNodeRef> node_;
    bool available_ = true;
};

class AXMLNode : public AXMLItem, public ANode {
public:
    explicit AXMLNode(CFXMLNodeRef node) : AXMLItem(node) {}
    ~AXMLNode() override;

    // The name of the include file this node names, "" when none.
    virtual trvutils::AQVString GetIncludeFileName() const = 0;

    // The element name; "" for the document.
    trvutils::AQVString GetName() const;

    // The XML attribute of a name. Only elements written with a start and an
    // end tag have XML attributes.
    bool GetOwnXMLAttribute(trvutils::AQVString const& name, trvutils::AQVString& value) const;
    // All XML attributes (empty when there are none).
    trvutils::ADictionary CopyXMLAttributes() const;

    // Takes ownership of a text, CDATA, entity or entity-reference item.
    void AddTextItem(AXMLItem* item) { textItems_.push_back(item); }
    // The element's text as UTF-16 units, references decoded.
    void GetText(trvutils::ABuffer& buffer) const;
    std::u16string GetTextUnits() const;

private:
    CFDictionaryRef Attributes() const;

    std::vector<AXMLItem*> textItems_;
};

// The UTF-16 unit an entity reference of this name stands for.
unsigned short DecodeEntityReference(trvutils::AQVString const& name);

#endif
