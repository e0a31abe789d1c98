// The driver defaults before CUPS 1.4: a property list (key to string) in
// the user's caches folder, "<bundle identifier>.<queue>.defaults", the
// bundle being the one of the running executable ("CFProcessPath"). Commit
// rewrites the whole file, readable by its owner only.
#ifndef PLATTERLINE_ADRIVERDEFAULTSPLISTIMPL_H
#define PLATTERLINE_ADRIVERDEFAULTSPLISTIMPL_H

#include <printerdb/IDriverDefaultsImpl.h>

#include <map>
#include <string>

class ADriverDefaultsPListImpl : public IDriverDefaultsImpl {
public:
    ADriverDefaultsPListImpl() = default;
    ~ADriverDefaultsPListImpl() override;
    ADriverDefaultsPListImpl(ADriverDefaultsPListImpl const&) = delete;
    ADriverDefaultsPListImpl& operator=(ADriverDefaultsPListImpl const&) = delete;

    // False without a caches folder, bundle identifier or usable queue name;
    // a missing, unreadable or invalid file reads as no defaults.
    bool Open(int mode) override;
    // An empty stored value reads as absent.
    bool GetValue(trvutils::AQVString const& key, trvutils::AQVString& value) override;
    bool SetValue(trvutils::AQVString const& key, trvutils::AQVString const& value) override;
    bool Commit() override;

    std::string const& GetPath() const { return path_; }

private:
    std::string path_;
    std::map<std::string, std::string> defaults_;
};

#endif
