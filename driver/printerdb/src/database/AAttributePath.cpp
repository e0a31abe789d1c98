/*
 * Holds a path as a list of name components along with its text form, in which the names are
 * separated by spaces. Text given to a constructor is split once, and later edits work on the
 * list. path_ is only a cache of the joined text: each method that changes components_ clears it,
 * and GetPath builds it again on demand.
 */
#include <printerdb/AAttributePath.h>

#include <trvutils/AQVException.h>

using trvutils::AQVString;

AAttributePath::AAttributePath(AQVString const& text)
{
    Split(text);
}

AAttributePath::AAttributePath(CFStringRef text)
{
    Split(AQVString(text));
}

AAttributePath::AAttributePath(char const* text)
{
    Split(AQVString(text));
}

// The name is added as one component without being split, even if it contains a space.
AAttributePath::AAttributePath(AAttributePath const& path, AQVString const& name) : AAttributePath(path)
{
    AddPathComponent(name);
}

AAttributePath::AAttributePath(AAttributePath const& path, CFStringRef name) : AAttributePath(path)
{
    AddPathComponent(name);
}

void AAttributePath::Split(AQVString const& text)
{
    // Parsing fills a local list first, so components_ is replaced in one step.
    std::vector<AQVString> pieces;
    text.ParseDelimitedString(static_cast<unsigned short>(' '), pieces);
    components_.swap(pieces);
    path_.Clear();
}

AAttributePath& AAttributePath::AddPathComponent(AQVString const& name)
{
    components_.push_back(name);
    path_.Clear();
    return *this;
}

AAttributePath& AAttributePath::AddPathComponent(CFStringRef name)
{
    return AddPathComponent(AQVString(name));
}

AQVString AAttributePath::GetPath() const
{
    // An empty path_ means the text is not built yet. Components "tamsel" and "printers" give
    // "tamsel printers"; a path without components stays empty. The method is const but still
    // writes the cache.
    if (path_.IsEmpty() && !components_.empty()) {
        AQVString text(components_[0]);
        for (std::size_t i = 1; i < components_.size(); ++i) {
            text.Append(" ");
            text.Append(components_[i]);
        }
        path_ = text;
    }
    return path_;
}

AQVString AAttributePath::GetPathComponent(std::size_t level) const
{
    if (level >= components_.size())
        throw trvutils::AQVBadParameterException(
            "Invalid level passed to AAttributePath::GetPathComponent - see log for details");
    return components_[level];
}

// Puts all components of the given path in the place of one: level 1 of "a b c" replaced by "x y"
// gives "a x y c". An empty path just removes the component.
AAttributePath& AAttributePath::ReplacePathComponent(std::size_t level, AAttributePath const& path)
{
    if (level >= components_.size())
        throw trvutils::AQVBadParameterException("Invalid level passed to AAttributePath::ReplacePathComponent");
    std::vector<AQVString> replacement(path.components_);  // path may be this path
    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(level));
    components_.insert(components_.begin() + static_cast<std::ptrdiff_t>(level), replacement.begin(),
                       replacement.end());
    path_.Clear();
    return *this;
}

AAttributePath& AAttributePath::RemovePathComponent(std::size_t level)
{
    // kLastLevel stands for the last component. On an empty path it is not translated and fails
    // the range check below.
    if (level == kLastLevel && !components_.empty())
        level = components_.size() - 1;
    if (level >= components_.size())
        throw trvutils::AQVBadParameterException("Bad level value in AAttributePath::RemovePathComponent");
    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(level));
    path_.Clear();
    return *this;
}

std::vector<AQVString> AAttributePath::SubPath(std::size_t start, std::size_t count) const
{
    if (start != 0)
        throw trvutils::AQVBadParameterException("Bad start level passed to AAttributePath::SubPath");
    // A count beyond the end is cut to what is there: three components and a count of 5 give all
    // three.
    std::size_t n = count < components_.size() ? count : components_.size();
    return std::vector<AQVString>(components_.begin(), components_.begin() + static_cast<std::ptrdiff_t>(n));
}
