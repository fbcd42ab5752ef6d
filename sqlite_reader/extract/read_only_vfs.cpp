#include "sqlite_reader/extract/read_only_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace qm {
namespace {

constexpr char kVfsName[] = "quellmira-read-only";

struct ReadOnlyFile {
  sqlite3_file base;
  int fd;
};

int Fd(sqlite3_file* file) {
  return reinterpret_cast<ReadOnlyFile*>(file)->fd;
}

int Close(sqlite3_file* file) {
  ::close(Fd(file));
  return SQLITE_OK;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* out = static_cast<char*>(buffer);
  int done = 0;
  while (done < amount) {
    const ssize_t n = ::pread(Fd(file), out + done, static_cast<size_t>(amount - done),
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SQLITE_IOERR_READ;
    if (n == 0) {
      // The library expects the missing part zeroed.
      std::memset(out + done, 0, static_cast<size_t>(amount - done));
      return SQLITE_IOERR_SHORT_READ;
    }
    done += static_cast<int>(n);
  }
  return SQLITE_OK;
}

int Write(sqlite3_file*, const void*, int, sqlite3_int64) {
  return SQLITE_READONLY;
}
int Truncate(sqlite3_file*, sqlite3_int64) {
  return SQLITE_READONLY;
}
int Sync(sqlite3_file*, int) {
  return SQLITE_OK;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) return SQLITE_IOERR_FSTAT;
  *size = st.st_size;
  return SQLITE_OK;
}

// Nothing else writes the file while it is read: no locks are needed.
int Lock(sqlite3_file*, int) {
  return SQLITE_OK;
}
int CheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int FileControl(sqlite3_file*, int, void*) {
  return SQLITE_NOTFOUND;
}
int SectorSize(sqlite3_file*) {
  return 4096;
}
int DeviceCharacteristics(sqlite3_file*) {
  return SQLITE_IOCAP_IMMUTABLE;
}

// Version 1: no shared memory and no memory mapping.
const sqlite3_io_methods kMethods = {
    1,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Lock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

sqlite3_vfs* Default() {
  return sqlite3_vfs_find(nullptr);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  file->pMethods = nullptr;
  // Temporary files of a query (never a file beside the database) are the library's own.
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || name == nullptr) {
    if ((flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB)) == 0) return SQLITE_CANTOPEN;
    return Default()->xOpen(Default(), name, file, flags, outFlags);
  }
  if ((flags & SQLITE_OPEN_READWRITE) != 0) return SQLITE_READONLY;
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return SQLITE_CANTOPEN;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return SQLITE_CANTOPEN;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  auto* own = reinterpret_cast<ReadOnlyFile*>(file);
  own->fd = fd;
  file->pMethods = &kMethods;
  if (outFlags != nullptr) *outFlags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char*, int) {
  return SQLITE_IOERR_DELETE;
}

// No journal or WAL file exists beside a database read here.
int Access(sqlite3_vfs*, const char*, int, int* result) {
  *result = 0;
  return SQLITE_OK;
}

// The name stays as given: no link in it is resolved.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (static_cast<int>(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
  sqlite3_snprintf(size, out, "%s", name);
  return SQLITE_OK;
}

sqlite3_vfs* Register() {
  static sqlite3_vfs vfs;
  sqlite3_vfs* base = Default();
  vfs = *base;  // randomness, sleep, time, dynamic loading and the errors: the library's own
  vfs.iVersion = std::min(base->iVersion, 2);
  vfs.szOsFile = std::max(base->szOsFile, static_cast<int>(sizeof(ReadOnlyFile)));
  vfs.pNext = nullptr;
  vfs.zName = kVfsName;
  vfs.pAppData = nullptr;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  sqlite3_vfs_register(&vfs, 0);
  return &vfs;
}

}  // namespace

const char* ReadOnlyVfsName() {
  static std::once_flag once;
  std::call_once(once, [] { Register(); });
  return kVfsName;
}

}  // namespace qm
