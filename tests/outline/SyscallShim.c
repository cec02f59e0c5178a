/* Preloaded (LD_PRELOAD) into a program that saves an outline, for the tests
 * that look at the save from outside. It writes a line for each fsync and
 * rename into the file named by KARMOLA_SHIM_LOG, opened when the library is
 * loaded (so that the program may give up root afterwards):
 *
 *   fsync PATH             fsync of the file or folder PATH
 *   fsync PATH -> EIO      the same, made to fail (or -> EINVAL)
 *   rename FROM -> TO      rename, renameat or renameat2, as called
 *
 * KARMOLA_SHIM_FAIL_FSYNC=file   every fsync of a regular file fails with EIO
 * KARMOLA_SHIM_FAIL_FSYNC=folder every fsync of a folder fails with EIO
 * KARMOLA_SHIM_FAIL_FSYNC=folder-unsupported
 *                                every fsync of a folder fails with EINVAL,
 *                                as where folders cannot be synced at all
 * KARMOLA_SHIM_STOP_AT_FSYNC=1   the program stops (SIGSTOP) at its first
 *                                fsync of a regular file, before it is made
 * KARMOLA_SHIM_FAIL_RENAME=E     every rename fails with E (EPERM, EACCES,
 *                                EBUSY or EIO) and renames nothing
 * KARMOLA_SHIM_FAIL_SETXATTR=1   every fsetxattr fails with EPERM
 *
 * Someone else at work in the folder: with KARMOLA_SHIM_SWAP_PATH=P and
 * KARMOLA_SHIM_SWAP_AT=open (the first openat of P's name without O_CREAT,
 * before it is made) or flock (the first flock of a descriptor of P, after
 * it is made), the file P is changed once, as KARMOLA_SHIM_SWAP says:
 *   fifo    P becomes a named pipe
 *   nobody  P becomes user nobody's (chown 65534:65534, the same inode)
 *   link    P gets a second name, P.other
 * Opening a file that is not a regular one for reading or writing (not with
 * O_PATH) writes the line
 *   open PATH -> not a regular file
 *
 * A file that reports another size than it holds, or grows while it is read:
 * KARMOLA_SHIM_SIZE_PATH=P with KARMOLA_SHIM_SIZE=zero, half or short makes
 * fstat of P report size 0, half its size or 1 MiB less; KARMOLA_SHIM_GROW_PATH=P with
 * KARMOLA_SHIM_GROW_FROM=Q appends the bytes of Q to P at the first read of
 * P, before the read is made.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static int logFd = -1;

__attribute__((constructor)) static void OpenLog(void) {
  const char* path = getenv("KARMOLA_SHIM_LOG");
  if (path && *path) logFd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

/* One write a line; errno stays as the call left it. */
static void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void Record(const char* format, ...) {
  const int saved = errno;
  char line[3 * PATH_MAX];
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (logFd >= 0 && length > 0) {
    const size_t size = (size_t)length < sizeof line ? (size_t)length : sizeof line - 1;
    if (write(logFd, line, size) < 0) {
      /* Nothing to tell it to. */
    }
  }
  errno = saved;
}

static void PathOf(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, size - 1);
  if (length < 0)
    snprintf(path, size, "(descriptor %d)", fd);
  else
    path[length] = '\0';
}

static void* Next(const char* name) {
  void* function = dlsym(RTLD_NEXT, name);
  if (!function) abort();
  return function;
}

static int RenameFailure(void);

int fsync(int fd) {
  static int (*real)(int);
  static int stopped;
  if (!real) real = (int (*)(int))Next("fsync");
  struct stat st;
  const int folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  char path[PATH_MAX];
  PathOf(fd, path, sizeof path);
  const char* stop = getenv("KARMOLA_SHIM_STOP_AT_FSYNC");
  if (!folder && stop && *stop && !stopped) {
    stopped = 1;
    raise(SIGSTOP);
  }
  const char* fail = getenv("KARMOLA_SHIM_FAIL_FSYNC");
  if (fail && strcmp(fail, folder ? "folder" : "file") == 0) {
    Record("fsync %s -> EIO\n", path);
    errno = EIO;
    return -1;
  }
  if (fail && folder && strcmp(fail, "folder-unsupported") == 0) {
    Record("fsync %s -> EINVAL\n", path);
    errno = EINVAL;
    return -1;
  }
  const int result = real(fd);
  Record("fsync %s\n", path);
  return result;
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))Next("rename");
  const int refused = RenameFailure();
  if (refused) {
    Record("rename %s -> %s -> %s\n", from, to, strerrorname_np(refused));
    errno = refused;
    return -1;
  }
  const int result = real(from, to);
  Record("rename %s -> %s\n", from, to);
  return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = (int (*)(int, const char*, int, const char*))Next("renameat");
  const int result = real(fromFolder, from, toFolder, to);
  Record("rename %s -> %s\n", from, to);
  return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  static int (*real)(int, const char*, int, const char*, unsigned);
  if (!real) real = (int (*)(int, const char*, int, const char*, unsigned))Next("renameat2");
  const int result = real(fromFolder, from, toFolder, to, flags);
  Record("rename %s -> %s\n", from, to);
  return result;
}

static const char* Setting(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : NULL;
}

/* Whether fd is a descriptor of the file named path, by the path it was
 * opened under. */
static int IsPath(int fd, const char* path) {
  if (!path) return 0;
  char name[PATH_MAX];
  PathOf(fd, name, sizeof name);
  return strcmp(name, path) == 0;
}

static const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static void SwapOnce(const char* when) {
  static int done;
  const char* path = Setting("KARMOLA_SHIM_SWAP_PATH");
  const char* at = Setting("KARMOLA_SHIM_SWAP_AT");
  const char* how = Setting("KARMOLA_SHIM_SWAP");
  if (done || !path || !at || !how || strcmp(at, when) != 0) return;
  done = 1;
  const int saved = errno;
  if (strcmp(how, "fifo") == 0) {
    unlink(path);
    mkfifo(path, 0600);
  } else if (strcmp(how, "nobody") == 0) {
    if (chown(path, 65534, 65534) != 0) abort();
  } else if (strcmp(how, "link") == 0) {
    char other[PATH_MAX];
    snprintf(other, sizeof other, "%s.other", path);
    if (link(path, other) != 0) abort();
  }
  errno = saved;
}

static void RecordIfNotRegular(int fd, int flags) {
  struct stat st;
  if (fd < 0 || (flags & O_PATH) || fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) return;
  char path[PATH_MAX];
  PathOf(fd, path, sizeof path);
  Record("open %s -> not a regular file\n", path);
}

static int OpenAt(const char* symbol, int folder, const char* name, int flags, mode_t mode) {
  const char* swap = Setting("KARMOLA_SHIM_SWAP_PATH");
  if (swap && !(flags & O_CREAT) && strcmp(BaseName(name), BaseName(swap)) == 0) SwapOnce("open");
  int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))Next(symbol);
  const int fd = real(folder, name, flags, mode);
  RecordIfNotRegular(fd, flags);
  return fd;
}

int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  return OpenAt("openat", folder, name, flags, mode);
}

/* The same function under its large-file name. */
int openat64(int folder, const char* name, int flags, ...) __attribute__((alias("openat")));

int flock(int fd, int operation) {
  static int (*real)(int, int);
  if (!real) real = (int (*)(int, int))Next("flock");
  const int result = real(fd, operation);
  if (IsPath(fd, Setting("KARMOLA_SHIM_SWAP_PATH"))) SwapOnce("flock");
  return result;
}

static int RenameFailure(void) {
  const char* fail = Setting("KARMOLA_SHIM_FAIL_RENAME");
  if (!fail) return 0;
  if (strcmp(fail, "EPERM") == 0) return EPERM;
  if (strcmp(fail, "EACCES") == 0) return EACCES;
  if (strcmp(fail, "EBUSY") == 0) return EBUSY;
  return EIO;
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  static int (*real)(int, const char*, const void*, size_t, int);
  if (!real) real = (int (*)(int, const char*, const void*, size_t, int))Next("fsetxattr");
  if (Setting("KARMOLA_SHIM_FAIL_SETXATTR")) {
    Record("fsetxattr %s -> EPERM\n", name);
    errno = EPERM;
    return -1;
  }
  return real(fd, name, value, size, flags);
}

static void ReportSize(int fd, struct stat* st) {
  const char* how = Setting("KARMOLA_SHIM_SIZE");
  if (!how || !IsPath(fd, Setting("KARMOLA_SHIM_SIZE_PATH"))) return;
  if (strcmp(how, "zero") == 0)
    st->st_size = 0;
  else if (strcmp(how, "half") == 0)
    st->st_size /= 2;
  else if (st->st_size > (1 << 20))
    st->st_size -= 1 << 20;
}

int fstat(int fd, struct stat* st) {
  static int (*real)(int, struct stat*);
  if (!real) real = (int (*)(int, struct stat*))Next("fstat");
  const int result = real(fd, st);
  if (result == 0) ReportSize(fd, st);
  return result;
}

int fstat64(int fd, struct stat64* st) {
  static int (*real)(int, struct stat64*);
  if (!real) real = (int (*)(int, struct stat64*))Next("fstat64");
  const int result = real(fd, st);
  if (result == 0) ReportSize(fd, (struct stat*)st);
  return result;
}

ssize_t read(int fd, void* buffer, size_t size) {
  static ssize_t (*real)(int, void*, size_t);
  static int grown;
  if (!real) real = (ssize_t(*)(int, void*, size_t))Next("read");
  const char* from = Setting("KARMOLA_SHIM_GROW_FROM");
  if (!grown && from && IsPath(fd, Setting("KARMOLA_SHIM_GROW_PATH"))) {
    grown = 1;
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    const int out = open(Setting("KARMOLA_SHIM_GROW_PATH"), O_WRONLY | O_APPEND | O_CLOEXEC);
    char chunk[65536];
    for (ssize_t got; in >= 0 && out >= 0 && (got = real(in, chunk, sizeof chunk)) > 0;)
      if (write(out, chunk, (size_t)got) != got) abort();
    if (in >= 0) close(in);
    if (out >= 0) close(out);
  }
  return real(fd, buffer, size);
}
