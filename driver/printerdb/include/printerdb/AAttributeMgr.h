// The attribute manager: owns the merged tree of the description files, the
// path variables and the list of loaded files.
#ifndef PRINTERDB_AATTRIBUTEMGR_H
#define PRINTERDB_AATTRIBUTEMGR_H

#include <printerdb/IAttributeMgr.h>

#include <trvutils/ASharedObject.h>
#include <trvutils/AQVString.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class AAttribute;

class AAttributeMgr : public IAttributeMgr {
public:
    // A new manager with count 1 and no tree, or null when memory is short.
    static ASharedObject<AAttributeMgr>* Create();

    ~AAttributeMgr() override;

    void Load(trvutils::AQVString const& rootPath, LoadType loadType, AAttribLoadPolicy& policy,
              trvutils::AQVString const& subFolder) override;
    AAttribute* GetAttribute(AAttributePath const& path) override;
    void SetVariable(trvutils::AQVString const& name, trvutils::AQVString const& value) override;
    bool GetVariable(trvutils::AQVString const& name, trvutils::AQVString& value) override;
    bool ExpandPath(trvutils::AQVString& text) override;
    trvutils::AQVString GetLoadedFile(unsigned long index) override;
    unsigned long GetLoadedFileCount() override;

    // Whether a file name (its last "/" component) is a description file:
    // ends with ".xml", has no "~" and begins with a letter or a digit.
    static bool IsAcceptableFileName(trvutils::AQVString const& name);

protected:
    AAttributeMgr();

private:
    struct Descending {
        bool operator()(trvutils::AQVString const& a, trvutils::AQVString const& b) const { return b < a; }
    };
    using VariableMap = std::map<trvutils::AQVString, trvutils::AQVString, Descending>;

    void LoadList(std::vector<trvutils::AQVString> const& entries, void const* context,
                  std::vector<std::unique_ptr<AAttribute>>& trees);

    std::string rootFolder_;
    std::unique_ptr<VariableMap> variables_;
    std::vector<trvutils::AQVString> loadedFiles_;
    std::unique_ptr<AAttribute> root_;
};

#endif
