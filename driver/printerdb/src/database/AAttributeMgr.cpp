/*
 * Builds one attribute tree out of XML description files below a root folder and answers lookups
 * in it, together with a table of named variables. Load picks the start files, LoadList parses
 * each one followed by the files it includes, and the trees are then merged into the first, which
 * becomes root_. loadedFiles_ records what has been parsed, both to skip repeats and to number the
 * files. GetAttribute throws until a Load has succeeded. Variables set before a Load are dropped
 * by it, so they have to be set again afterwards.
 */
#include <printerdb/AAttributeMgr.h>

#include "AAttribXMLParser.h"

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

using trvutils::AQVString;

namespace {

// Puts a slash at the seam and strips those that lead the entry: "/db/" and "/a.xml" give
// "/db/a.xml". Entries that Load makes for an empty subfolder do start with a slash.
std::string JoinPath(std::string const& folder, std::string const& entry)
{
    std::string path = folder;
    std::size_t start = 0;
    while (start < entry.size() && entry[start] == '/')
        ++start;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + entry.substr(start);
}

// Description files are named by paths below the database folder; a ".."
// component (from a queue's PPD or a description file) would leave it.
void RequireBelowRoot(AQVString const& entry)
{
    std::string text = entry.GetUTF8String();
    // Compares whole components, so "a/../b" throws while "a..b" passes. The last piece sets start
    // to size + 1, which ends the loop; <= lets an empty piece after a trailing slash be looked at
    // too.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0) {
            std::string message = "Path outside the database folder in AAttributeMgr::Load: " + text;
            throw trvutils::AQVBadParameterException(message.c_str());
        }
        start = end + 1;
    }
}

}  // namespace

ASharedObject<AAttributeMgr>* AAttributeMgr::Create()
{
    return ASharedObject<AAttributeMgr>::Create();
}

AAttributeMgr::AAttributeMgr() = default;

AAttributeMgr::~AAttributeMgr() = default;

// Judges the last path component by its text alone, without asking the disk: "sub/a.xml" passes,
// while ".xml", "a~1.xml" and "a.XML" do not.
bool AAttributeMgr::IsAcceptableFileName(AQVString const& name)
{
    std::string text = name.GetUTF8String();
    std::size_t slash = text.rfind('/');
    std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    if (last.size() < 4 || last.compare(last.size() - 4, 4, ".xml") != 0)
        return false;
    if (last.find('~') != std::string::npos)
        return false;
    // isalnum is undefined for negative arguments, which UTF-8 bytes above 0x7F are where char is
    // signed; hence the cast.
    return std::isalnum(static_cast<unsigned char>(last[0])) != 0;
}

void AAttributeMgr::Load(AQVString const& rootPath, LoadType loadType, AAttribLoadPolicy& policy,
                         AQVString const& subFolder)
{
    std::error_code error;
    std::string root = rootPath.GetUTF8String();
    if (root.empty() || !std::filesystem::exists(root, error))
        throw trvutils::AQVBadParameterException("Bad Root Path in AAttributeMgr::Load");
    rootFolder_ = root;

    // Old state goes before anything new is read. A Load that throws from here on leaves no tree,
    // while one that fails the root check above keeps the previous tree. A stale loadedFiles_
    // would make LoadList skip files.
    root_.reset();
    variables_.reset();
    loadedFiles_.clear();

    RequireBelowRoot(subFolder);
    std::vector<AQVString> entries;
    // A subFolder that itself looks like a description file is the single start file. Otherwise it
    // is a folder, whose direct entries are listed without descending further.
    if (IsAcceptableFileName(subFolder)) {
        entries.push_back(subFolder);
    } else {
        std::string folder = subFolder.IsEmpty() ? root : JoinPath(root, subFolder.GetUTF8String());
        std::vector<AQVString> names;
        std::filesystem::directory_iterator it(folder, error);
        if (error)
            throw trvutils::AQVInternalException("Invalid content of directory.");
        // On failure increment(error) yields the end iterator, so the loop merely stops; the check
        // after it tells a failed listing from a finished one.
        for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
            AQVString name(it->path().filename().string().c_str());
            if (IsAcceptableFileName(name))
                names.push_back(name);
        }
        if (error)
            throw trvutils::AQVInternalException("Invalid content of directory.");
        // Listings come in no fixed order; sorting makes the file whose node
        // wins a merge the same on every machine.
        std::sort(names.begin(), names.end());
        for (AQVString const& name : names) {
            AQVString entry(subFolder);
            entry.Append("/");
            entry.Append(name);
            entries.push_back(entry);
        }
    }

    AttribLoadContext context{loadType, &policy, this};
    std::vector<std::unique_ptr<AAttribute>> trees;
    LoadList(entries, &context, trees);
    // Reached when the folder holds no acceptable file name. Without this check trees[0] below
    // would not exist.
    if (trees.empty())
        throw trvutils::AQVInternalException("Tree loading failed.");
    // Later trees are merged into the first in load order. The vector still owns them and frees
    // them on return; root_ is set only once all merges are through.
    for (std::size_t i = 1; i < trees.size(); ++i)
        trees[0]->MergeWith(policy, trees[i].get());
    root_ = std::move(trees[0]);
}

// Works depth first: if a.xml includes b.xml and c.xml, the trees come out as a, b, whatever b
// includes, then c. The context must point to an AttribLoadContext, since the cast cannot check
// it.
void AAttributeMgr::LoadList(std::vector<AQVString> const& entries, void const* context,
                             std::vector<std::unique_ptr<AAttribute>>& trees)
{
    auto const& loadContext = *static_cast<AttribLoadContext const*>(context);
    for (AQVString const& entry : entries) {
        // A file named twice yields one tree, and two files that include each other do not recurse
        // forever.
        if (std::find(loadedFiles_.begin(), loadedFiles_.end(), entry) != loadedFiles_.end())
            continue;
        RequireBelowRoot(entry);
        std::string path = JoinPath(rootFolder_, entry.GetUTF8String());
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            std::string message = "There is no file at this full path: " + path;
            throw trvutils::AQVInternalException(message.c_str());
        }
        std::vector<AQVString> includes;
        trvutils::AUrl file(AQVString(path.c_str()), 0, 0);
        // The current size is the index this entry gets when it is pushed below, so the number
        // given to the parser matches GetLoadedFile.
        std::unique_ptr<AAttribute> tree(AAttribXMLParser::Parse(loadContext, file, loadedFiles_.size(), includes));
        if (!tree) {
            std::string message = "Can't load file: " + path;
            throw trvutils::AQVInternalException(message.c_str());
        }
        // Has to come before the recursive call, or a file that is included again from its own
        // includes would not be found in the list.
        loadedFiles_.push_back(entry);
        trees.push_back(std::move(tree));
        LoadList(includes, context, trees);  // includes right after the file that names them
    }
}

AAttribute* AAttributeMgr::GetAttribute(AAttributePath const& path)
{
    if (!root_)
        throw trvutils::AQVInternalException("fRoot attribute is NULL in AAttributeMgr::GetAttribute");
    return root_->GetRelativeChild(path, true);
}

// A name set for the first time is only stored. Giving a known name a value resets the variable
// links of the loaded tree, even if the value is the same as before.
void AAttributeMgr::SetVariable(AQVString const& name, AQVString const& value)
{
    if (!variables_)
        variables_ = std::make_unique<VariableMap>();
    auto found = variables_->find(name);
    if (found == variables_->end()) {
        variables_->emplace(name, value);
        return;
    }
    found->second = value;
    if (root_)
        root_->ResetVariableLinks();
}

bool AAttributeMgr::GetVariable(AQVString const& name, AQVString& value)
{
    if (!variables_)
        return false;
    auto found = variables_->find(name);
    if (found == variables_->end())
        return false;
    // Written only on success; when the answer is false the caller's value is left as it was.
    value = found->second;
    return true;
}

// Replaces variable names at the very start of the text only, and answers whether any was
// replaced. The loop goes on with the changed text, so with A = "B/x" and B = "/y", visited in
// that order, "A/z" becomes "B/x/z" and then "/y/x/z".
bool AAttributeMgr::ExpandPath(AQVString& text)
{
    if (!variables_)
        return false;
    bool replaced = false;
    for (auto const& [name, value] : *variables_) {
        if (name.IsEmpty() || text.GetLength() < name.GetLength())
            continue;
        if (text.GetSubString(0, name.GetLength()) == name) {
            text.Replace(value, 0, name.GetLength());
            replaced = true;
        }
    }
    return replaced;
}

AQVString AAttributeMgr::GetLoadedFile(unsigned long index)
{
    if (index >= loadedFiles_.size())
        throw trvutils::AQVBadParameterException();
    return loadedFiles_[index];
}

unsigned long AAttributeMgr::GetLoadedFileCount()
{
    return loadedFiles_.size();
}
