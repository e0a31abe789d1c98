// The blink of newly added devices: each fades out and in three times in
// three seconds, its alpha |cos(pi t)| at t seconds after it was added
// (1 at the start, 0 at half a second, 1 again at the end). The alphas are
// computed on an animation thread of the blinker's own, 15 frames a
// second, under its lock; the thread draws nothing: it asks for a repaint
// (`requestRepaint`, called on the animation thread; the caller hands it
// to the GUI thread), and the GUI thread reads the alphas under the same
// lock. The thread sleeps while nothing blinks and stops, through a flag
// and a condition, when the blinker is destroyed.
#ifndef TRV_QVUTILITY_KLDDEVICEBLINKER_H
#define TRV_QVUTILITY_KLDDEVICEBLINKER_H

#include <KLDCommonLib/KLDDeviceInfo.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kld::utility {

class KLDDeviceBlinker {
public:
    static constexpr double kDuration = 3.0;
    static constexpr double kFrameInterval = 1.0 / 15.0;
    // Seconds on any steady scale.
    using Clock = std::function<double()>;

    // Without `runThread` no thread runs: frames are drawn by calling
    // drawFrame().
    KLDDeviceBlinker(Clock clock, std::function<void()> requestRepaint, bool runThread = true);
    ~KLDDeviceBlinker();
    KLDDeviceBlinker(const KLDDeviceBlinker&) = delete;
    KLDDeviceBlinker& operator=(const KLDDeviceBlinker&) = delete;

    // Starts the blink of each device now; one that blinks already starts
    // over.
    void startAnimateDevices(const std::vector<KLDDeviceInfo>& devices);
    // The alpha of a blinking device, none for one that does not blink.
    std::optional<double> alphaOf(const KLDDeviceInfo& device) const;
    bool isBlinking() const;
    // One frame: every alpha for the clock's time; devices whose three
    // seconds are over stop blinking. Asks for a repaint when something
    // blinked.
    void drawFrame();

private:
    struct Animated {
        KLDDeviceInfo device;
        double start;
        double alpha;
        bool done;
    };
    void animationThreadEntry();

    Clock clock_;
    std::function<void()> requestRepaint_;
    mutable std::recursive_mutex lock_;
    std::condition_variable_any wake_;
    std::vector<Animated> animated_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kld::utility

#endif
