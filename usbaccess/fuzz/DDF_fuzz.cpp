// DDF documents through the reader (no schema: every element path is
// reached), then the library's clean-up.
#include "DescriptionReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  si::DeviceDescriptionLibrary library;
  si::DDFReader reader(library);
  reader.ReadDescriptionBytes(data, size);
  library.CleanUp();
  return 0;
}
