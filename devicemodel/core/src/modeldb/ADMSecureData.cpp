// The model database's ciphers and their key setting.
#include <Core/DMHelpers.h>
#include <Core/DMLog.h>
#include <Core/DMPlugInManager.h>
#include <Core/DMSecureData.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMRC4.h"
#include "support/DMText.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Enciphers and deciphers model database bytes with a key read from a property-list setting. The
// default constructor finds the setting and reads it once; the other constructor takes a ready
// key. encryptData and decryptData both go through processData, where the cipher number selects
// RC4 for 0 and 1, triple DES for 2 and an unchanged copy for other values. Without a key every
// such call returns null. Results are new data objects that the caller releases.
OBJC_REGISTER_CLASS(kADMSecureData,
                    {"ADMSecureData", nullptr, []() -> objc::Object* { return new ADMSecureData(); }, {}, {}});

constexpr std::size_t kPiece = 1024;

// An entry of exactly `size` bytes: data, or a text of 2 * size hexadecimal digits.
bool BytesEntry(CFDictionaryRef dict, CFStringRef key, unsigned char* out, std::size_t size) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  std::string bytes;
  if (value && CFGetTypeID(value) == CFDataGetTypeID()) {
    bytes = dmcore::Bytes(static_cast<CFDataRef>(value));
  } else if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
    const std::string hex = dmcore::UTF8(static_cast<CFStringRef>(value));
    // The text is checked in full before conversion: an entry of 16 bytes needs exactly 32 digits,
    // with no spaces or prefix.
    if (hex.size() != 2 * size || hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return false;
    TRVCFOwner<CFDataRef> data(DMStringExtension::dataFromHexadecimalRepresentation(static_cast<CFStringRef>(value)));
    if (!data) return false;
    bytes = dmcore::Bytes(data);
  }
  // A missing entry or one of another type leaves bytes empty and fails here too. The output is
  // written only after the size matches, so the copy cannot overrun it.
  if (bytes.size() != size) return false;
  std::copy(bytes.begin(), bytes.end(), out);
  return true;
}

// Contents: RC4 over the whole input, as one stream, deciphered straight
// into the data handed out (the one copy of the file's bytes).
CFDataRef ProcessRC4(const DMCipherKey& key, CFDataRef input) {
  const CFIndex size = CFDataGetLength(input);
  if (size <= 0) return nullptr;
  CFMutableDataRef output = CFDataCreateMutable(nullptr, size);
  if (!output) return nullptr;
  // Creation sets only the capacity. The length must be set before the cipher may write through
  // the mutable pointer.
  CFDataSetLength(output, size);
  // Each call starts a new key stream, so an input has to be passed whole and not in separate
  // calls.
  dmcore::RC4 rc4(key.key.data(), key.key.size());
  rc4.Process(CFDataGetBytePtr(input), CFDataGetMutableBytePtr(output), static_cast<std::size_t>(size));
  return output;
}

// Names: two-key triple DES, ECB, block padding.
std::string ProcessDES(const DMCipherKey& key, const std::string& input, bool encrypt) {
  std::string output;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // ECB mode does not use the vector; it is passed only because the call has a place for it.
  if (!context || !EVP_CipherInit_ex(context.get(), EVP_des_ede_ecb(), nullptr, key.key.data(), key.vector.data(),
                                     encrypt ? 1 : 0)) {
    return output;
  }
  // An update may also release a block held back from the previous piece, so its output can exceed
  // the input by up to a block.
  unsigned char buffer[kPiece + EVP_MAX_BLOCK_LENGTH];
  for (std::size_t at = 0; at < input.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, input.size() - at);
    int produced = 0;
    if (!EVP_CipherUpdate(context.get(), buffer, &produced, reinterpret_cast<const unsigned char*>(input.data() + at),
                          static_cast<int>(size))) {
      return output;
    }
    output.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(produced));
  }
  int produced = 0;
  // Emits what the updates held back. When enciphering this is the padded last block, so 5 bytes
  // become 8 and 8 bytes become 16; when deciphering it is the last block with its padding
  // removed.
  if (EVP_CipherFinal_ex(context.get(), buffer, &produced)) {
    output.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(produced));
  }
  return output;
}

}  // namespace

bool DMCipherKey::ReadSetting(CFStringRef path, DMCipherKey& out) {
  std::string file;
  if (!dmcore::UTF8(path, file)) return false;
  TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(file.data()),
                                                                   static_cast<CFIndex>(file.size()), false));
  if (!url) return false;
  TRVCFOwner<CFDataRef> bytes;
  SInt32 error = 0;
  const bool read = CFURLCreateDataAndPropertiesFromResource(nullptr, url, bytes.out(), nullptr, nullptr, &error);
  url = TRVCFOwner<CFURLRef>();
  if (!read || !bytes) return false;
  TRVCFOwner<CFPropertyListRef> plist(
      CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr));
  bytes = TRVCFOwner<CFDataRef>();
  auto dictionary = static_cast<CFDictionaryRef>(plist.get());
  // The type test must come first, since the entries are read through the cast pointer. The key is
  // copied before the vector is read, so a false result can leave the output partly filled and
  // callers must go by the result.
  return plist && CFGetTypeID(plist) == CFDictionaryGetTypeID() &&
         BytesEntry(dictionary, CFSTR("Key"), out.key.data(), out.key.size()) &&
         BytesEntry(dictionary, CFSTR("Vector"), out.vector.data(), out.vector.size());
}

CFStringRef DMCipherKey::CopySettingPath() {
  TRVCFOwner<CFStringRef> plugIns(ADMPlugInManager::copyPlugInFolder());  // .../Resources/PlugIns
  if (!plugIns) return nullptr;
  std::string folder = dmcore::UTF8(plugIns);
  // Removes the last seven characters, turning ".../Resources/PlugIns" into ".../Resources/". This
  // relies on the folder text ending in exactly that name, with no slash after it.
  folder.resize(folder.size() - std::string("PlugIns").size());
  return dmcore::NewString(folder + "DMFCipher.plist");
}

ADMSecureData::ADMSecureData() {
  TRVCFOwner<CFStringRef> path(DMCipherKey::CopySettingPath());
  // A failed read leaves the object usable but without a key, and processData then returns null.
  hasKey_ = path && DMCipherKey::ReadSetting(path, key_);
  if (!hasKey_ && DMIsLoggingEnabled()) {
    DMFLog(CFSTR("errors"), CFSTR("ModelInfo: cannot read the cipher setting '%@'"),
           path ? path.get() : CFSTR("(none)"));
  }
}

ADMSecureData::ADMSecureData(const DMCipherKey& key) : key_(key), hasKey_(true) {}

CFDataRef ADMSecureData::encryptData(CFDataRef data, int cipher) { return processData(data, true, cipher); }

CFDataRef ADMSecureData::decryptData(CFDataRef data, int cipher) { return processData(data, false, cipher); }

CFDataRef ADMSecureData::processData(CFDataRef data, bool encrypt, int cipher) {
  if (!data || !hasKey_) return nullptr;
  // The direction is not passed on, because RC4 applies the same operation both ways.
  if (cipher == 0 || cipher == 1) return ProcessRC4(key_, data);
  const std::string input = dmcore::Bytes(data);
  const std::string output = cipher == 2 ? ProcessDES(key_, input, encrypt) : input;
  // An empty result is reported as null, so callers never receive data of zero length.
  return output.empty() ? nullptr : dmcore::NewData(output);
}

uint32_t ADMSecureData::MD5HashForData(CFDataRef data) { return ADMDataExtension::MD5Hash(data); }
