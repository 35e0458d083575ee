// How the status text grows when an operation builds it line by line: a
// whole article can be hundreds of megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The least room the text takes when it first has to grow: about what one
// receive brings, so that a small article grows once.
constexpr std::size_t kStatusFirstRoom = 64 * 1024;

// Appends |line| and CR LF to |text|. When they do not fit, the text first
// takes room for twice what it can hold (kStatusFirstRoom at least), so an
// article of n bytes grows about log2(n / kStatusFirstRoom) times, on every
// standard library alike.
void AppendLineWithCrlf(std::string& text, std::string_view line);
