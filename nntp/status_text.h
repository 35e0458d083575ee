// How the status text grows when an operation builds it line by line: a
// whole article can be hundreds of megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The least room the text takes when it first has to grow: about what one
// receive brings, so that a small article grows once. Every later room is
// twice the one before, three times a power of two: a text of a round size
// (a power of two and a little) then falls in the middle of a step, not just
// past one, where the old and the new room are held at once for the least
// gain.
constexpr std::size_t kStatusFirstRoom = 48 * 1024;

// Appends |line| and CR LF to |text|. When they do not fit, the text first
// takes room for twice what it can hold (kStatusFirstRoom at least), so an
// article of n bytes grows about log2(n / kStatusFirstRoom) times, on every
// standard library alike.
void AppendLineWithCrlf(std::string& text, std::string_view line);
