// The abstract graph: vertices and edges handed out as pointers into the
// graph's own storage, and the searches built on them (depth-first search,
// topological order, depth-first forest, strongly connected components).
#ifndef JOBSETTINGS_AGRAPH_H
#define JOBSETTINGS_AGRAPH_H

#include <jobsettings/AGraphElement.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AGraph;
class AGraphEdge;

// Orders edges by their index, so that every walk over a vertex's edges
// follows the order in which the edges were added, whatever their addresses.
struct AGraphEdgeIndexLess {
    bool operator()(AGraphEdge const* a, AGraphEdge const* b) const;
};

using AGraphEdgeSet = std::set<AGraphEdge*, AGraphEdgeIndexLess>;

class TRV_EXPORT AGraphVertex : public AGraphElement {
public:
    using AGraphElement::AGraphElement;
    ~AGraphVertex() override;

    virtual AGraph* GetGraph() const = 0;
    virtual void AddOutEdge(AGraphEdge* edge) = 0;
    virtual void AddInEdge(AGraphEdge* edge) = 0;
    virtual std::size_t RemoveOutEdge(AGraphEdge* edge) = 0;
    virtual std::size_t RemoveInEdge(AGraphEdge* edge) = 0;
    virtual AGraphEdgeSet const& GetOutEdges() const = 0;
    virtual AGraphEdgeSet const& GetInEdges() const = 0;
};

class TRV_EXPORT AGraphEdge : public AGraphElement {
public:
    using AGraphElement::AGraphElement;
    ~AGraphEdge() override;

    virtual AGraphVertex* GetSource() const = 0;
    virtual AGraphVertex* GetTarget() const = 0;
    // Detaches, swaps source and target, attaches again.
    virtual void Reverse() = 0;
    // Enters the edge in the source's out-edges and the target's in-edges.
    virtual void Attach() = 0;
    virtual void Detach() = 0;
};

inline bool AGraphEdgeIndexLess::operator()(AGraphEdge const* a, AGraphEdge const* b) const
{
    return a->GetIndex() < b->GetIndex();
}

// The record of one vertex during a depth-first search.
struct DFSVertexData {
    std::int32_t state = 0;  // 0 undiscovered, 1 discovered, 2 finished
    std::int64_t discoveryTime = -1;
    std::int64_t finishTime = -1;
    AGraphVertex* parent = nullptr;
};

class TRV_EXPORT AGraph {
public:
    AGraph() = default;
    AGraph(AGraph const&) = default;
    AGraph& operator=(AGraph const&) = default;

    virtual bool IsMultigraph() const = 0;
    virtual bool IsDirected() const = 0;
    virtual bool HasEdge(AGraphVertex const* from, AGraphVertex const* to) const = 0;
    virtual AGraphVertex* AddVertex() = 0;
    virtual void RemoveVertex(AGraphVertex* vertex) = 0;
    virtual std::vector<AGraphVertex*> GetVertices() = 0;
    virtual std::vector<AGraphVertex const*> GetVertices() const = 0;
    virtual std::size_t GetVertexCount() const = 0;
    virtual AGraphVertex* GetVertex(std::uint64_t index) const = 0;
    virtual void AddEdge(AGraphVertex* from, AGraphVertex* to) = 0;
    virtual void RemoveEdge(AGraphVertex* from, AGraphVertex* to) = 0;
    virtual AGraphEdge* GetEdge(std::uint64_t index) const = 0;
    virtual AGraphEdge* GetEdgeBetween(AGraphVertex const* from, AGraphVertex const* to) const = 0;
    virtual void MakeUndirected(bool allEdges) = 0;
    // Returns the former directed flag.
    virtual bool MakeDirected() = 0;
    virtual void Reverse() = 0;

    // All vertices by decreasing finish time of a depth-first search.
    virtual std::vector<AGraphVertex*> TopologicalSort();
    // One tree per search root, each in discovery order.
    virtual std::vector<std::vector<AGraphVertex*>> DepthFirstForest();
    // Components in topological order of the component graph.
    virtual std::vector<std::vector<AGraphVertex*>> StronglyConnectedComponents();
    virtual void Print(std::ostream& out) const;

    virtual ~AGraph();
};

// A search callback answers whether the search goes on.
using AGraphSearchCallback = std::function<bool(AGraphVertex*)>;

// The depth-first search engine. Roots come from `order` when given, else
// from GetVertices(); each vertex's search data holds its DFSVertexData
// afterwards. A callback answering false on a root stops the search.
TRV_EXPORT void DepthFirstSearch(AGraph& graph, std::vector<AGraphVertex*> const* order,
                                 AGraphSearchCallback const& discover, AGraphSearchCallback const& finish);

// The search record of a vertex, or null when it has none.
TRV_EXPORT DFSVertexData const* GetDFSVertexData(AGraphElement const* vertex);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
