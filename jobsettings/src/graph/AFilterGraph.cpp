/*
 * Presents a chosen subset of another graph's vertices as a graph of its own. Wrapper vertices and
 * edges share the index of the object they wrap and forward data to it, while the view keeps its
 * own links and pairs_ for the included part. IncludeVertex and ExcludeVertex change the view
 * alone; AddEdge, RemoveVertex, Reverse and the other graph mutators also change the underlying
 * graph. That graph is held by plain pointer and not deleted here, so it must outlive the view.
 */
#include <jobsettings/AFilterGraph.h>

#include <trvutils/AQVException.h>

#include "graph/GraphStorage.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

// ---- vertex ---------------------------------------------------------------

AFilterGraphVertex::AFilterGraphVertex(AGraphVertex* underlying, AFilterGraph* graph)
    : ALinkedVertex(underlying->GetIndex()), underlying_(underlying), graph_(graph)
{
}

AFilterGraphVertex::~AFilterGraphVertex() = default;

// Writes through to the wrapped vertex, so the change is visible in the underlying graph and in
// other views of it.
void AFilterGraphVertex::SetData(std::any const& data)
{
    underlying_->SetData(data);
}

std::any AFilterGraphVertex::GetData() const
{
    return underlying_->GetData();
}

AGraph* AFilterGraphVertex::GetGraph() const
{
    return graph_;
}

// ---- edge -----------------------------------------------------------------

AFilterGraphEdge::AFilterGraphEdge(AFilterGraphVertex* source, AFilterGraphVertex* target, AGraphEdge* underlying)
    : ALinkedEdge(underlying->GetIndex(), source, target), underlying_(underlying)
{
}

AFilterGraphEdge::~AFilterGraphEdge() = default;

void AFilterGraphEdge::SetData(std::any const& data)
{
    underlying_->SetData(data);
}

std::any AFilterGraphEdge::GetData() const
{
    return underlying_->GetData();
}

// ---- view -----------------------------------------------------------------

AFilterGraph::AFilterGraph(AGraph* underlying) : underlying_(underlying)
{
    if (underlying_ == nullptr) {
        throw AQVBadParameterException();
    }
}

// Delegating first rejects a null graph before any vertex is touched. Repeated vertices in the
// list do no harm, since IncludeVertex returns the existing wrapper.
AFilterGraph::AFilterGraph(AGraph* underlying, std::vector<AGraphVertex*> const& vertices) : AFilterGraph(underlying)
{
    for (AGraphVertex* vertex : vertices) {
        IncludeVertex(vertex);
    }
}

AFilterGraph::~AFilterGraph()
{
    // Drops the wrappers only, vertices last because edges and pairs point at them; the underlying
    // graph keeps its contents.
    pairs_.clear();
    edges_.clear();
    vertices_.clear();
}

bool AFilterGraph::IsMultigraph() const
{
    return underlying_->IsMultigraph();
}

bool AFilterGraph::IsDirected() const
{
    return underlying_->IsDirected();
}

// Takes a vertex of this view and checks that it is the very object stored under its index.
// Returns null on a mismatch, leaving each caller to choose between throwing and a negative
// answer.
AFilterGraphVertex* AFilterGraph::OwnVertex(AGraphVertex const* vertex) const
{
    if (vertex == nullptr || vertex->GetGraph() != this) {
        return nullptr;
    }
    auto it = vertices_.find(vertex->GetIndex());
    if (it == vertices_.end() || &it->second != vertex) {
        return nullptr;
    }
    return const_cast<AFilterGraphVertex*>(&it->second);
}

// Goes the other way from OwnVertex: takes an underlying vertex and finds its wrapper. Comparing
// the pointer as well as the index keeps a vertex of another graph with an equal index from
// matching.
AFilterGraphVertex* AFilterGraph::Included(AGraphVertex const* underlying) const
{
    if (underlying == nullptr) {
        return nullptr;
    }
    auto it = vertices_.find(underlying->GetIndex());
    if (it == vertices_.end() || it->second.GetUnderlying() != underlying) {
        return nullptr;
    }
    return const_cast<AFilterGraphVertex*>(&it->second);
}

void AFilterGraph::IncludeEdge(AGraphEdge* underlying)
{
    std::uint64_t const index = underlying->GetIndex();
    // A self-loop arrives twice from IncludeVertex, through the out-edges and the in-edges; the
    // second arrival stops here.
    if (edges_.count(index) != 0) {
        return;
    }
    AFilterGraphVertex* source = Included(underlying->GetSource());
    AFilterGraphVertex* target = Included(underlying->GetTarget());
    if (source == nullptr || target == nullptr) {
        return;
    }
    auto [it, inserted] = edges_.try_emplace(index, source, target, underlying);
    pairs_.emplace(VertexPair{source, target}, index);
    it->second.Attach();
}

void AFilterGraph::ExcludeEdge(AFilterGraphEdge* edge)
{
    std::uint64_t const index = edge->GetIndex();
    // Detached before the search so that the edge cannot replace itself in pairs_. The pair is
    // copied out because the entry holding it is erased.
    edge->Detach();
    VertexPair const pair{edge->GetSource(), edge->GetTarget()};
    auto entry = pairs_.find(pair);
    if (entry != pairs_.end() && entry->second == index) {
        pairs_.erase(entry);
        for (AGraphEdge* other : edge->GetSource()->GetOutEdges()) {
            if (other->GetTarget() == edge->GetTarget()) {
                pairs_.emplace(pair, other->GetIndex());
                break;
            }
        }
    }
    // The edge object is destroyed here, so callers must not use their pointer afterwards.
    edges_.erase(index);
}

// Adds a wrapper and the edges that join it to vertices already in the view. With underlying edges
// 1 from a to b and 2 from b to c, including a brings no edge, b then brings 1 and c brings 2.
// Including a vertex again returns its wrapper without another look at the edges.
AGraphVertex* AFilterGraph::IncludeVertex(AGraphVertex* underlying)
{
    if (underlying == nullptr || underlying->GetGraph() != underlying_) {
        throw AQVBadParameterException();
    }
    if (AFilterGraphVertex* existing = Included(underlying)) {
        return existing;
    }
    // Inserted before the edge scan so that a self-loop finds both of its ends included.
    auto [it, inserted] = vertices_.try_emplace(underlying->GetIndex(), underlying, this);
    for (AGraphEdge* edge : underlying->GetOutEdges()) {
        if (Included(edge->GetTarget()) != nullptr) {
            IncludeEdge(edge);
        }
    }
    for (AGraphEdge* edge : underlying->GetInEdges()) {
        if (Included(edge->GetSource()) != nullptr) {
            IncludeEdge(edge);
        }
    }
    return &it->second;
}

void AFilterGraph::ExcludeVertex(AGraphVertex* vertex)
{
    AFilterGraphVertex* own = OwnVertex(vertex);
    if (own == nullptr) {
        throw AQVBadParameterException();
    }
    // ExcludeEdge detaches edges from the very sets walked here, so they are gathered first.
    // Listing one twice would leave a pointer to an erased edge. The casts hold because
    // IncludeEdge links view vertices through AFilterGraphEdge objects only.
    std::vector<AFilterGraphEdge*> doomed;
    for (AGraphEdge* edge : own->GetOutEdges()) {
        doomed.push_back(static_cast<AFilterGraphEdge*>(edge));
    }
    for (AGraphEdge* edge : own->GetInEdges()) {
        if (edge->GetSource() != own) {  // self-loops are already listed
            doomed.push_back(static_cast<AFilterGraphEdge*>(edge));
        }
    }
    for (AFilterGraphEdge* edge : doomed) {
        ExcludeEdge(edge);
    }
    vertices_.erase(own->GetIndex());
}

// The view decides whether both vertices are included; the edge itself is looked up in the
// underlying graph.
bool AFilterGraph::HasEdge(AGraphVertex const* from, AGraphVertex const* to) const
{
    AFilterGraphVertex* source = OwnVertex(from);
    AFilterGraphVertex* target = OwnVertex(to);
    if (source == nullptr || target == nullptr) {
        return false;
    }
    return underlying_->HasEdge(source->GetUnderlying(), target->GetUnderlying());
}

AGraphVertex* AFilterGraph::AddVertex()
{
    return IncludeVertex(underlying_->AddVertex());
}

void AFilterGraph::RemoveVertex(AGraphVertex* vertex)
{
    AFilterGraphVertex* own = OwnVertex(vertex);
    if (own == nullptr) {
        throw AQVBadParameterException();
    }
    // Read out first, because ExcludeVertex destroys the wrapper. The view lets go of the vertex
    // before the underlying graph removes it.
    AGraphVertex* underlying = own->GetUnderlying();
    ExcludeVertex(own);
    underlying_->RemoveVertex(underlying);
}

std::vector<AGraphVertex*> AFilterGraph::GetVertices()
{
    return AddressesOf<AGraphVertex>(vertices_);
}

std::vector<AGraphVertex const*> AFilterGraph::GetVertices() const
{
    return AddressesOf<AGraphVertex const>(vertices_);
}

std::size_t AFilterGraph::GetVertexCount() const
{
    return vertices_.size();
}

// A vertex that exists in the underlying graph but is not included counts as not found.
AGraphVertex* AFilterGraph::GetVertex(std::uint64_t index) const
{
    auto it = vertices_.find(index);
    if (it == vertices_.end()) {
        throw AQVNotFoundException();
    }
    return const_cast<AFilterGraphVertex*>(&it->second);
}

namespace {

// The newest underlying edge from one vertex to another (a multigraph may
// hold several).
AGraphEdge* NewestEdge(AGraphVertex* from, AGraphVertex* to)
{
    AGraphEdge* newest = nullptr;
    for (AGraphEdge* edge : from->GetOutEdges()) {
        // Relies on later edges having higher indices, as a graph that numbers edges with a rising
        // counter provides.
        if (edge->GetTarget() == to && (newest == nullptr || edge->GetIndex() > newest->GetIndex())) {
            newest = edge;
        }
    }
    return newest;
}

}  // namespace

void AFilterGraph::AddEdge(AGraphVertex* from, AGraphVertex* to)
{
    AFilterGraphVertex* source = OwnVertex(from);
    AFilterGraphVertex* target = OwnVertex(to);
    if (source == nullptr || target == nullptr) {
        throw AQVBadParameterException();
    }
    AGraphVertex* uFrom = source->GetUnderlying();
    AGraphVertex* uTo = target->GetUnderlying();
    // AddEdge returns nothing, so the new edges are found afterwards as the newest in each
    // direction. If an undirected graph stores a-b as 5 and 6, the two searches yield 5 and then
    // 6, even if an older edge 2 from a to b exists. Should the underlying call throw, the view is
    // still unchanged.
    underlying_->AddEdge(uFrom, uTo);
    if (AGraphEdge* edge = NewestEdge(uFrom, uTo)) {
        IncludeEdge(edge);
    }
    if (!IsDirected() && uFrom != uTo) {
        if (AGraphEdge* edge = NewestEdge(uTo, uFrom)) {
            IncludeEdge(edge);
        }
    }
}

void AFilterGraph::RemoveEdge(AGraphVertex* from, AGraphVertex* to)
{
    AFilterGraphVertex* source = OwnVertex(from);
    AFilterGraphVertex* target = OwnVertex(to);
    if (source == nullptr || target == nullptr) {
        throw AQVBadParameterException();
    }
    bool const back = !IsDirected() && source != target;
    auto forward = pairs_.find(VertexPair{source, target});
    auto backward = back ? pairs_.find(VertexPair{target, source}) : pairs_.end();
    if (forward == pairs_.end() || (back && backward == pairs_.end())) {
        throw AQVBadParameterException();
    }
    // Both edges are resolved before the first ExcludeEdge, which edits pairs_.
    AFilterGraphEdge* forwardEdge = &edges_.at(forward->second);
    AFilterGraphEdge* backwardEdge = back ? &edges_.at(backward->second) : nullptr;
    ExcludeEdge(forwardEdge);
    if (backwardEdge != nullptr) {
        ExcludeEdge(backwardEdge);
    }
    underlying_->RemoveEdge(source->GetUnderlying(), target->GetUnderlying());
}

AGraphEdge* AFilterGraph::GetEdge(std::uint64_t index) const
{
    auto it = edges_.find(index);
    if (it == edges_.end()) {
        throw AQVNotFoundException();
    }
    return const_cast<AFilterGraphEdge*>(&it->second);
}

AGraphEdge* AFilterGraph::GetEdgeBetween(AGraphVertex const* from, AGraphVertex const* to) const
{
    AFilterGraphVertex* source = OwnVertex(from);
    AFilterGraphVertex* target = OwnVertex(to);
    if (source == nullptr || target == nullptr) {
        return nullptr;
    }
    auto it = pairs_.find(VertexPair{source, target});
    if (it == pairs_.end()) {
        throw AQVNotFoundException();
    }
    return GetEdge(it->second);
}

void AFilterGraph::MakeUndirected(bool allEdges)
{
    // Directedness lives in the underlying graph, so it has to be tested before the call below
    // changes it.
    if (!IsDirected()) {
        return;
    }
    underlying_->MakeUndirected(allEdges);
    // A list of the present edges is taken because IncludeEdge inserts into edges_ during the
    // loop. Without it, the reverse edges just added could be visited too.
    std::vector<AFilterGraphEdge*> included;
    for (auto& [index, edge] : edges_) {
        included.push_back(&edge);
    }
    for (AFilterGraphEdge* edge : included) {
        if (!allEdges && pairs_.count(VertexPair{edge->GetTarget(), edge->GetSource()}) != 0) {
            continue;
        }
        AGraphVertex* uSource = static_cast<AFilterGraphVertex*>(edge->GetSource())->GetUnderlying();
        AGraphVertex* uTarget = static_cast<AFilterGraphVertex*>(edge->GetTarget())->GetUnderlying();
        // If the view has edge 3 from a to c and the underlying graph added 4 from c to a, the
        // search from c to a yields 4. Parallel edges may lead to the same reverse edge, which
        // IncludeEdge then ignores.
        if (AGraphEdge* back = NewestEdge(uTarget, uSource)) {
            IncludeEdge(back);
        }
    }
}

bool AFilterGraph::MakeDirected()
{
    return underlying_->MakeDirected();
}

void AFilterGraph::Reverse()
{
    if (!IsDirected()) {
        return;
    }
    // Turns the whole underlying graph, including edges outside the view. The view's edges store
    // their own ends, so they and pairs_ must be turned separately.
    underlying_->Reverse();
    for (auto& [index, edge] : edges_) {
        edge.Reverse();
    }
    ReverseEveryPair(pairs_);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
