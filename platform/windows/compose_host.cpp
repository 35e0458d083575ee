// The user, home files, temporary files and the editor on Windows.
#define SECURITY_WIN32
#include "../compose_host.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <security.h>

#include <cstdio>
#include <vector>

namespace platform {

namespace {

bool WriteFileWhole(const std::string& path, const std::string& text, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::string EnvironmentValue(const char* name) {
  const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) return "";
  std::vector<char> value(size);
  const DWORD got = GetEnvironmentVariableA(name, value.data(), size);
  return got > 0 && got < size ? std::string(value.data(), got) : "";
}

std::string SystemFullName() {
  char name[256] = {};
  ULONG size = sizeof name;
  if (!GetUserNameExA(NameDisplay, name, &size)) return "";
  return name;
}

// The account's name from Secur32 (DOMAIN\user), as GetUserName would give
// it from a DLL the reader does not otherwise load.
std::string SystemMailAddress() {
  char account[256] = {};
  ULONG accountSize = sizeof account;
  std::string user;
  if (GetUserNameExA(NameSamCompatible, account, &accountSize)) {
    user = account;
    user = user.substr(user.find('\\') + 1);
  }
  if (user.empty()) user = EnvironmentValue("USERNAME");
  char host[256] = {};
  DWORD hostSize = sizeof host;
  if (!GetComputerNameExA(ComputerNameDnsFullyQualified, host, &hostSize) || host[0] == '\0') {
    hostSize = sizeof host;
    if (!GetComputerNameA(host, &hostSize)) lstrcpyA(host, "localhost");
  }
  return user + "@" + host;
}

std::string HomeFilePath(const char* name) {
  std::string home = EnvironmentValue("USERPROFILE");
  if (home.empty()) return "";
  if (home.back() != '\\') home += '\\';
  return home + name;
}

// The user's temporary folder is the user's own; GetTempFileName makes the
// file there under a name no other file has.
bool WritePrivateTempFile(const std::string& contents, const char*, std::string& path) {
  char folder[MAX_PATH + 1] = {};
  char name[MAX_PATH + 1] = {};
  if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "tsv", 0, name) == 0)
    return false;
  path = name;
  if (!WriteFileWhole(path, contents, "wb")) {
    DeleteFileA(name);
    return false;
  }
  return true;
}

bool AppendToPrivateFile(const std::string& path, const std::string& text) {
  return WriteFileWhole(path, text, "ab");
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

std::string ChosenEditor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const std::string editor = EnvironmentValue(variable);
    if (!editor.empty()) return editor;
  }
  return "notepad";
}

bool RunEditor(const std::string& editor, const std::string& file) {
  std::string command = editor + " \"" + file + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status == 0;
}

}  // namespace platform
