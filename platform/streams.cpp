// Standard input and open files.
#include "platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace platform {

// In text mode the Windows C runtime turns CR LF into LF and takes Ctrl-Z as the end of input;
// POSIX streams have no such mode.
void UseBinaryStandardInput() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

#ifdef _WIN32
std::string TakeTypedAhead(std::FILE*) { return {}; }
#endif

// Compares volume or device and file number, not names, so two separate opens of one file match. A
// failed query also gives false, which therefore doesn't prove the files differ.
bool SameOpenFile(std::FILE* a, std::FILE* b) {
#ifdef _WIN32
  BY_HANDLE_FILE_INFORMATION x, y;
  HANDLE ha = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(a)));
  HANDLE hb = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(b)));
  return GetFileInformationByHandle(ha, &x) && GetFileInformationByHandle(hb, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
#else
  struct stat x, y;
  return fstat(fileno(a), &x) == 0 && fstat(fileno(b), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
#endif
}

// False for a pipe or a terminal, and when the query fails.
bool IsRegularFile(std::FILE* file) {
#ifdef _WIN32
  return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) == FILE_TYPE_DISK;
#else
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

}  // namespace platform
