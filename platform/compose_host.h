// What the system gives a reader that writes articles: the user's name and
// address, files in the home folder, private temporary files, and the
// user's editor, run on a file and waited for. POSIX in
// posix/compose_host.cpp, Windows in windows/compose_host.cpp.
#pragma once

#include <string>

namespace platform {

// The value of the environment variable |name|, empty when it is not set.
std::string EnvironmentValue(const char* name);

// The user's full name as the system keeps it (the GECOS field, the
// Windows account's display name), empty when it has none.
std::string SystemFullName();
// The user's login name and the machine's name: user@host.
std::string SystemMailAddress();

// The path of |name| in the user's home folder ($HOME, %USERPROFILE%);
// empty when there is none.
std::string HomeFilePath(const char* name);

// Creates a new file that only the user may read and write (mkstemp, mode
// 0600; on Windows in the user's own temporary folder), with |contents| and
// a name that ends in |suffix|; its path goes to |path|. False when it could
// not be made.
bool WritePrivateTempFile(const std::string& contents, const char* suffix, std::string& path);

// The whole content of the file at |path| into |contents|; false when it
// cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents);

// Appends |text| to the file at |path|, created when missing with mode 0600;
// false when that failed.
bool AppendToPrivateFile(const std::string& path, const std::string& text);

void RemoveFile(const std::string& path);

// The editor to run: $VISUAL, else $EDITOR, else sensible-editor (where it
// is on the PATH) or vi on POSIX, notepad on Windows.
std::string ChosenEditor();

// Runs |editor| on |file| and waits for it to end; true when it ran and
// ended with status 0. A command without a space is run as it is, the file
// its one argument; one with a space is the shell's to split (sh -c
// 'EDITOR "$1"'), the file name still passed as an argument and never read
// as shell text. On Windows the command line is |editor| "file".
bool RunEditor(const std::string& editor, const std::string& file);

}  // namespace platform
