// Read-from-container heuristics: translate, refuse or replace the value a
// settings container offers for a setting before the setting takes it.
#ifndef JOBSETTINGS_AJSREADFROMCONTAINERHEURISTICS_H
#define JOBSETTINGS_AJSREADFROMCONTAINERHEURISTICS_H

#include "heuristics/AJSBaseHeuristic.h"
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Matches an offered paper size to one the setting knows, by name and then by measured size,
// falling back on "custom".
class TRV_EXPORT AJSReadFromContainerPaperSizeHeuristic : public AJSReadFromContainerHeuristic {
public:
    void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) override;
};

// Extends the paper size rule, whose result it reads, so the base must run first.
class TRV_EXPORT AJSReadFromContainerCustomBorderlessHeuristic : public AJSReadFromContainerPaperSizeHeuristic {
public:
    void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) override;
};

// Answers "simplex" while the setting is not applicable.
class TRV_EXPORT AJSReadFromContainerTumbleModeHeuristic : public AJSReadFromContainerHeuristic {
public:
    void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) override;
};

// Replaces the offer with the setting's own object of equal code name.
class TRV_EXPORT AJSReadFromContainerPaperTypeHeuristic : public AJSReadFromContainerHeuristic {
public:
    void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) override;
};

// Keeps the current value while the setting is not applicable.
class TRV_EXPORT AJSReadFromContainerNASkipHeuristic : public AJSReadFromContainerHeuristic {
public:
    void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) override;
};

// Keeps the current value while the lock is on, and resets the setting's weight.
class TRV_EXPORT AJSReadFromContainerSizeInfoHeuristic : public AJSReadFromContainerHeuristic {
public:
    void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) override;
};

// Chooses the value matching integer 4 while the lock has a value other than "true".
class TRV_EXPORT AJSReadFromContainerColorMatchingHeuristic : public AJSReadFromContainerHeuristic {
public:
    void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) override;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
