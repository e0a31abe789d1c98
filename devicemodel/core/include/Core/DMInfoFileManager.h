// The file names of the model database: every component of a name is
// lower-cased, enciphered with the names cipher and written as upper-case
// hexadecimal; and the families, whose enciphered names lie in the family
// folder of the framework's own table.
#ifndef TRV_DEVICEMODEL_CORE_DMINFOFILEMANAGER_H
#define TRV_DEVICEMODEL_CORE_DMINFOFILEMANAGER_H

#include <Core/DMExport.h>
#include <Core/DMSecureData.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
DM_EXPORT extern const CFStringRef kDMFKey;              // "DMF"
DM_EXPORT extern const CFStringRef kDMModelName;         // "ModelName"
DM_EXPORT extern const CFStringRef kDMFamilyName;        // "FamilyName"
DM_EXPORT extern const CFStringRef kDMDefaultModelName;  // "Default"
DM_EXPORT extern const CFStringRef kDMDefaultModelFile;  // "Default"
}

class DM_EXPORT ADMInfoFileManager : public objc::Object {
 public:
  // `tableFolder`: the folder of the framework's own table (its family
  // folder lies in it); NULL for none. `secureData` is retained.
  ADMInfoFileManager(CFStringRef tableFolder, ADMSecureData* secureData);
  ~ADMInfoFileManager() override;

  // The enciphered relative path of a file name ("ModelName/Quenby"); NULL
  // when no component could be enciphered. Not retained by the caller: a
  // new reference.
  CFStringRef copyRealFileNameForFile(CFStringRef fileName);
  // The family names, deciphered from the family folder's entry names in
  // name order (built once).
  std::vector<std::string> familyList();
  // The first family whose name occurs in the model name (without regard
  // to case); NULL when none does. A new reference.
  CFStringRef copyFamilyNameForModel(CFStringRef modelName);
  // One name component (already lower-cased) enciphered, as hexadecimal
  // text; "" when the cipher gives nothing.
  std::string realComponent(const std::string& component);
  // A component's clear text from its hexadecimal enciphered form; false
  // when it does not decipher.
  bool clearComponent(const std::string& hex, std::string& out);

 private:
  void BuildFamilies(const std::string& folder, int depth);
  ObjectOwner<ADMSecureData> secureData_;
  std::string pathToFamily_;
  std::map<std::string, std::string> fileNameCache_;
  std::vector<std::string> familyList_;
  bool familiesBuilt_ = false;
  std::mutex lock_;
};

#endif
