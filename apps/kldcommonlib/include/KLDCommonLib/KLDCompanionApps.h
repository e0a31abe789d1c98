// The suite's companion applications and their launcher entries: a
// companion "has an entry" when a desktop entry of ours for it lies in the
// user's applications folder ($XDG_DATA_HOME/applications, else
// ~/.local/share/applications). Rows hold what the user chose ("keep" an
// entry or not) beside what was last found on disk; Apply writes and
// removes our entries, never another's. Desktops follow that folder, so no
// process is ended.
#ifndef TRV_KLDCOMMONLIB_KLDCOMPANIONAPPS_H
#define TRV_KLDCOMMONLIB_KLDCOMPANIONAPPS_H

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

// The key that marks an entry as ours, holding the companion's path.
inline constexpr const char* kKLDCompanionPathKey = "X-KLD-Companion-Path";

struct KLD_EXPORT KLDCompanionRow {
    std::string path;
    bool keep = false;
    bool operator==(const KLDCompanionRow& other) const { return path == other.path && keep == other.keep; }
};

// What the application's resource lists.
struct KLD_EXPORT KLDCompanionConfig {
    std::vector<std::string> applicationPaths;   // in display order
    std::vector<std::string> infoPlistSuffixes;  // path + suffix: a property list with the display name
    std::vector<std::string> watchedFolders;     // their modification times are watched
    std::string applicationsFolder;              // empty: the user's
};

// A folder and its modification time when last seen.
struct KLD_EXPORT KLDWatchedFolder {
    std::string path;
    timespec modified{};
};

class KLD_EXPORT KLDCompanionApps {
public:
    // Null when no companion is installed.
    static std::unique_ptr<KLDCompanionApps> make(KLDCompanionConfig config);

    static std::string userApplicationsFolder();
    // An executable file, or a bundle folder whose Contents/MacOS holds an
    // executable of its name; none otherwise.
    static std::optional<std::string> executableOf(const std::string& path);
    // The folders in order up to the first that does not exist.
    static std::vector<KLDWatchedFolder> watchList(const std::vector<std::string>& folders);

    const std::vector<KLDCompanionRow>& rows() const { return rows_; }
    const std::vector<KLDCompanionRow>& found() const { return found_; }
    bool isChanged() const { return rows_ != found_; }
    void setKeep(std::size_t row, bool keep);
    // Writes and removes entries as the rows say; then the rows are what is
    // found. False when an entry could not be written or removed.
    bool apply();
    // The rows become what was found.
    void discardChanges() { rows_ = found_; }

    // A companion folder changed: the rows are read again, a companion still
    // listed keeping the user's pending choice.
    void presenceCorrection();
    // The entries changed: a row the user did not change follows the disk.
    void entriesCorrection();

    // Ours for the companion, found in the applications folder.
    bool hasEntry(const std::string& path) const;
    bool addEntry(const std::string& path) const;
    bool removeEntry(const std::string& path) const;
    // The display names of the companion's property lists, else its file
    // name without extension.
    std::vector<std::string> displayNames(const std::string& path) const;
    // A symbolic link to the companion in a writable folder, replacing a
    // file of that name.
    static bool createLink(const std::string& folder, const std::string& name, const std::string& destination);

    // The watched folders, and the applications folder, for the checker.
    const std::vector<KLDWatchedFolder>& watchedFolders() const { return watched_; }
    const std::string& applicationsFolder() const { return config_.applicationsFolder; }

private:
    explicit KLDCompanionApps(KLDCompanionConfig config);
    std::vector<KLDCompanionRow> readRows() const;
    // Our entry files for the companion, by file name.
    std::vector<std::string> entriesFor(const std::string& path) const;

    KLDCompanionConfig config_;
    std::vector<KLDCompanionRow> rows_;
    std::vector<KLDCompanionRow> found_;
    std::vector<KLDWatchedFolder> watched_;
};

}  // namespace kld

#endif
