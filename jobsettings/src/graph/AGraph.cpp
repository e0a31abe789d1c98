/*
 * Walks a graph depth first and derives a topological order, a depth-first forest and strongly
 * connected components from that walk. The search keeps its record for a vertex (parent, times,
 * state) in the vertex's search data slot, so two searches must not overlap on one graph. The
 * member functions copy out what they need and then empty the slots. After a direct call of
 * DepthFirstSearch the records stay in place and can be read through GetDFSVertexData.
 */
#include <jobsettings/AGraph.h>

#include <jobsettings/AAdjacencyListGraph.h>
#include <trvutils/AQVException.h>

#include <algorithm>
#include <ostream>

namespace com_trv_cups_disc_printer_util_1_0_0 {

AGraphVertex::~AGraphVertex() = default;
AGraphEdge::~AGraphEdge() = default;
AGraph::~AGraph() = default;

namespace {

DFSVertexData& Record(AGraphVertex* vertex)
{
    // The pointer form of any_cast yields null instead of throwing when the slot is empty or holds
    // another type.
    auto* record = std::any_cast<DFSVertexData>(&vertex->GetSearchData());
    if (record == nullptr) {
        // A root handed in by the caller that the search did not prepare.
        vertex->SetSearchData(DFSVertexData{});
        record = std::any_cast<DFSVertexData>(&vertex->GetSearchData());
    }
    return *record;
}

// Visits one root. The walk keeps its own stack so that long chains of
// dependencies cannot exhaust the thread's stack; the order of discovery and
// finishing is that of the recursive formulation.
bool VisitRoot(AGraphVertex* root, std::int64_t& time, AGraphSearchCallback const& discover,
               AGraphSearchCallback const& finish)
{
    // The iterators point into the vertex's own edge set, so a callback must not change the out
    // edges of a vertex still on the stack.
    struct Frame {
        AGraphVertex* vertex;
        AGraphEdgeSet::const_iterator next;
        AGraphEdgeSet::const_iterator end;
    };
    // Discovery and finishing draw on one counter. For a single edge from 0 to 1, vertex 0 gets
    // times 0 and 3, and vertex 1 gets 1 and 2.
    auto discoverVertex = [&](AGraphVertex* vertex, AGraphVertex* parent) {
        DFSVertexData& record = Record(vertex);
        record.parent = parent;
        record.discoveryTime = time++;
        record.state = 1;
        return !discover || discover(vertex);
    };

    // An earlier root may already have reached this vertex; that is no reason to stop the search,
    // hence true.
    if (Record(root).state != 0) {
        return true;
    }
    if (!discoverVertex(root, nullptr)) {
        return false;
    }
    std::vector<Frame> stack;
    stack.push_back({root, root->GetOutEdges().begin(), root->GetOutEdges().end()});
    while (true) {
        Frame& top = stack.back();
        if (top.next != top.end) {
            // Advance the iterator before anything is pushed: push_back may move the frames and
            // leave `top` dangling, which is also why nothing reads `top` after the push.
            AGraphEdge* edge = *top.next++;
            AGraphVertex* target = edge->GetTarget();
            AGraphVertex* parent = top.vertex;
            // When the callback refuses a target, the target keeps state 1 but gets no frame. Its
            // out edges are not followed from here, it gets no finish time, and the walk goes on
            // with the next edge.
            if (Record(target).state == 0 && discoverVertex(target, parent)) {
                stack.push_back({target, target->GetOutEdges().begin(), target->GetOutEdges().end()});
            }
            continue;
        }
        DFSVertexData& record = Record(top.vertex);
        record.finishTime = time++;
        record.state = 2;
        bool const goOn = !finish || finish(top.vertex);
        stack.pop_back();
        if (stack.empty()) {
            return goOn;  // only a root's answer counts
        }
    }
}

void ClearSearchData(AGraph& graph)
{
    for (AGraphVertex* vertex : graph.GetVertices()) {
        vertex->SetSearchData(std::any{});
    }
}

// Groups vertices by tree in discovery order. A null parent marks a root and opens a new tree, so
// back() has a tree to refer to from the first vertex on. With one edge from 0 to 1 and a lone
// vertex 2 the result is {0, 1}, {2}.
std::vector<std::vector<AGraphVertex*>> Forest(AGraph& graph, std::vector<AGraphVertex*> const* order)
{
    std::vector<std::vector<AGraphVertex*>> forest;
    DepthFirstSearch(
        graph, order,
        [&forest](AGraphVertex* vertex) {
            if (Record(vertex).parent == nullptr) {
                forest.emplace_back();
            }
            forest.back().push_back(vertex);
            return true;
        },
        nullptr);
    ClearSearchData(graph);
    return forest;
}

}  // namespace

// Resets the records of the graph's vertices, then visits the roots in `order`, or in the graph's
// own order when it is null. A false answer for a root skips the remaining roots. A null root is
// reported as AQVInternalException, after the roots before it have been visited.
void DepthFirstSearch(AGraph& graph, std::vector<AGraphVertex*> const* order, AGraphSearchCallback const& discover,
                      AGraphSearchCallback const& finish)
{
    try {
        std::vector<AGraphVertex*> const vertices = graph.GetVertices();
        for (AGraphVertex* vertex : vertices) {
            vertex->SetSearchData(DFSVertexData{});
        }
        std::int64_t time = 0;
        for (AGraphVertex* root : order != nullptr ? *order : vertices) {
            if (root == nullptr) {
                throw AQVBadParameterException();
            }
            if (!VisitRoot(root, time, discover, finish)) {
                break;
            }
        }
    } catch (AQVBadParameterException const&) {
        throw AQVInternalException();
    }
}

// Null when no record is present, as before a search or after the slots were cleared. The result
// points into the vertex's slot and ends with the record.
DFSVertexData const* GetDFSVertexData(AGraphElement const* vertex)
{
    return vertex == nullptr ? nullptr : std::any_cast<DFSVertexData>(&vertex->GetSearchData());
}

// Reverses the finishing order, so that in a graph without cycles the source of an edge comes
// before its target. With edges from 0 to 1 and 0 to 2, finishing 1, 2, 0 becomes 0, 2, 1. A cycle
// raises no error.
std::vector<AGraphVertex*> AGraph::TopologicalSort()
{
    std::vector<AGraphVertex*> finished;
    DepthFirstSearch(*this, nullptr, nullptr, [&finished](AGraphVertex* vertex) {
        finished.push_back(vertex);
        return true;
    });
    ClearSearchData(*this);
    std::reverse(finished.begin(), finished.end());
    return finished;
}

std::vector<std::vector<AGraphVertex*>> AGraph::DepthFirstForest()
{
    return Forest(*this, nullptr);
}

std::vector<std::vector<AGraphVertex*>> AGraph::StronglyConnectedComponents()
{
    if (!IsDirected()) {
        return DepthFirstForest();
    }
    // Latest finished first: walking the reversed edges in this order confines each tree to one
    // component. For edges 0 to 1, 1 to 0 and 1 to 2 the order is 0, 1, 2, and the reversed walk
    // gives {0, 1} and {2}.
    std::vector<AGraphVertex*> const order = TopologicalSort();
    AAdjacencyListGraph reversed(*this);
    reversed.Reverse();
    std::vector<AGraphVertex*> reversedOrder;
    reversedOrder.reserve(order.size());
    for (AGraphVertex* vertex : order) {
        reversedOrder.push_back(reversed.GetVertex(vertex->GetIndex()));
    }
    std::vector<std::vector<AGraphVertex*>> components = Forest(reversed, &reversedOrder);
    for (auto& component : components) {
        for (AGraphVertex*& vertex : component) {
            // The trees hold vertices of the local copy, which ends with this function, so they
            // are swapped for this graph's vertices of the same index.
            vertex = GetVertex(vertex->GetIndex());
        }
    }
    return components;
}

void AGraph::Print(std::ostream& out) const
{
    out << "Graph: " << (IsDirected() ? "directed" : "undirected") << ", "
        << (IsMultigraph() ? "multigraph" : "single graph") << '\n';
    for (AGraphVertex const* vertex : GetVertices()) {
        out << "\tVertex " << vertex->GetIndex() << " (" << static_cast<void const*>(vertex) << "): ";
        bool first = true;
        for (AGraphEdge const* edge : vertex->GetOutEdges()) {
            out << (first ? "" : ", ") << edge->GetTarget()->GetIndex();
            first = false;
        }
        out << " (" << (vertex->GetData().has_value() ? "not empty" : "empty") << ")\n";
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
