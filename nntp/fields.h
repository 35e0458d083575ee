// Space-separated fields of a server line. Only the byte 0x20 separates;
// runs of spaces count as one separator.
#pragma once

#include <string_view>

// Returns the field at the front of |rest| (everything before its first
// space) and removes it and the spaces that follow it from |rest|.
std::string_view TakeField(std::string_view& rest);

// Removes the spaces at the front of |rest|.
void SkipSpaces(std::string_view& rest);
