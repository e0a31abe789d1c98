// A view over another graph: a chosen subset of its vertices and the edges
// among them. User data is the underlying elements'; search data is the
// view's own. The view must not outlive the underlying graph.
#ifndef JOBSETTINGS_AFILTERGRAPH_H
#define JOBSETTINGS_AFILTERGRAPH_H

#include <jobsettings/AGraphLinks.h>

#include <map>
#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AFilterGraph;

class TRV_EXPORT AFilterGraphVertex : public ALinkedVertex {
public:
    AFilterGraphVertex(AGraphVertex* underlying, AFilterGraph* graph);
    AFilterGraphVertex(AFilterGraphVertex const&) = delete;
    AFilterGraphVertex& operator=(AFilterGraphVertex const&) = delete;
    ~AFilterGraphVertex() override;

    void SetData(std::any const& data) override;
    std::any GetData() const override;

    AGraph* GetGraph() const override;

    AGraphVertex* GetUnderlying() const { return underlying_; }

private:
    AGraphVertex* underlying_;
    AFilterGraph* graph_;
};

class TRV_EXPORT AFilterGraphEdge : public ALinkedEdge {
public:
    AFilterGraphEdge(AFilterGraphVertex* source, AFilterGraphVertex* target, AGraphEdge* underlying);
    AFilterGraphEdge(AFilterGraphEdge const&) = delete;
    AFilterGraphEdge& operator=(AFilterGraphEdge const&) = delete;
    ~AFilterGraphEdge() override;

    void SetData(std::any const& data) override;
    std::any GetData() const override;

    AGraphEdge* GetUnderlying() const { return underlying_; }

private:
    AGraphEdge* underlying_;
};

class TRV_EXPORT AFilterGraph : public AGraph {
public:
    // An empty view; a null underlying graph raises AQVBadParameterException.
    explicit AFilterGraph(AGraph* underlying);
    // A view of the given vertices and every edge among them.
    AFilterGraph(AGraph* underlying, std::vector<AGraphVertex*> const& vertices);
    AFilterGraph(AFilterGraph const&) = delete;
    AFilterGraph& operator=(AFilterGraph const&) = delete;
    ~AFilterGraph() override;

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

    // Includes a vertex of the underlying graph and the edges between it and
    // the vertices already included; returns the view's vertex.
    virtual AGraphVertex* IncludeVertex(AGraphVertex* underlying);
    // Drops a vertex of this view and its edges; the underlying graph stays.
    virtual void ExcludeVertex(AGraphVertex* vertex);

private:
    using VertexPair = std::pair<AGraphVertex const*, AGraphVertex const*>;

    AFilterGraphVertex* OwnVertex(AGraphVertex const* vertex) const;
    AFilterGraphVertex* Included(AGraphVertex const* underlying) const;
    void IncludeEdge(AGraphEdge* underlying);
    void ExcludeEdge(AFilterGraphEdge* edge);

    AGraph* underlying_;
    std::map<std::uint64_t, AFilterGraphVertex> vertices_;
    std::map<std::uint64_t, AFilterGraphEdge> edges_;
    std::map<VertexPair, std::uint64_t> pairs_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
