/*
 * Stores a graph as index-keyed vertices and edges plus pairs_, which maps an ordered vertex pair
 * to the index of one edge between them. A stored edge has one direction, so AddEdge on an
 * undirected graph stores a mirrored pair. AddEdge and RemoveEdge check their arguments, then hand
 * single directions to AddOneEdge and RemoveOneEdge, which keep edges_, pairs_ and the vertices'
 * edge sets in step. Vertices and edges refer to each other by address, so a copied graph needs a
 * Rebind pass, while Swap changes just the vertices' owner.
 */
#include <jobsettings/AAdjacencyListGraph.h>

#include <trvutils/AQVException.h>

#include "graph/GraphStorage.h"

#include <algorithm>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// ---- vertex ---------------------------------------------------------------

AAdjacencyListGraphVertex::AAdjacencyListGraphVertex(std::uint64_t index, AAdjacencyListGraph* graph)
    : ALinkedVertex(index), graph_(graph)
{
}

AAdjacencyListGraphVertex::~AAdjacencyListGraphVertex() = default;

AGraph* AAdjacencyListGraphVertex::GetGraph() const
{
    return graph_;
}

// Completes a member-wise copy. The copied sets still point at edges of the original graph, so
// each one is replaced by the edge with the same index in graph, whose edges must therefore be in
// place already. Both sets are built before either member changes, so a throw leaves the vertex as
// it was.
void AAdjacencyListGraphVertex::Rebind(AAdjacencyListGraph* graph)
{
    auto remap = [graph](AGraphEdgeSet const& edges) {
        AGraphEdgeSet mapped;
        for (AGraphEdge* edge : edges) {
            AGraphEdge* own = graph->EdgeOrNull(edge->GetIndex());
            if (own == nullptr) {
                throw AQVBadParameterException();
            }
            mapped.insert(own);
        }
        return mapped;
    };
    AGraphEdgeSet out = remap(out_);
    AGraphEdgeSet in = remap(in_);
    out_.swap(out);
    in_.swap(in);
    graph_ = graph;
}

// ---- edge -----------------------------------------------------------------

AAdjacencyListGraphEdge::AAdjacencyListGraphEdge(std::uint64_t index, AGraphVertex* source, AGraphVertex* target)
    : ALinkedEdge(index, source, target)
{
}

AAdjacencyListGraphEdge::~AAdjacencyListGraphEdge() = default;

// Looks up both ends by index through the old pointers, so the graph copied from must still be
// alive. Neither end changes unless both are found.
void AAdjacencyListGraphEdge::Rebind(AAdjacencyListGraph* graph)
{
    AGraphVertex* source = graph->VertexOrNull(source_->GetIndex());
    AGraphVertex* target = graph->VertexOrNull(target_->GetIndex());
    if (source == nullptr || target == nullptr) {
        throw AQVBadParameterException();
    }
    source_ = source;
    target_ = target;
}

// ---- graph ----------------------------------------------------------------

AAdjacencyListGraph::AAdjacencyListGraph(std::size_t count, bool directed, bool multigraph)
    : directed_(directed), multigraph_(multigraph)
{
    for (std::size_t i = 0; i < count; ++i) {
        AddVertex();
    }
}

// Copies through the AGraph interface and keeps the original indices. Walking out-edges alone
// meets an edge once, at its source, and AddOneEdge is used because AddEdge would assign new
// indices and add mirrors of its own.
AAdjacencyListGraph::AAdjacencyListGraph(AGraph const& other)
    : AGraph(), directed_(other.IsDirected()), multigraph_(other.IsMultigraph())
{
    std::vector<AGraphVertex const*> const vertices = other.GetVertices();
    for (AGraphVertex const* vertex : vertices) {
        std::uint64_t const index = vertex->GetIndex();
        auto [it, inserted] = vertices_.try_emplace(index, index, this);
        it->second.SetData(vertex->GetData());
        // Tracking the maximum keeps later additions clear of copied indices: after copying
        // vertices 2 and 7, AddVertex hands out 8.
        lastVertex_ = std::max(lastVertex_, index);
    }
    for (AGraphVertex const* vertex : vertices) {
        for (AGraphEdge const* edge : vertex->GetOutEdges()) {
            AGraphVertex* source = VertexOrNull(edge->GetSource()->GetIndex());
            AGraphVertex* target = VertexOrNull(edge->GetTarget()->GetIndex());
            if (source == nullptr || target == nullptr) {
                throw AQVBadParameterException();
            }
            AddOneEdge(source, target, edge->GetIndex());
            lastEdge_ = std::max(lastEdge_, edge->GetIndex());
        }
    }
}

AAdjacencyListGraph::AAdjacencyListGraph(AAdjacencyListGraph const& other)
    : AGraph(),
      vertices_(other.vertices_),
      edges_(other.edges_),
      lastVertex_(other.lastVertex_),
      lastEdge_(other.lastEdge_),
      directed_(other.directed_),
      multigraph_(other.multigraph_)
{
    for (auto& [index, vertex] : vertices_) {
        vertex.Rebind(this);
    }
    for (auto& [index, edge] : edges_) {
        edge.Rebind(this);
    }
    // The keys are vertex addresses, so they can't be copied over; each pair is rebuilt from this
    // graph's vertices with the same indices.
    for (auto const& [pair, index] : other.pairs_) {
        pairs_.emplace(VertexPair{VertexOrNull(pair.first->GetIndex()), VertexOrNull(pair.second->GetIndex())}, index);
    }
}

AAdjacencyListGraph& AAdjacencyListGraph::operator=(AAdjacencyListGraph const& other)
{
    // Copying first and swapping afterwards means a copy that throws leaves this graph unchanged.
    if (this != &other) {
        AAdjacencyListGraph copy(other);
        Swap(copy);
    }
    return *this;
}

AAdjacencyListGraph::~AAdjacencyListGraph()
{
    // Pairs and edges hold vertex pointers, so the vertices go last.
    pairs_.clear();
    edges_.clear();
    vertices_.clear();
}

void AAdjacencyListGraph::Swap(AAdjacencyListGraph& other) noexcept
{
    vertices_.swap(other.vertices_);
    edges_.swap(other.edges_);
    pairs_.swap(other.pairs_);
    std::swap(lastVertex_, other.lastVertex_);
    std::swap(lastEdge_, other.lastEdge_);
    std::swap(directed_, other.directed_);
    std::swap(multigraph_, other.multigraph_);
    // Map nodes move with the swap; only the vertices' owner changes.
    for (auto& [index, vertex] : vertices_) {
        vertex.graph_ = this;
    }
    for (auto& [index, vertex] : other.vertices_) {
        vertex.graph_ = &other;
    }
}

bool AAdjacencyListGraph::IsMultigraph() const
{
    return multigraph_;
}

bool AAdjacencyListGraph::IsDirected() const
{
    return directed_;
}

bool AAdjacencyListGraph::Owns(AGraphVertex const* vertex) const
{
    return vertex != nullptr && vertex->GetGraph() == this;
}

// Rejects null and foreign vertices as bad parameters. A vertex that names this graph as its owner
// but has another type counts as an internal error.
AAdjacencyListGraphVertex* AAdjacencyListGraph::OwnVertex(AGraphVertex* vertex) const
{
    if (!Owns(vertex)) {
        throw AQVBadParameterException();
    }
    auto* own = dynamic_cast<AAdjacencyListGraphVertex*>(vertex);
    if (own == nullptr) {
        throw AQVInternalException();
    }
    return own;
}

// A const lookup that still hands out a mutable vertex: constness of the graph does not extend to
// its elements. A missing index gives null, which GetVertex turns into an exception.
AGraphVertex* AAdjacencyListGraph::VertexOrNull(std::uint64_t index) const
{
    auto it = vertices_.find(index);
    return it == vertices_.end() ? nullptr : const_cast<AAdjacencyListGraphVertex*>(&it->second);
}

AGraphEdge* AAdjacencyListGraph::EdgeOrNull(std::uint64_t index) const
{
    auto it = edges_.find(index);
    return it == edges_.end() ? nullptr : const_cast<AAdjacencyListGraphEdge*>(&it->second);
}

// Looks at one direction only, from first and to second. Null or foreign vertices give false
// instead of an exception.
bool AAdjacencyListGraph::HasEdge(AGraphVertex const* from, AGraphVertex const* to) const
{
    if (!Owns(from) || !Owns(to)) {
        return false;
    }
    return pairs_.count(VertexPair{from, to}) != 0;
}

AGraphVertex* AAdjacencyListGraph::AddVertex()
{
    // Removal does not lower lastVertex_, so an index isn't handed out again: with vertices 1 to
    // 3, removing 3 and adding one gives 4.
    std::uint64_t const index = lastVertex_ + 1;
    auto [it, inserted] = vertices_.try_emplace(index, index, this);
    lastVertex_ = index;
    return &it->second;
}

void AAdjacencyListGraph::RemoveVertex(AGraphVertex* vertex)
{
    AAdjacencyListGraphVertex* own = OwnVertex(vertex);
    // Indices are collected first because RemoveOneEdge erases from edges_, which would invalidate
    // the loop's iterator. A self-loop matches both conditions but is listed once.
    std::vector<std::uint64_t> doomed;
    for (auto const& [index, edge] : edges_) {
        if (edge.GetSource() == own || edge.GetTarget() == own) {
            doomed.push_back(index);
        }
    }
    for (std::uint64_t index : doomed) {
        RemoveOneEdge(index);
    }
    vertices_.erase(own->GetIndex());
}

std::vector<AGraphVertex*> AAdjacencyListGraph::GetVertices()
{
    return AddressesOf<AGraphVertex>(vertices_);
}

std::vector<AGraphVertex const*> AAdjacencyListGraph::GetVertices() const
{
    return AddressesOf<AGraphVertex const>(vertices_);
}

std::size_t AAdjacencyListGraph::GetVertexCount() const
{
    return vertices_.size();
}

AGraphVertex* AAdjacencyListGraph::GetVertex(std::uint64_t index) const
{
    AGraphVertex* vertex = VertexOrNull(index);
    if (vertex == nullptr) {
        throw AQVNotFoundException();
    }
    return vertex;
}

// Stores a single direction without checks; callers have validated the vertices and chosen an
// unused index. emplace keeps an existing pairs_ entry, so the first of several parallel edges
// stays the one found by vertex pair. Attach is called on the element inside the map, whose
// address is the one that lasts.
void AAdjacencyListGraph::AddOneEdge(AGraphVertex* from, AGraphVertex* to, std::uint64_t index)
{
    auto [it, inserted] = edges_.try_emplace(index, index, from, to);
    pairs_.emplace(VertexPair{from, to}, index);
    it->second.Attach();
}

void AAdjacencyListGraph::AddEdge(AGraphVertex* from, AGraphVertex* to)
{
    OwnVertex(from);
    OwnVertex(to);
    // Everything is checked before anything changes.
    bool const back = !directed_ && from != to;
    if (!multigraph_ && (HasEdge(from, to) || (back && HasEdge(to, from)))) {
        throw AQVBadParameterException();
    }
    AddOneEdge(from, to, ++lastEdge_);
    if (back) {
        AddOneEdge(to, from, ++lastEdge_);
    }
}

void AAdjacencyListGraph::RemoveOneEdge(std::uint64_t index)
{
    auto it = edges_.find(index);
    if (it == edges_.end()) {
        return;
    }
    AAdjacencyListGraphEdge& edge = it->second;
    // Detaching first keeps this edge out of the source's out-edges, so the search below can't
    // choose it as its own replacement.
    edge.Detach();
    VertexPair const pair{edge.GetSource(), edge.GetTarget()};
    auto entry = pairs_.find(pair);
    // Only the edge that pairs_ names needs a replacement. With parallel edges 4 and 6 and pairs_
    // naming 4, removing 6 leaves the entry alone, while removing 4 points it at 6.
    if (entry != pairs_.end() && entry->second == index) {
        pairs_.erase(entry);
        // A parallel edge of a multigraph keeps the pair reachable.
        for (AGraphEdge* other : edge.GetSource()->GetOutEdges()) {
            if (other->GetTarget() == edge.GetTarget()) {
                pairs_.emplace(pair, other->GetIndex());
                break;
            }
        }
    }
    edges_.erase(it);
}

void AAdjacencyListGraph::RemoveOneEdge(AGraphVertex* from, AGraphVertex* to)
{
    // at() throws when the pair is missing, so RemoveEdge confirms each direction beforehand.
    RemoveOneEdge(pairs_.at(VertexPair{from, to}));
}

void AAdjacencyListGraph::RemoveEdge(AGraphVertex* from, AGraphVertex* to)
{
    if (!Owns(from) || !Owns(to)) {
        throw AQVBadParameterException();
    }
    bool const back = !directed_ && from != to;
    // Both directions are confirmed before either is removed, so a rejected call changes nothing.
    // In a multigraph one edge per direction goes and its parallels remain.
    if (!HasEdge(from, to) || (back && !HasEdge(to, from))) {
        throw AQVBadParameterException();
    }
    RemoveOneEdge(from, to);
    if (back) {
        RemoveOneEdge(to, from);
    }
}

AGraphEdge* AAdjacencyListGraph::GetEdge(std::uint64_t index) const
{
    AGraphEdge* edge = EdgeOrNull(index);
    if (edge == nullptr) {
        throw AQVNotFoundException();
    }
    return edge;
}

AGraphEdge* AAdjacencyListGraph::GetEdgeBetween(AGraphVertex const* from, AGraphVertex const* to) const
{
    if (!Owns(from) || !Owns(to)) {
        return nullptr;
    }
    // Rejects a vertex that names this graph as owner but is not the object stored under its
    // index.
    if (VertexOrNull(from->GetIndex()) != from || VertexOrNull(to->GetIndex()) != to) {
        throw AQVBadParameterException();
    }
    auto it = pairs_.find(VertexPair{from, to});
    if (it == pairs_.end()) {
        throw AQVNotFoundException();
    }
    return EdgeOrNull(it->second);
}

// Adds a reverse edge for the connected pairs and clears the directed flag. With allEdges false,
// pairs that already run both ways are skipped: given 1 a to b, 2 b to a and 3 a to c, only 3
// gains a mirror, edge 4 from c to a. With allEdges true, a mirror is added even where a reverse
// exists.
void AAdjacencyListGraph::MakeUndirected(bool allEdges)
{
    if (!directed_) {
        return;
    }
    // The pass works on the edges as they were when it started, so it never
    // mirrors an edge it has added itself; it takes them in index order (one
    // edge per vertex pair), so the new edges' indices do not depend on where
    // the vertices live in memory.
    std::vector<std::pair<VertexPair, std::uint64_t>> snapshot;
    for (auto const& [index, edge] : edges_) {
        auto entry = pairs_.find(VertexPair{edge.GetSource(), edge.GetTarget()});
        if (entry != pairs_.end() && entry->second == index) {
            snapshot.emplace_back(entry->first, index);
        }
    }
    // Without multigraph support a second edge for the same ordered pair is not allowed, so the
    // conflict is detected before the first edge is added.
    if (allEdges && !multigraph_) {
        for (auto const& [pair, index] : snapshot) {
            if (pairs_.count(VertexPair{pair.second, pair.first}) != 0) {
                throw AQVBadParameterException();
            }
        }
    }
    for (auto const& [pair, index] : snapshot) {
        VertexPair const back{pair.second, pair.first};
        // A self-loop finds itself here and is skipped as well.
        if (!allEdges && pairs_.count(back) != 0) {
            continue;
        }
        std::uint64_t const newIndex = ++lastEdge_;
        AddOneEdge(const_cast<AGraphVertex*>(back.first), const_cast<AGraphVertex*>(back.second), newIndex);
        // The mirror starts with the data of the edge it was made from.
        edges_.at(newIndex).SetData(edges_.at(index).GetData());
    }
    directed_ = false;
}

// Changes just the flag, so mirrored edges stay behind as two independent directed edges. Returns
// true if the graph was already directed.
bool AAdjacencyListGraph::MakeDirected()
{
    bool const was = directed_;
    directed_ = true;
    return was;
}

void AAdjacencyListGraph::Reverse()
{
    if (!directed_) {
        return;
    }
    for (auto& [index, edge] : edges_) {
        edge.Reverse();
    }
    // pairs_ is keyed by source and target, so it must turn together with the edges or lookups
    // would still answer for the old direction.
    ReverseEveryPair(pairs_);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
