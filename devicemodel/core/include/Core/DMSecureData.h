// The ciphers of the model database: file contents with RC4 (ciphers 0 and
// 1), file names with two-key triple DES in ECB mode with block padding
// (cipher 2), and no cipher for any other number. One 16-byte key and one
// 8-byte vector serve all of them; they only keep the shipped data from
// being read as it lies (the install folders, owned by root, keep it
// whole). They are a setting: the property list "DMFCipher.plist" in this
// framework's resources, with the entries "Key" and "Vector" (data, or
// texts of hexadecimal digits).
#ifndef TRV_DEVICEMODEL_CORE_DMSECUREDATA_H
#define TRV_DEVICEMODEL_CORE_DMSECUREDATA_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <array>
#include <cstdint>

struct DM_EXPORT DMCipherKey {
  std::array<unsigned char, 16> key{};
  std::array<unsigned char, 8> vector{};

  // The key and vector of a cipher setting file; false when it cannot be
  // read or its entries are missing or of another size.
  static bool ReadSetting(CFStringRef path, DMCipherKey& out);
  // This framework's setting file.
  static CFStringRef CopySettingPath();
};

class DM_EXPORT ADMSecureData : public objc::Object {
 public:
  enum : int { kContentsCipher = 0, kNamesCipher = 2 };

  ADMSecureData();  // the framework's setting; no key when it cannot be read
  explicit ADMSecureData(const DMCipherKey& key);
  bool hasKey() const { return hasKey_; }

  // New data, or NULL for no input, no key, or nothing produced.
  CFDataRef encryptData(CFDataRef data, int cipher);
  CFDataRef decryptData(CFDataRef data, int cipher);
  // In pieces of 1024 bytes; a piece or the finish that fails ends the work,
  // and what was produced before is the answer.
  CFDataRef processData(CFDataRef data, bool encrypt, int cipher);
  // The MD5 digest read as four little-endian 32-bit words, combined by xor.
  uint32_t MD5HashForData(CFDataRef data);

 private:
  DMCipherKey key_;
  bool hasKey_ = false;
};

#endif
