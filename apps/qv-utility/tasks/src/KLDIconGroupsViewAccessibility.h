// The task grid's accessibility: the grid is a list of its icons and band
// titles (KLDIconGroupsViewAccessibility.cpp).
#ifndef TRV_QVUTILITY_TASKS_KLDICONGROUPSVIEWACCESSIBILITY_H
#define TRV_QVUTILITY_TASKS_KLDICONGROUPSVIEWACCESSIBILITY_H

namespace kld::utility {

class KLDIconGroupsView;

// Makes Qt describe every grid through its interface (once per process).
void KLDInstallIconGroupsViewAccessibility();
// Tells assistive tools that the grid's selected icon changed.
void KLDIconGroupsViewSelectionChanged(KLDIconGroupsView* view);

}  // namespace kld::utility

#endif
