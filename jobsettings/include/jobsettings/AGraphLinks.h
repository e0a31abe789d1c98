// The bookkeeping every concrete graph keeps on its elements: a vertex holds
// its own sets of out- and in-edges, an edge its own source and target.
#ifndef JOBSETTINGS_AGRAPHLINKS_H
#define JOBSETTINGS_AGRAPHLINKS_H

#include <jobsettings/AGraph.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT ALinkedVertex : public AGraphVertex {
public:
    using AGraphVertex::AGraphVertex;
    ~ALinkedVertex() override;

    void AddOutEdge(AGraphEdge* edge) override;
    void AddInEdge(AGraphEdge* edge) override;
    std::size_t RemoveOutEdge(AGraphEdge* edge) override;
    std::size_t RemoveInEdge(AGraphEdge* edge) override;
    AGraphEdgeSet const& GetOutEdges() const override;
    AGraphEdgeSet const& GetInEdges() const override;

protected:
    AGraphEdgeSet out_;
    AGraphEdgeSet in_;
};

class TRV_EXPORT ALinkedEdge : public AGraphEdge {
public:
    ALinkedEdge(std::uint64_t index, AGraphVertex* source, AGraphVertex* target);
    ~ALinkedEdge() override;

    AGraphVertex* GetSource() const override;
    AGraphVertex* GetTarget() const override;
    void Reverse() override;
    void Attach() override;
    void Detach() override;

protected:
    AGraphVertex* source_;
    AGraphVertex* target_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
