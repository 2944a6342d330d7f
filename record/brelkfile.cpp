// brelkfile(operation, ...): the record's file operations, each known to have
// happened or failed with the system's reason. Octave's fprintf and fclose
// report success where the kernel refused the bytes (a full disk), and
// neither host has fsync; the record needs both. Not an SDK function: it
// needs no camera library.
//
//   [ok, reason] = brelkfile('append', file, bytes, sync)   all bytes at the end, synced if sync
//   [ok, reason] = brelkfile('create', file, bytes)         a new file only; synced
//   [ok, reason] = brelkfile('replace', file, bytes)        a temporary file renamed over file
//   [ok, reason] = brelkfile('rename', from, to)            fails where to exists
//   [ok, reason] = brelkfile('remove', file)
//   [kind, reason] = brelkfile('kind', path)                'file' 'folder' 'missing' 'other'
//   [name, reason] = brelkfile('canonical', path)           links, '.' and '..' resolved; '' if missing
//   pid = brelkfile('pid'), host = brelkfile('host'), tf = brelkfile('alive', pid)
//   brelkfile('script', operation, errname[, count]), brelkfile('unscript')
//
// Paths are char rows: UTF-16 in MATLAB, UTF-8 bytes in Octave; UTF-8 inside,
// widened for Windows' own calls. Misuse raises brelk:brelkfile:invalidValue;
// a failed file operation never raises.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mex.h"

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#  define BRELKFILE_EXPORT __declspec(dllexport)
#else
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/stat.h>
#  include <sys/syscall.h>
#  include <sys/types.h>
#  include <unistd.h>
#  define BRELKFILE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr size_t kTextSize = 64;

// What went wrong, filled by the first check that fails; raised once every
// local is gone, since the error leaves without running destructors.
struct Misuse {
  char text[512] = "";
  bool set() const { return text[0] != '\0'; }
};

// The outcome of a file operation: ok, or the system's reason.
struct Outcome {
  bool ok = true;
  std::string reason;
};

// --- scripted failures, for tests ---------------------------------------------

struct ErrorName {
  const char* name;
  int value;
};

const ErrorName kErrors[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EACCES", EACCES}, {"EROFS", EROFS},
    {"EEXIST", EEXIST}, {"ENOENT", ENOENT}, {"EPERM", EPERM},
#if defined(EDQUOT)
    {"EDQUOT", EDQUOT},
#endif
};

const char* const kScriptable[] = {"append", "create", "replace", "rename", "remove"};
constexpr size_t kScriptableCount = sizeof kScriptable / sizeof kScriptable[0];

struct Script {
  int error = 0;         // 0: none
  double remaining = 0;  // calls still to fail; Inf: until unscripted
};
Script scripts[kScriptableCount];

size_t scriptIndex(const char* operation) {
  for (size_t i = 0; i < kScriptableCount; ++i)
    if (std::strcmp(kScriptable[i], operation) == 0) return i;
  return kScriptableCount;
}

// A scripted failure of the operation, counted down; 0 when none.
int scripted(const char* operation) {
  const size_t i = scriptIndex(operation);
  if (i == kScriptableCount || scripts[i].error == 0) return 0;
  const int error = scripts[i].error;
  if (--scripts[i].remaining <= 0) scripts[i] = Script{};
  return error;
}

Outcome failedWith(int error) { return Outcome{false, std::strerror(error)}; }

// A number as text. Not std::to_string: its table of digits is a unique
// global that a build without a version script would export.
std::string decimal(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lu", value);
  return text;
}

// --- text: the host's char rows as UTF-8 and back ------------------------------

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 to UTF-8; false on a lone surrogate.
template <class Unit>
bool fromUtf16(const Unit* units, size_t n, std::string& out) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint16_t>(units[i]);
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 1 >= n) return false;
      const uint32_t low = static_cast<uint16_t>(units[i + 1]);
      if (low < 0xDC00 || low >= 0xE000) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
    appendUtf8(out, c);
  }
  return true;
}

// A char row as the host writes text: UTF-16 units where mxChar has 16 bits
// (MATLAB), UTF-8 bytes where it has 8 (Octave).
mxArray* makeText(const std::string& utf8) {
  if constexpr (sizeof(mxChar) == 1) {
    return mxCreateString(utf8.c_str());
  } else {
    std::u16string wide;
    for (size_t i = 0; i < utf8.size();) {
      const unsigned char b = static_cast<unsigned char>(utf8[i]);
      const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
      if (b >= 0x80 && b < 0xC0) c = 0xFFFD;
      size_t k = 1;
      for (; k <= static_cast<size_t>(extra) && i + k < utf8.size(); ++k) {
        const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) break;
        c = (c << 6) | (next & 0x3F);
      }
      if (k <= static_cast<size_t>(extra)) c = 0xFFFD;  // cut short: the system's text, never ours
      i += k;
      if (c >= 0x10000) {
        wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        wide += static_cast<char16_t>(c);
      }
    }
    const mwSize dims[2] = {1, static_cast<mwSize>(wide.size())};
    mxArray* a = mxCreateCharArray(2, dims);
    if (!wide.empty()) std::memcpy(mxGetChars(a), wide.data(), wide.size() * sizeof(char16_t));
    return a;
  }
}

mxArray* makeLogical(bool value) {
  mxArray* a = mxCreateLogicalMatrix(1, 1);
  *static_cast<mxLogical*>(mxGetData(a)) = value;
  return a;
}

#if defined(_WIN32)
bool widen(const std::string& utf8, std::wstring& out) {
  if (utf8.empty()) return true;
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  if (n <= 0) return false;
  out.assign(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return true;
}

std::string narrow(const wchar_t* wide, size_t n) {
  std::string out;
  fromUtf16(wide, n, out);
  return out;
}

// The system's text for a Windows error code, without its line end.
Outcome windowsFailure(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  Outcome outcome{false, ""};
  if (n && text) {
    size_t length = n;
    while (length && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) --length;
    outcome.reason = narrow(text, length);
  } else {
    outcome.reason = "Windows error " + decimal(code);
  }
  if (text) LocalFree(text);
  return outcome;
}
Outcome lastFailure() { return windowsFailure(GetLastError()); }
#else
Outcome lastFailure() { return failedWith(errno); }
#endif

// --- the inputs ------------------------------------------------------------------

struct Args {
  int nlhs;
  mxArray** plhs;
  int nrhs;
  const mxArray** prhs;
  Misuse& misuse;

  void refuse(const char* format, const char* what) const {
    if (!misuse.set()) std::snprintf(misuse.text, sizeof misuse.text, format, what);
  }

  bool count(int low, int high, const char* usage) const {
    if (nrhs < low || nrhs > high) refuse("usage: %s", usage);
    return !misuse.set();
  }

  static bool row(const mxArray* a) {
    return mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) == 1 || mxGetNumberOfElements(a) == 0);
  }

  // A short name (an operation, an error's name).
  bool word(int index, char (&out)[kTextSize], const char* what) const {
    if (index >= nrhs || !mxIsChar(prhs[index]) || mxGetM(prhs[index]) != 1 ||
        mxGetString(prhs[index], out, kTextSize) != 0) {
      refuse("%s must be a char row.", what);
      return false;
    }
    return true;
  }

  // A path: a non-empty char row without NUL, as UTF-8.
  bool path(int index, std::string& out, const char* what) const {
    const mxArray* a = index < nrhs ? prhs[index] : nullptr;
    if (!a || !mxIsChar(a) || !row(a) || mxGetNumberOfElements(a) == 0) {
      refuse("%s must be a non-empty char row.", what);
      return false;
    }
    const size_t n = mxGetNumberOfElements(a);
    const mxChar* chars = mxGetChars(a);
    for (size_t i = 0; i < n; ++i) {
      if (chars[i] == 0) {
        refuse("%s holds a NUL character.", what);
        return false;
      }
    }
    if constexpr (sizeof(mxChar) == 1) {
      out.assign(reinterpret_cast<const char*>(chars), n);
    } else if (!fromUtf16(chars, n, out)) {
      refuse("%s is not valid UTF-16.", what);
      return false;
    }
#if defined(_WIN32)
    std::wstring wide;
    if (!widen(out, wide)) {
      refuse("%s is not valid UTF-8.", what);
      return false;
    }
#endif
    return true;
  }

  // A uint8 row (or empty): the bytes to write.
  bool bytes(int index, const uint8_t*& data, size_t& n) const {
    const mxArray* a = index < nrhs ? prhs[index] : nullptr;
    if (!a || mxGetClassID(a) != mxUINT8_CLASS || mxIsComplex(a) || mxIsSparse(a) || !row(a)) {
      refuse("%s must be a uint8 row.", "the bytes");
      return false;
    }
    n = mxGetNumberOfElements(a);
    data = n ? static_cast<const uint8_t*>(mxGetData(a)) : nullptr;
    return true;
  }

  // true or false: a logical scalar, or a real numeric 0 or 1.
  bool flag(int index, bool& out, const char* what) const {
    const mxArray* a = index < nrhs ? prhs[index] : nullptr;
    bool ok = a && mxGetNumberOfElements(a) == 1 && !mxIsSparse(a) && !mxIsComplex(a);
    if (ok && mxIsLogical(a)) {
      out = *static_cast<const mxLogical*>(mxGetData(a)) != 0;
    } else if (ok && mxGetClassID(a) == mxDOUBLE_CLASS) {
      const double v = *mxGetPr(a);
      ok = v == 0 || v == 1;
      out = v == 1;
    } else {
      ok = false;
    }
    if (!ok) refuse("%s must be true or false.", what);
    return ok;
  }

  // A real double scalar.
  bool number(int index, double& out, const char* what) const {
    const mxArray* a = index < nrhs ? prhs[index] : nullptr;
    if (!a || mxGetClassID(a) != mxDOUBLE_CLASS || mxIsComplex(a) || mxIsSparse(a) ||
        mxGetNumberOfElements(a) != 1) {
      refuse("%s must be a real double scalar.", what);
      return false;
    }
    out = *mxGetPr(a);
    return true;
  }

  void result(const Outcome& outcome) const {
    plhs[0] = makeLogical(outcome.ok);
    if (nlhs > 1) plhs[1] = makeText(outcome.reason);
  }
};

// --- the operations on each system -------------------------------------------------

#if defined(_WIN32)

Outcome writeAll(HANDLE file, const uint8_t* data, size_t n) {
  while (n > 0) {
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return lastFailure();
    if (written == 0) return windowsFailure(ERROR_WRITE_FAULT);
    data += written;
    n -= written;
  }
  return Outcome{};
}

// Writes, syncs if asked, closes: the first failure is the outcome.
Outcome finish(HANDLE file, const uint8_t* data, size_t n, bool sync) {
  Outcome outcome = writeAll(file, data, n);
  if (outcome.ok && sync && !FlushFileBuffers(file)) outcome = lastFailure();
  if (!CloseHandle(file) && outcome.ok) outcome = lastFailure();
  return outcome;
}

Outcome openAndWrite(const std::string& path, DWORD access, DWORD disposition, const uint8_t* data, size_t n,
                     bool sync) {
  std::wstring wide;
  widen(path, wide);
  HANDLE file = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastFailure();
  return finish(file, data, n, sync);
}

Outcome append(const std::string& path, const uint8_t* data, size_t n, bool sync) {
  // FILE_APPEND_DATA alone: every write lands at the end, as O_APPEND.
  return openAndWrite(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, data, n, sync);
}

Outcome create(const std::string& path, const uint8_t* data, size_t n) {
  std::wstring wide;
  widen(path, wide);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastFailure();
  Outcome outcome = finish(file, data, n, true);
  if (!outcome.ok) DeleteFileW(wide.c_str());  // ours, and not what it should hold
  return outcome;
}

Outcome replace(const std::string& path, const uint8_t* data, size_t n) {
  const std::string temporary = path + ".tmp-" + decimal(GetCurrentProcessId());
  std::wstring wideTemporary, wide;
  widen(temporary, wideTemporary);
  widen(path, wide);
  Outcome outcome = openAndWrite(temporary, GENERIC_WRITE, CREATE_ALWAYS, data, n, true);
  if (outcome.ok && !MoveFileExW(wideTemporary.c_str(), wide.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    outcome = lastFailure();
  }
  if (!outcome.ok) DeleteFileW(wideTemporary.c_str());
  return outcome;
}

Outcome renameNew(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  widen(from, wideFrom);
  widen(to, wideTo);
  if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH)) return lastFailure();
  return Outcome{};
}

Outcome remove(const std::string& path) {
  std::wstring wide;
  widen(path, wide);
  if (!DeleteFileW(wide.c_str())) return lastFailure();
  return Outcome{};
}

// What the path is, symbolic links followed: a device (NUL, CON, COM1) or a
// pipe is 'other'.
const char* kind(const std::string& path, Outcome& outcome) {
  std::wstring wide;
  widen(path, wide);
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME) return "missing";
    outcome = windowsFailure(code);
    return "other";
  }
  const char* found = "other";
  if (GetFileType(file) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
      found = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "file";
    } else {
      outcome = lastFailure();
    }
  }
  CloseHandle(file);
  return found;
}

// The final path of an existing file or folder, as the system names it:
// without the \\?\ prefix, \\?\UNC\server as \\server.
std::string canonical(const std::string& path, Outcome& outcome) {
  std::wstring wide;
  widen(path, wide);
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    outcome = lastFailure();
    return "";
  }
  std::wstring name(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(file, &name[0], static_cast<DWORD>(name.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= name.size()) outcome = lastFailure();
  CloseHandle(file);
  if (!outcome.ok) return "";
  name.resize(n);
  if (name.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    name = L"\\\\" + name.substr(8);
  } else if (name.compare(0, 4, L"\\\\?\\") == 0) {
    name = name.substr(4);
  }
  return narrow(name.data(), name.size());
}

double processId() { return static_cast<double>(GetCurrentProcessId()); }

std::string hostName() {
  wchar_t name[256];
  DWORD n = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &n)) return "";
  return narrow(name, n);
}

bool alive(double pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

#else

Outcome writeAll(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastFailure();
    }
    if (written == 0) return failedWith(EIO);
    data += written;
    n -= static_cast<size_t>(written);
  }
  return Outcome{};
}

Outcome syncAndClose(int fd, Outcome outcome, bool sync) {
  if (outcome.ok && sync) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    if (r != 0) outcome = lastFailure();
  }
  // After EINTR the descriptor is gone on Linux and the data already
  // handed over: not a failure of the write.
  if (::close(fd) != 0 && errno != EINTR && outcome.ok) outcome = lastFailure();
  return outcome;
}

int openFile(const std::string& path, int flags) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void syncFolder(const std::string& path);

Outcome append(const std::string& path, const uint8_t* data, size_t n, bool sync) {
  // A file made here has its name synced into its folder too, so that a
  // power cut cannot lose the synced lines with the name that holds them.
  int fd = openFile(path, O_WRONLY | O_APPEND);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = openFile(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = openFile(path, O_WRONLY | O_APPEND);
  }
  if (fd < 0) return lastFailure();
  struct stat before;
  const bool sized = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  Outcome outcome = writeAll(fd, data, n);
  if (!outcome.ok && sized) {
    // Part of the line may be on disk: taken back where the file is still
    // as this write left it, so that no half line stands before the next.
    struct stat after;
    if (::fstat(fd, &after) == 0 && after.st_size > before.st_size &&
        after.st_size <= before.st_size + static_cast<off_t>(n)) {
      if (::ftruncate(fd, before.st_size) != 0) {
        // The half line stays; the reader skips it.
      }
    }
  }
  outcome = syncAndClose(fd, outcome, sync);
  if (created) syncFolder(path);
  return outcome;
}

Outcome create(const std::string& path, const uint8_t* data, size_t n) {
  const int fd = openFile(path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) return lastFailure();
  Outcome outcome = syncAndClose(fd, writeAll(fd, data, n), true);
  if (!outcome.ok) ::unlink(path.c_str());  // ours, and not what it should hold
  return outcome;
}

// The folder of a path, to sync a rename into it.
void syncFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = openFile(folder, O_RDONLY);
  if (fd >= 0) {
    if (::fsync(fd) != 0) {
      // Some file systems cannot sync a folder; the rename stands.
    }
    ::close(fd);
  }
}

Outcome replace(const std::string& path, const uint8_t* data, size_t n) {
  const std::string temporary = path + ".tmp-" + decimal(static_cast<unsigned long>(::getpid()));
  ::unlink(temporary.c_str());  // left by a process of this id that died
  const int fd = openFile(temporary, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) return lastFailure();
  Outcome outcome = syncAndClose(fd, writeAll(fd, data, n), true);
  if (outcome.ok && ::rename(temporary.c_str(), path.c_str()) != 0) outcome = lastFailure();
  if (!outcome.ok) {
    ::unlink(temporary.c_str());
  } else {
    syncFolder(path);
  }
  return outcome;
}

// Atomic where the system has it: of two callers renaming one file, one
// wins and the other finds it gone.
Outcome renameNew(const std::string& from, const std::string& to) {
#if defined(SYS_renameat2)
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0) {
    syncFolder(to);
    return Outcome{};
  }
  if (errno != EINVAL && errno != ENOSYS) return lastFailure();
#endif
  // No exclusive rename here: the target is looked for first.
  struct stat existing;
  if (::lstat(to.c_str(), &existing) == 0) return failedWith(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return lastFailure();
  syncFolder(to);
  return Outcome{};
}

Outcome remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return lastFailure();
  return Outcome{};
}

const char* kind(const std::string& path, Outcome& outcome) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "missing";
    outcome = lastFailure();
    return "other";
  }
  if (S_ISREG(info.st_mode)) return "file";
  if (S_ISDIR(info.st_mode)) return "folder";
  return "other";
}

std::string canonical(const std::string& path, Outcome& outcome) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    outcome = lastFailure();
    return "";
  }
  std::string name(resolved);
  std::free(resolved);
  return name;
}

double processId() { return static_cast<double>(::getpid()); }

std::string hostName() {
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// A zombie (ended, not yet waited for by its parent) has ended: where no
// process reaps orphans it can stay so for good.
bool ended(double pid) {
#if defined(__linux__)
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%ld/stat", static_cast<long>(pid));
  std::FILE* file = std::fopen(name, "r");
  if (!file) return false;
  char text[512];
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[n] = '\0';
  const char* close = std::strrchr(text, ')');  // the name may hold anything but ends there
  return close && (close[1] == ' ') && (close[2] == 'Z' || close[2] == 'X');
#else
  (void)pid;
  return false;
#endif
}

bool alive(double pid) {
  return (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) && !ended(pid);
}

#endif

// --- the commands -----------------------------------------------------------------

void doAppend(const Args& a) {
  std::string file;
  const uint8_t* data = nullptr;
  size_t n = 0;
  bool sync = false;
  if (!a.count(4, 4, "[ok, reason] = brelkfile('append', file, bytes, sync)") || !a.path(1, file, "the file") ||
      !a.bytes(2, data, n) || !a.flag(3, sync, "sync")) {
    return;
  }
  const int error = scripted("append");
  a.result(error ? failedWith(error) : append(file, data, n, sync));
}

void doCreate(const Args& a) {
  std::string file;
  const uint8_t* data = nullptr;
  size_t n = 0;
  if (!a.count(3, 3, "[ok, reason] = brelkfile('create', file, bytes)") || !a.path(1, file, "the file") ||
      !a.bytes(2, data, n)) {
    return;
  }
  const int error = scripted("create");
  a.result(error ? failedWith(error) : create(file, data, n));
}

void doReplace(const Args& a) {
  std::string file;
  const uint8_t* data = nullptr;
  size_t n = 0;
  if (!a.count(3, 3, "[ok, reason] = brelkfile('replace', file, bytes)") || !a.path(1, file, "the file") ||
      !a.bytes(2, data, n)) {
    return;
  }
  const int error = scripted("replace");
  a.result(error ? failedWith(error) : replace(file, data, n));
}

void doRename(const Args& a) {
  std::string from, to;
  if (!a.count(3, 3, "[ok, reason] = brelkfile('rename', from, to)") || !a.path(1, from, "from") ||
      !a.path(2, to, "to")) {
    return;
  }
  const int error = scripted("rename");
  a.result(error ? failedWith(error) : renameNew(from, to));
}

void doRemove(const Args& a) {
  std::string file;
  if (!a.count(2, 2, "[ok, reason] = brelkfile('remove', file)") || !a.path(1, file, "the file")) return;
  const int error = scripted("remove");
  a.result(error ? failedWith(error) : remove(file));
}

void doKind(const Args& a) {
  std::string path;
  if (!a.count(2, 2, "[kind, reason] = brelkfile('kind', path)") || !a.path(1, path, "the path")) return;
  Outcome outcome;
  const char* found = kind(path, outcome);
  a.plhs[0] = mxCreateString(found);
  if (a.nlhs > 1) a.plhs[1] = makeText(outcome.reason);
}

void doCanonical(const Args& a) {
  std::string path;
  if (!a.count(2, 2, "[name, reason] = brelkfile('canonical', path)") || !a.path(1, path, "the path")) return;
  Outcome outcome;
  const std::string name = canonical(path, outcome);
  a.plhs[0] = makeText(name);
  if (a.nlhs > 1) a.plhs[1] = makeText(outcome.reason);
}

void doPid(const Args& a) {
  if (a.count(1, 1, "pid = brelkfile('pid')")) a.plhs[0] = mxCreateDoubleScalar(processId());
}

void doHost(const Args& a) {
  if (a.count(1, 1, "host = brelkfile('host')")) a.plhs[0] = makeText(hostName());
}

void doAlive(const Args& a) {
  double pid = 0;
  if (!a.count(2, 2, "tf = brelkfile('alive', pid)") || !a.number(1, pid, "the pid")) return;
  if (!(pid >= 1 && pid <= 2147483647.0 && pid == std::trunc(pid))) {
    a.refuse("%s must be a whole number from 1 to 2147483647.", "the pid");
    return;
  }
  a.plhs[0] = makeLogical(alive(pid));
}

void doScript(const Args& a) {
  char operation[kTextSize], name[kTextSize];
  if (!a.count(3, 4, "brelkfile('script', operation, errname[, count])") || !a.word(1, operation, "the operation") ||
      !a.word(2, name, "the error's name")) {
    return;
  }
  const size_t i = scriptIndex(operation);
  if (i == kScriptableCount) {
    a.refuse("brelkfile scripts append, create, replace, rename or remove, not '%s'.", operation);
    return;
  }
  int error = 0;
  for (const ErrorName& known : kErrors)
    if (std::strcmp(known.name, name) == 0) error = known.value;
  if (error == 0) {
    a.refuse("unknown error name '%s' (ENOSPC, EIO, EACCES, EROFS, EEXIST, ENOENT, EPERM, EDQUOT).", name);
    return;
  }
  double count = INFINITY;
  if (a.nrhs == 4) {
    if (!a.number(3, count, "the count")) return;
    if (!(count >= 1 && (count == std::trunc(count) || std::isinf(count)))) {
      a.refuse("%s must be a whole number of 1 or more, or Inf.", "the count");
      return;
    }
  }
  scripts[i] = Script{error, count};
}

void doUnscript(const Args& a) {
  if (!a.count(1, 1, "brelkfile('unscript')")) return;
  for (Script& s : scripts) s = Script{};
}

struct Command {
  const char* name;
  void (*run)(const Args&);
};

const Command kCommands[] = {
    {"append", doAppend}, {"create", doCreate}, {"replace", doReplace}, {"rename", doRename},
    {"remove", doRemove}, {"kind", doKind},     {"canonical", doCanonical}, {"pid", doPid},
    {"host", doHost},     {"alive", doAlive},   {"script", doScript},       {"unscript", doUnscript},
};

void dispatch(const Args& a) {
  char name[kTextSize];
  if (!a.word(0, name, "the operation")) return;
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0) {
      command.run(a);
      return;
    }
  }
  a.refuse("unknown operation '%s' (append, create, replace, rename, remove, kind, canonical, pid, host, alive, "
           "script, unscript).", name);
}

}  // namespace

extern "C" BRELKFILE_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Misuse misuse;
  dispatch(Args{nlhs, plhs, nrhs, prhs, misuse});
  // Raised last: the error leaves this function without running destructors.
  if (misuse.set()) mexErrMsgIdAndTxt("brelk:brelkfile:invalidValue", "%s", misuse.text);
}

#ifndef BRELK_HOST_ADDS_API_VERSION
extern "C" BRELKFILE_EXPORT void mexfilerequiredapiversion(unsigned int* builtByRelease,
                                                           unsigned int* targetApiVersion) {
  *builtByRelease = 0x0002020B;
  *targetApiVersion = 0x07300000;
}
#endif
