/*
 * Holds the registries that lead from a heuristic's class name to its creator, and the additional
 * state of set-value heuristics. The set-value overrides run the base version first and then
 * handle the source setting name.
 */
#include "heuristics/AJSBaseHeuristic.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

IJSHeuristic::~IJSHeuristic() = default;
IJSGVHeuristic::~IJSGVHeuristic() = default;
IJSGVVHeuristic::~IJSGVVHeuristic() = default;
IJSGAVVHeuristic::~IJSGAVVHeuristic() = default;
IJSRFCHeuristic::~IJSRFCHeuristic() = default;
IJSSVHeuristic::~IJSSVHeuristic() = default;

template <class I>
ACreatorRegistry<typename HeuristicRegistry<I>::Creator>& HeuristicRegistry<I>::Map()
{
    // Built on first use, so a registrar in another source file can register during static
    // initialisation whatever the order of the files.
    static ACreatorRegistry<Creator> registry;
    return registry;
}

template <class I>
bool HeuristicRegistry<I>::Register(std::string const& name, Creator creator)
{
    return Map().Register(name, creator);
}

template <class I>
typename HeuristicRegistry<I>::Creator HeuristicRegistry<I>::Find(std::string const& name)
{
    return Map().Find(name);
}

// The member definitions are visible in this file alone, so a new heuristic kind needs its own
// instantiation here.
template class HeuristicRegistry<IJSGVHeuristic>;
template class HeuristicRegistry<IJSGVVHeuristic>;
template class HeuristicRegistry<IJSGAVVHeuristic>;
template class HeuristicRegistry<IJSRFCHeuristic>;
template class HeuristicRegistry<IJSSVHeuristic>;

// The target name is the base's setting name, which is not written; Create takes it as an
// argument.
ADictionary AJSSetValueHeuristic::ToDictionary() const
{
    ADictionary data = AJSBaseHeuristic<IJSSVHeuristic>::ToDictionary();
    data.SetData(AQVString("SourceSettingName"), sourceSettingName_);
    return data;
}

void AJSSetValueHeuristic::FromDictionary(ADictionary const& data)
{
    AJSBaseHeuristic<IJSSVHeuristic>::FromDictionary(data);
    data.GetData(AQVString("SourceSettingName"), &sourceSettingName_);
}

void AJSSetValueHeuristic::CopyFrom(IJSSVHeuristic const* other)
{
    AJSBaseHeuristic<IJSSVHeuristic>::CopyFrom(other);
    sourceSettingName_ = other->GetSourceSettingName();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
