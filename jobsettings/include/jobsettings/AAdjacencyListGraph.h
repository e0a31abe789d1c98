// A graph that owns its vertices and edges. Indices of vertices and of edges
// are counted separately from 1 and never reused; an undirected graph keeps
// every edge as two directed edges, one in each direction.
#ifndef JOBSETTINGS_AADJACENCYLISTGRAPH_H
#define JOBSETTINGS_AADJACENCYLISTGRAPH_H

#include <jobsettings/AGraphLinks.h>

#include <map>
#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AAdjacencyListGraph;

class TRV_EXPORT AAdjacencyListGraphVertex : public ALinkedVertex {
public:
    AAdjacencyListGraphVertex(std::uint64_t index, AAdjacencyListGraph* graph);
    AAdjacencyListGraphVertex(AAdjacencyListGraphVertex const& other) = default;
    ~AAdjacencyListGraphVertex() override;

    AGraph* GetGraph() const override;
    // Takes `graph` as owner and swaps each edge of both sets for the edge
    // of `graph` with the same index.
    virtual void Rebind(AAdjacencyListGraph* graph);

private:
    friend class AAdjacencyListGraph;

    AAdjacencyListGraph* graph_;
};

class TRV_EXPORT AAdjacencyListGraphEdge : public ALinkedEdge {
public:
    AAdjacencyListGraphEdge(std::uint64_t index, AGraphVertex* source, AGraphVertex* target);
    AAdjacencyListGraphEdge(AAdjacencyListGraphEdge const& other) = default;
    ~AAdjacencyListGraphEdge() override;

    // Source and target become the vertices of `graph` with the same indices.
    virtual void Rebind(AAdjacencyListGraph* graph);
};

class TRV_EXPORT AAdjacencyListGraph : public AGraph {
public:
    AAdjacencyListGraph(std::size_t count, bool directed, bool multigraph);
    // A copy of any graph: vertices with their user data, edges without.
    explicit AAdjacencyListGraph(AGraph const& other);
    // A deep copy with user data and search data of every element.
    AAdjacencyListGraph(AAdjacencyListGraph const& other);
    AAdjacencyListGraph& operator=(AAdjacencyListGraph const& other);
    ~AAdjacencyListGraph() override;

    void Swap(AAdjacencyListGraph& other) noexcept;

    bool IsMultigraph() const override;
    bool IsDirected() const override;
    bool HasEdge(AGraphVertex const* from, AGraphVertex const* to) const override;
    AGraphVertex* AddVertex() override;
    void RemoveVertex(AGraphVertex* vertex) override;
    std::vector<AGraphVertex*> GetVertices() override;
    std::vector<AGraphVertex const*> GetVertices() const override;
    std::size_t GetVertexCount() const override;
    AGraphVertex* GetVertex(std::uint64_t index) const override;
    void AddEdge(AGraphVertex* from, AGraphVertex* to) override;
    void RemoveEdge(AGraphVertex* from, AGraphVertex* to) override;
    AGraphEdge* GetEdge(std::uint64_t index) const override;
    AGraphEdge* GetEdgeBetween(AGraphVertex const* from, AGraphVertex const* to) const override;
    void MakeUndirected(bool allEdges) override;
    bool MakeDirected() override;
    void Reverse() override;

private:
    using VertexPair = std::pair<AGraphVertex const*, AGraphVertex const*>;

    bool Owns(AGraphVertex const* vertex) const;
    AAdjacencyListGraphVertex* OwnVertex(AGraphVertex* vertex) const;
    AGraphVertex* VertexOrNull(std::uint64_t index) const;
    AGraphEdge* EdgeOrNull(std::uint64_t index) const;
    void AddOneEdge(AGraphVertex* from, AGraphVertex* to, std::uint64_t index);
    void RemoveOneEdge(std::uint64_t index);
    void RemoveOneEdge(AGraphVertex* from, AGraphVertex* to);

    friend class AAdjacencyListGraphVertex;
    friend class AAdjacencyListGraphEdge;

    std::map<std::uint64_t, AAdjacencyListGraphVertex> vertices_;
    std::map<std::uint64_t, AAdjacencyListGraphEdge> edges_;
    std::map<VertexPair, std::uint64_t> pairs_;
    std::uint64_t lastVertex_ = 0;
    std::uint64_t lastEdge_ = 0;
    bool directed_ = true;
    bool multigraph_ = false;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
