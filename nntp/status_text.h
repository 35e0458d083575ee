// How a text grows when an operation builds it piece by piece, as a reply's
// block (reply_block.h) is: a whole article can be hundreds of megabytes,
// and no reply says its size before it has all come.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The least room the text takes when it first has to grow: about what one
// receive brings, so that a small article grows once.
constexpr std::size_t kStatusFirstRoom = 48 * 1024;
// Up to this room every step takes sixteen times the room before. Room that
// has not been written holds address space only, no memory, so a large step
// costs nothing until it is used; what it spares is the copy at each step,
// which writes all that came before into new memory once more. Past this
// room each step doubles, so that the address space asked for stays within
// twice the text.
constexpr std::size_t kStatusLargeRoom = std::size_t{1} << 30;

// The room a text takes when it outgrows |room| by a little.
std::size_t StatusRoomAfter(std::size_t room);

// Makes room for |more| bytes after the text's end. When they do not fit,
// the room becomes sixteen times what it was (kStatusFirstRoom at least,
// kStatusLargeRoom at most), or twice it past kStatusLargeRoom, or what is
// needed when that is more; where the system cannot give that much address
// space, it takes twice the room, and then just what is needed. A text of n
// bytes grows about log16(n / kStatusFirstRoom) times up to kStatusLargeRoom,
// and the peak memory while it grows stays within about twice its size.
void ReserveStatusRoom(std::string& text, std::size_t more);

// Appends |line| and CR LF to |text|, with room made as above.
void AppendLineWithCrlf(std::string& text, std::string_view line);
