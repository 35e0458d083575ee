// Reads a shell link (.lnk) through the system's own IShellLink, as the Start
// menu does, and either prints what it would start or starts it with this
// process's standard handles, so that a test can feed and read the program
// the link opens.
//   run_shortcut show LINK   prints the target, the arguments and the working
//                            folder, one a line, in UTF-8
//   run_shortcut run LINK    runs the target with the arguments, waits, and
//                            exits with its exit code
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Link {
  std::wstring target;
  std::wstring arguments;
  std::wstring folder;
};

bool ReadLink(const wchar_t* path, Link& link) {
  IShellLinkW* shell_link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell_link))))
    return false;
  IPersistFile* file = nullptr;
  bool ok =
      SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  if (ok) {
    ok = SUCCEEDED(file->Load(path, STGM_READ));
    file->Release();
  }
  wchar_t text[INFOTIPSIZE];
  if (ok) {
    ok = shell_link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK;
    link.target = text;
  }
  if (ok) {
    ok = SUCCEEDED(shell_link->GetArguments(text, INFOTIPSIZE));
    link.arguments = text;
  }
  if (ok) {
    ok = SUCCEEDED(shell_link->GetWorkingDirectory(text, MAX_PATH));
    link.folder = text;
  }
  shell_link->Release();
  return ok;
}

void WriteUtf8Line(const std::wstring& text) {
  std::string bytes(text.size() * 4 + 1, '\0');
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0],
                                 static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<size_t>(size));
  bytes += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

int Run(const Link& link) {
  // The command line a shell builds from a link: the quoted target, a space,
  // the arguments exactly as stored.
  std::wstring command = L"\"" + link.target + L"\" " + link.arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(link.target.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                      link.folder.empty() ? nullptr : link.folder.c_str(), &startup, &process))
    return 126;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || (wcscmp(argv[1], L"show") != 0 && wcscmp(argv[1], L"run") != 0)) {
    WriteUtf8Line(L"usage: run_shortcut show|run LINK");
    return 2;
  }
  if (FAILED(CoInitialize(nullptr))) return 125;
  Link link;
  if (!ReadLink(argv[2], link)) {
    WriteUtf8Line(L"cannot read the link");
    return 125;
  }
  if (wcscmp(argv[1], L"run") == 0) return Run(link);
  WriteUtf8Line(link.target);
  WriteUtf8Line(link.arguments);
  WriteUtf8Line(link.folder);
  return 0;
}
