/*
 * Records an edge at both of its ends, in the source's out set and the target's in set.
 * Constructing an edge just stores its two vertices; Attach enters it in the sets and Detach takes
 * it out again.
 */
#include <jobsettings/AGraphLinks.h>

#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ALinkedVertex::~ALinkedVertex() = default;

void ALinkedVertex::AddOutEdge(AGraphEdge* edge)
{
    out_.insert(edge);
}

void ALinkedVertex::AddInEdge(AGraphEdge* edge)
{
    in_.insert(edge);
}

std::size_t ALinkedVertex::RemoveOutEdge(AGraphEdge* edge)
{
    return out_.erase(edge);
}

std::size_t ALinkedVertex::RemoveInEdge(AGraphEdge* edge)
{
    return in_.erase(edge);
}

AGraphEdgeSet const& ALinkedVertex::GetOutEdges() const
{
    return out_;
}

AGraphEdgeSet const& ALinkedVertex::GetInEdges() const
{
    return in_;
}

ALinkedEdge::ALinkedEdge(std::uint64_t index, AGraphVertex* source, AGraphVertex* target)
    : AGraphEdge(index), source_(source), target_(target)
{
}

ALinkedEdge::~ALinkedEdge() = default;

AGraphVertex* ALinkedEdge::GetSource() const
{
    return source_;
}

AGraphVertex* ALinkedEdge::GetTarget() const
{
    return target_;
}

void ALinkedEdge::Reverse()
{
    // Detach has to run while the old ends are still in place. After the swap it would look in the
    // wrong sets, and the old entries would remain.
    Detach();
    std::swap(source_, target_);
    Attach();
}

void ALinkedEdge::Attach()
{
    source_->AddOutEdge(this);
    target_->AddInEdge(this);
}

void ALinkedEdge::Detach()
{
    source_->RemoveOutEdge(this);
    target_->RemoveInEdge(this);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
