// Fuzz target: one description file through the reader, then through the
// tree: values, links, listings, merging and the dictionary copy.
#include "AAttribXMLParser.h"

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>

#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Calls the accessors of a node, then does the same for its own children. The results are dropped;
// only crashes and unexpected exceptions matter.
void Exercise(AAttribute* node)
{
    try {
        node->GetValue(true);
    } catch (trvutils::AQVException const&) {
    }
    // A separate block, so that a value that throws does not keep the listings from being tried.
    try {
        std::vector<AAttribute*> children;
        node->GetChildrenByOrder(children);
        std::vector<trvutils::AQVString> names;
        node->GetChildNames(names);
        unsigned long count = node->GetNumChildren(true);
        for (unsigned long i = 0; i < count; ++i)
            node->GetIndexedChild(i, true);
        if (node->GetType(true) == AAttribVal::kTypeMatrix) {
            node->GetMatrixAxes();
            AttribMatrix cells = node->GetMatrixElements();
            // An empty matrix has no first cell, and its begin() must not be dereferenced.
            if (!cells.empty())
                node->GetMatrixCell(cells.begin()->first);
        }
    } catch (trvutils::AQVException const&) {
    }
    // Outside both blocks, so the children are visited even when this node has thrown. The
    // recursion goes as deep as the tree.
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        Exercise(node->GetOwnChild(i));
}

// Returns null when the reader throws AQVException; otherwise the caller owns the tree.
std::unique_ptr<AAttribute> Parse(uint8_t const* data, size_t size, LoadType type, AAttribLoadPolicy& policy)
{
    AttribLoadContext context{type, &policy, nullptr};
    std::vector<trvutils::AQVString> includes;
    try {
        return std::unique_ptr<AAttribute>(
            AAttribXMLParser::ParseData(context, data, size, trvutils::AQVString("fuzz"), 0, includes));
    } catch (trvutils::AQVException const&) {
        return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // The static initialiser sets the version once, before the first parse; the comma expression
    // only supplies a value for the bool.
    static bool const versionSet = (trvutils::SetSystemVersion(trvutils::AQVString("10.6.8")), true);
    (void)versionSet;
    // Declared before the trees, so it is destroyed after them.
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    std::unique_ptr<AAttribute> tree = Parse(data, size, kLoadTypeFull, policy);
    if (!tree)
        return 0;
    Exercise(tree.get());
    try {
        // The caller owns the copy, so it is deleted at once to keep inputs from leaking memory.
        delete tree->CopyToDictionary();
    } catch (trvutils::AQVException const&) {
    }
    // The same file merged into itself, and its discovery load.
    std::unique_ptr<AAttribute> again = Parse(data, size, kLoadTypeFull, policy);
    // A second parse gives a separate tree, so the merge never reads from the object it is
    // changing.
    if (again) {
        try {
            tree->MergeWith(policy, again.get());
        } catch (trvutils::AQVException const&) {
        }
        // Runs even after a merge that threw, so a partly merged tree must still be walkable. The
        // source tree is still alive here.
        Exercise(tree.get());
    }
    std::unique_ptr<AAttribute> discovery = Parse(data, size, kLoadTypeDiscovery, policy);
    if (discovery)
        Exercise(discovery.get());
    return 0;
}
