// The node of the printer-description database: lookups by name and path,
// links (inherited children, text and value), listings, merging of the
// trees of several files, typed values, picks and matrices.
#ifndef PRINTERDB_AATTRIBUTE_H
#define PRINTERDB_AATTRIBUTE_H

#include <printerdb/AAttribVal.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/AXMLNode.h>

#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <map>
#include <vector>

class AAttribLoadPolicy;
class AAttribute;
class IAttributeMgr;

// Orders matrix cell keys piece by piece; a prefix sorts first.
struct MatrixKeyLess {
    bool operator()(std::vector<trvutils::AQVString> const& a, std::vector<trvutils::AQVString> const& b) const;
};
using AttribMatrix = std::map<std::vector<trvutils::AQVString>, AAttribute*, MatrixKeyLess>;

class AAttribute : public AXMLNode {
public:
    enum LinkState : unsigned int {
        kLinkUnresolved = 0,
        kLinkBroken = 1,
        kLinkResolved = 2,
    };

    AAttribute(CFXMLNodeRef node, IAttributeMgr* manager, unsigned long fileIndex);
    ~AAttribute() override;

    trvutils::AQVString GetIncludeFileName() const override;

    // Lookups. The NoThrow forms answer null; the others raise
    // AQVNotFoundException naming the method, this node's path and the request.
    AAttribute* GetNamedChildNoThrow(trvutils::AQVString const& name, bool followLinks);
    AAttribute* GetNamedChild(trvutils::AQVString const& name, bool followLinks);
    AAttribute* GetRelativeChildNoThrow(AAttributePath const& path, bool followLinks);
    AAttribute* GetRelativeChild(AAttributePath const& path, bool followLinks);
    bool RelativeChildExists(AAttributePath const& path, bool followLinks);
    bool IsNamedChildAvailable(trvutils::AQVString const& name, bool followLinks);
    // The same test for the name of the given node (false for null).
    bool IsNamedChildAvailable(AAttribute const* child, bool followLinks);
    // This node's XML attribute, else (following links) the link target's.
    trvutils::AQVString GetXMLAttribute(trvutils::AQVString const& name, bool* found = nullptr,
                                        bool followLinks = false);
    trvutils::AQVString GetValueText(bool followLinks);
    AAttributePath GetPath() const;
    AAttribute* GetParent() const;
    trvutils::AQVString GetFirstFileForThisAttribute() const;
    // The node this node's link leads to (resolved on first need), or null.
    AAttribute* GetLinkTarget();
    LinkState GetLinkState() const { return linkState_; }
    unsigned long GetFileIndex() const { return fileIndex_; }
    IAttributeMgr* GetManager() const { return manager_; }

    // Children.
    unsigned long GetNumChildren(bool followLinks);
    AAttribute* GetIndexedChild(unsigned long index, bool followLinks = true);
    AAttribute* GetOwnChild(unsigned long index) const { return static_cast<AAttribute*>(GetChildAt(index)); }
    // Available children, own and inherited, in name order.
    void GetChildNames(std::vector<trvutils::AQVString>& names);
    void GetChildren(std::vector<AAttribute*>& children);
    // Available children in document order with "AFTER" placement.
    void GetChildrenByOrder(std::vector<AAttribute*>& children);

    // Tree building and copying.
    void MergeWith(AAttribLoadPolicy& policy, AAttribute* other);
    void ResetVariableLinks();
    // A new dictionary owned by the caller.
    trvutils::ADictionary* CopyToDictionary();

    // Platform conditions.
    static bool IsPlatformSupported(trvutils::AQVString const& platform, trvutils::AQVString const& systemName,
                                    unsigned long systemVersion, trvutils::AQVString const& codeBase);
    bool CheckPlatform(unsigned long systemVersion, trvutils::AQVString const& codeBase);

    // Typed values.
    int GetType(bool followLinks);
    AAttribVal GetValue(bool followLinks);
    void GetSimpleDataVal(double& value, bool followLinks);
    void GetSimpleDataVal(std::int64_t& value, bool followLinks);
    void GetSimpleDataVal(trvutils::AQVString& value, bool followLinks);
    void GetSimpleDataVal(bool& value, bool followLinks);
    void GetSimpleDataVal(trvutils::ABuffer& value, bool followLinks);
    // `maximum` 0 means all children.
    std::vector<AAttribVal>& GetArray(std::vector<AAttribVal>& values, bool followLinks, unsigned long maximum);
    AAttribValPick GetPick(bool followLinks);

    bool GetChildBooleanVal(AAttributePath const& path);
    bool GetChildBooleanVal(AAttributePath const& path, bool defaultValue);
    double GetChildFloatVal(AAttributePath const& path);
    double GetChildFloatVal(AAttributePath const& path, double defaultValue);
    std::int64_t GetIntegerValForChild(AAttributePath const& path);
    std::int64_t GetIntegerValForChild(AAttributePath const& path, std::int64_t defaultValue);
    trvutils::AQVString GetChildStringVal(AAttributePath const& path);
    trvutils::AQVString GetChildStringVal(AAttributePath const& path, trvutils::AQVString const& defaultValue);
    trvutils::ABuffer GetChildDataVal(AAttributePath const& path);
    trvutils::ABuffer GetChildDataVal(AAttributePath const& path, trvutils::ABuffer const& defaultValue);

    void GetChildrenValues(std::map<trvutils::AQVString, AAttribVal>& values);

    AttribMatrix GetMatrixElements();
    AAttribute* GetMatrixCell(std::vector<trvutils::AQVString> const& values);
    std::vector<trvutils::AQVString> GetMatrixAxes();

private:
    void ResolveLink();
    bool LinkLeadsBackHere(AAttribute* target) const;
    AAttributePath SubstituteVariables(AAttributePath const& path) const;
    void FillNameMap(std::map<trvutils::AQVString, AAttribute*>& map);
    void FillOrderedList(std::vector<std::pair<trvutils::AQVString, AAttribute*>>& list);
    void CopyInto(trvutils::ADictionary& dictionary, std::vector<AAttribute*>& copying, std::size_t& copied);
    void RequireMatrix(char const* method);

    AAttribute* linkTarget_ = nullptr;
    LinkState linkState_ = kLinkUnresolved;
    bool weak_ = false;
    bool usesVariables_ = false;
    unsigned long fileIndex_;
    IAttributeMgr* manager_;
};

// Finds a value in a sorted table of (text, number) entries.
struct LookupTableEntry {
    char const* text;
    int number;
};
int LookupInTable(trvutils::AQVString const& text, LookupTableEntry const* table, unsigned long count);

namespace PrinterInfoHelpr {
// The first available child of `node` whose value at `path` equals `value`.
AAttribute* FindAttribByChildValue(AAttribute* node, AAttributePath const& path, AAttribVal const& value);
}  // namespace PrinterInfoHelpr

#endif
