// Standard output as the console of each system receives it: every call is
// one write of the whole text, bytes unchanged, so that no runtime on the way
// splits a double-byte character across writes or converts it; only into a
// regular file, where no one reads the writes, does a long text go in
// pieces. Where a person reads the console in another character set, the
// text is converted to it on the way (console_charset.h), and lines typed
// there are converted back.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// The most that one write into a regular file takes (POSIX): a longer text
// goes there in pieces of this size.
constexpr std::size_t kFilePieceBytes = 1024 * 1024;

// The text and an end of line. On Windows the end is CR LF, and each LF
// inside the text goes out as CR LF too, as the text-mode console of Windows
// wrote it, so that output redirected to a file is what it always was;
// elsewhere the end is LF and the text goes out as it is.
void WriteStandardOutputLine(std::string_view text);

// The text without an end of line (the prompt), converted in the same way.
void WriteStandardOutput(std::string_view text);

// Whether standard output is a terminal (POSIX) or a console (Windows): a
// person reads it. Found once, at start.
bool StandardOutputIsConsole();

// Unicode text (UTF-8) and an end of line, for the reading view, in the
// character set of the console or terminal it goes to: on POSIX the
// locale's (code page 932 where it names none, or Shift_JIS, or
// TESSAVAR_SJIS_TERMINAL is set), UTF-8 going out as it is where the locale
// is UTF-8; on a Windows console UTF-16 through WriteConsoleW, whatever its
// code page; into a Windows pipe or file the console's output code page. A
// character that the character set cannot write is a '?'. Line ends as in
// WriteStandardOutputLine.
void WriteUnicodeLine(std::string_view utf8);

// The same without an end of line (the prompt).
void WriteUnicode(std::string_view utf8);

// Leaves out the last character of a typed |line| that is the first bytes
// of a longer one, when the bound has cut that character, so that the rest
// runs; on every platform, in the console's character set where lines are
// converted.
void DropCutCharacter(std::string& line);

// A line typed at the console, made code page 932 where the console uses
// another character set. False when it holds a character that code page 932
// cannot write, or bytes that are no character of the console's set (a
// character cut by the line's end among them); each such character is then
// a '?'.
bool TypedLineToShiftJis(std::string& line);

// Opens the file that the typed |name| names: the name in the console's own
// character set, as the user typed it (lines typed at a console that is
// converted are run as code page 932, whose way back could name another
// file). See OpenNamedFile for the names of scripts and of piped lines.
std::FILE* OpenTypedName(const std::string& name, const char* mode);

// A command-line |argument| as the user typed it, for OpenTypedName.
std::string CommandLineAsTyped(const char* argument);

// The same for an argument of the command line, in the system's character
// set: the terminal's on POSIX, the ANSI code page on Windows.
bool CommandLineToShiftJis(std::string& argument);

}  // namespace platform
