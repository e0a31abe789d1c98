// The caller's run handing its record to the helper that pkexec starts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace privhelper {

// Runs `pkexec helper arguments...` with the record on its standard input:
// 0 when that run succeeded, else 255 (the privileged helper's failure, and
// pkexec's own when polkit refuses or it cannot start).
int RunThroughPkexec(char const* pkexec, char const* helper, std::vector<std::string> const& arguments,
                     std::span<std::uint8_t const> record);

}  // namespace privhelper
