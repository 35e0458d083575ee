// Number conversion for every number the program reads, from the user or the
// server.
#pragma once

#include <cstdint>
#include <string_view>

// Converts text as a 32-bit atol does: leading white space, an optional sign,
// then decimal digits up to the first other byte; 0 without digits. A value
// outside the 32-bit range gives the nearest limit instead of wrapping.
std::int32_t ToNumber(std::string_view text);
