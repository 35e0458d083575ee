// The two user-interface calls of Windows that the program uses, on POSIX.
#pragma once

typedef short SHORT;

#define VK_ESCAPE 0x1B

// The most significant bit of the result is set when the key counts as down.
// Only VK_ESCAPE is known: it is down when the Esc key was pressed at the
// controlling terminal since the last poll (an Esc byte on its own, not the
// start of another key's sequence; see keyboard.cpp). Without a terminal no
// key is down.
SHORT GetAsyncKeyState(int vKey);

// Formats like sprintf, at most 1024 bytes and the terminating NUL, as the
// Windows call does.
int wsprintfA(char* out, const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;
