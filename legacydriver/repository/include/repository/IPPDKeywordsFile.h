// The file in which GETPPD records the main keywords of the options it
// writes: read when the command starts, added to while the PPD is written,
// saved once at the end when something new was added. Over many commands it
// holds the union of every PPD's option keywords, sorted (case-sensitive,
// upper case first) and each once. Two forms: a plain list, one keyword per
// line, and a property list whose "PMPPDKeysSupported" array holds them
// beside the file's other keys.
#ifndef REPOSITORY_IPPDKEYWORDSFILE_H
#define REPOSITORY_IPPDKEYWORDSFILE_H

#include <legacyutility/ClassicTypes.h>

#include <CoreFoundation/CFDictionary.h>

#include <map>
#include <string>

namespace classic {

class IPPDKeywordsFile {
public:
    virtual ~IPPDKeywordsFile();
    // Writes the file when a keyword was added: to a new file beside it,
    // renamed over it, so a failed save leaves the old file whole and raises
    // AQVException naming the file.
    virtual void Save() = 0;
    // True when the keyword is new.
    virtual bool AddKeyword(AQVString const& keyword) = 0;
};

// The keywords in their order, each once.
class AKeywordSet {
public:
    // A keyword of the file as it was read: not a change.
    void Load(AQVString const& keyword);
    // True, and the set modified, when the keyword is new.
    bool Add(AQVString const& keyword);
    bool IsModified() const { return modified_; }
    template <class F>
    void ForEach(F const& f) const
    {
        for (auto const& entry : keywords_)
            f(entry.second);
    }

private:
    std::map<std::u16string, AQVString> keywords_;
    bool modified_ = false;
};

class ASimpleListFile final : public IPPDKeywordsFile {
public:
    // Reads the words of an existing file (blanks and line ends separate
    // them); a missing or unreadable file is an empty list. A file larger
    // than a keyword file can be, or one whose words are no UTF-8 text,
    // raises AQVException.
    explicit ASimpleListFile(char const* path);
    void Save() override;
    bool AddKeyword(AQVString const& keyword) override;

private:
    std::string path_;
    AKeywordSet keywords_;
};

class APlistFile final : public IPPDKeywordsFile {
public:
    // Reads an existing property list (its top level a dictionary, its
    // keyword array, if any, strings) or starts an empty one. Raises
    // AQVException (code -1) "Failed to create property list from XML
    // data." for anything else.
    explicit APlistFile(char const* path);
    void Save() override;
    bool AddKeyword(AQVString const& keyword) override;

private:
    std::string path_;
    TRVCFOwner<CFMutableDictionaryRef> plist_;
    AKeywordSet keywords_;
};

}  // namespace classic

#endif
