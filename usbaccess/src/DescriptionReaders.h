// The readers that fill a description library: DDF and library files
// (XML, read through libxml2 when it can be loaded) and property-list
// descriptions. Each answers 0 when the file was read, -1 otherwise; what a
// file added stays even when a later part of it fails.
#ifndef TRV_USBACCESS_DESCRIPTIONREADERS_H
#define TRV_USBACCESS_DESCRIPTIONREADERS_H

#include "DeviceDescriptionLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace si {

// Bounds of every reader: the bytes of one file and the devices, services
// and elements it may add.
inline constexpr std::size_t kMaxDescriptionBytes = 4 << 20;
inline constexpr std::size_t kMaxDevicesPerFile = 4096;
inline constexpr std::size_t kMaxElementsPerFile = 1 << 16;

class DDFReader {
 public:
  explicit DDFReader(DeviceDescriptionLibrary& library);
  ~DDFReader();
  DDFReader(const DDFReader&) = delete;
  DDFReader& operator=(const DDFReader&) = delete;
  int LoadSchema(const std::string& path);
  int ReadLibraryFile(const std::string& path);
  int ReadDescriptionFile(const std::string& path);
  // The same over bytes in memory (fuzzing); validated when a schema is held.
  int ReadDescriptionBytes(const std::uint8_t* bytes, std::size_t length);
  // Why the last file or schema was refused before libxml2 read it (a tag of
  // too many attributes or bytes, a text longer than the reader keeps, an
  // encoding whose markup cannot be checked); empty when it was not.
  const std::string& Refusal() const { return refusal_; }

 private:
  int Read(const std::string* path, const std::uint8_t* bytes, std::size_t length, bool libraryGrammar);
  // libxml2's tree of the bytes, or null (and the refusal) when they
  // exceed the bounds.
  void* ReadDocument(const char* bytes, std::size_t length, const char* name);
  DeviceDescriptionLibrary& library_;
  std::string refusal_;
  void* schema_ = nullptr;
  void* validation_ = nullptr;
};

class PlistDescriptionReader {
 public:
  explicit PlistDescriptionReader(DeviceDescriptionLibrary& library) : library_(library) {}
  int ReadFile(const std::string& path);
  int ReadBytes(const std::uint8_t* bytes, std::size_t length);

 private:
  DeviceDescriptionLibrary& library_;
};

}  // namespace si

#endif
