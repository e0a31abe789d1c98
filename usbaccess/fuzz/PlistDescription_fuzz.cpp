// Property-list descriptions through their reader, then the clean-up.
#include "DescriptionReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  si::DeviceDescriptionLibrary library;
  si::PlistDescriptionReader reader(library);
  reader.ReadBytes(data, size);
  library.CleanUp();
  return 0;
}
