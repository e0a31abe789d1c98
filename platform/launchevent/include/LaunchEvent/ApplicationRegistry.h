// The installed application bundles (in the folder TRV_APPLICATIONS_DIR
// names, /opt/Printers/Varnholt/Applications by default) and the running
// applications (those listening for launch events), by bundle identifier.
#ifndef TRV_LAUNCHEVENT_APPLICATIONREGISTRY_H
#define TRV_LAUNCHEVENT_APPLICATIONREGISTRY_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace launchevent {

std::string ApplicationsFolder();

// The identifier in the Info.plist of the bundle at `bundlePath`.
std::optional<std::string> BundleIdentifierAt(const std::string& bundlePath);
// The program of the bundle at `bundlePath`: the executable its Info.plist
// names in Contents/MacOS, else Contents/MacOS/<the bundle's name without
// ".app">.
std::string BundleExecutableAt(const std::string& bundlePath);
// The bundle of the applications folder with that identifier.
std::optional<std::string> InstalledBundle(std::string_view bundleIdentifier);
// The path of the bundle ("….app") that holds `path`, or empty.
std::string EnclosingBundle(const std::string& path);

// Starts `executable` in a session of its own; false when it cannot be run.
bool StartProgram(const std::string& executable);

// How long a started application is waited for: up to `tries` look-ups of
// its process, with a pause of `step` between two (`pause`, when set, takes
// it instead of the calling thread sleeping).
struct LaunchWait {
  using Pause = std::function<void(std::chrono::milliseconds)>;
  LaunchWait(int tries = 32, std::chrono::milliseconds step = std::chrono::milliseconds(500), Pause pause = {})
      : tries(tries), step(step), pause(std::move(pause)) {}
  int tries;
  std::chrono::milliseconds step;
  Pause pause;
};

// The process of the running application with the identifier, after
// starting `executable` when none runs and waiting for it to listen; it
// returns as soon as a look-up finds it. 0 when it could not be started
// (`started` false) or did not listen in time.
pid_t RunningOrStarted(std::string_view bundleIdentifier, const std::string& executable, const LaunchWait& wait,
                       bool& started);

}  // namespace launchevent

#endif
