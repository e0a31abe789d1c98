// A path of node names in the printer-description database, written as one
// text with the names separated by single blanks ("tamsel printers").
#ifndef PRINTERDB_AATTRIBUTEPATH_H
#define PRINTERDB_AATTRIBUTEPATH_H

#include <trvutils/AQVString.h>

#include <CoreFoundation/CFString.h>

#include <cstddef>
#include <vector>

class AAttributePath {
public:
    // The level that names the last component in RemovePathComponent.
    static constexpr std::size_t kLastLevel = static_cast<std::size_t>(-1);

    AAttributePath() = default;
    AAttributePath(trvutils::AQVString const& text);
    AAttributePath(CFStringRef text);
    AAttributePath(char const* text);
    AAttributePath(AAttributePath const& other) = default;
    AAttributePath(AAttributePath const& path, trvutils::AQVString const& name);
    AAttributePath(AAttributePath const& path, CFStringRef name);
    AAttributePath& operator=(AAttributePath const& other) = default;

    AAttributePath& AddPathComponent(trvutils::AQVString const& name);
    AAttributePath& AddPathComponent(CFStringRef name);

    // The components joined by single blanks.
    trvutils::AQVString GetPath() const;
    trvutils::AQVString GetPathComponent(std::size_t level) const;
    // Replaces the component at `level` by all components of `path`.
    AAttributePath& ReplacePathComponent(std::size_t level, AAttributePath const& path);
    // kLastLevel removes the last component.
    AAttributePath& RemovePathComponent(std::size_t level);
    // The first min(count, levels) components; only start 0 is accepted.
    std::vector<trvutils::AQVString> SubPath(std::size_t start, std::size_t count) const;

    std::size_t GetNumLevels() const { return components_.size(); }
    std::vector<trvutils::AQVString> const& GetComponents() const { return components_; }

private:
    void Split(trvutils::AQVString const& text);

    std::vector<trvutils::AQVString> components_;
    mutable trvutils::AQVString path_;  // cache of GetPath; empty when not built
};

#endif
