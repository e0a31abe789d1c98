// The worker of a disc settings transfer: reads the printer's offsets and
// then its diameters, or stores them, and reports the end (kRetrieveTask or
// kApplyTask, with kDone or kFailed). Offsets are tenths of a
// millimetre relative to the configured bases, diameters tenths of a
// millimetre.
#ifndef TRV_DISCTASK_KLDDISCPRINTINGTOOLTHREAD_H
#define TRV_DISCTASK_KLDDISCPRINTINGTOOLTHREAD_H

#include <cstdint>

#include "DiscTask/KLDToolThread.h"

namespace disctask {

class KLDDiscPrintingToolThread : public KLDToolThread {
public:
    enum : int { kRetrieveTask = 0, kApplyTask = 1 };
    // How a task ended.
    enum : int { kFailed = 0, kDone = 1 };

    int32_t topMargine() const { return top_; }
    void setTopMargine(int32_t value) { top_ = value; }
    int32_t leftMargine() const { return left_; }
    void setLeftMargine(int32_t value) { left_ = value; }
    int32_t innerDiameter() const { return inner_; }
    void setInnerDiameter(int32_t value) { inner_ = value; }
    int32_t outerDiameter() const { return outer_; }
    void setOuterDiameter(int32_t value) { outer_ = value; }

    int topBaseMargin() const;
    int leftBaseMargin() const;

    // Run on the worker thread.
    void beginSettingsRetrieving();
    void beginSettingsApplying();

private:
    int32_t top_ = 0;
    int32_t left_ = 0;
    int32_t inner_ = 0;
    int32_t outer_ = 0;
};

// An integer of a nested configuration dictionary; `fallback` when absent.
int ConfigInteger(const QVariantMap& config, std::initializer_list<const char*> path, int fallback = 0);
bool HasConfigValue(const QVariantMap& config, std::initializer_list<const char*> path);

}  // namespace disctask

#endif
