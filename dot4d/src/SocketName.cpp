#include "SocketName.h"

#include <algorithm>

namespace dot4 {

std::string Dot4SafeName(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  std::replace(name.begin(), name.end(), '/', '-');
  for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find("..")) name.erase(at, 2);
  return name;
}

std::string Dot4SocketPrefix(const std::string& manufacturer, const std::string& model, const std::string& serial) {
  return Dot4SafeName(manufacturer) + "_" + Dot4SafeName(model) + "_" + Dot4SafeName(serial);
}

std::string Dot4SocketPath(const std::string& prefix, pid_t pid) {
  return "/tmp/" + prefix + "_QV-COMMAND_" + std::to_string(static_cast<unsigned long>(pid));
}

}  // namespace dot4
