/* Preloaded (LD_PRELOAD) into a program that saves an outline, for the tests
 * that look at the save from outside. It writes a line for each fsync and
 * rename into the file named by KARMOLA_SHIM_LOG, opened when the library is
 * loaded (so that the program may give up root afterwards):
 *
 *   fsync PATH             fsync of the file or folder PATH
 *   fsync PATH -> EIO      the same, made to fail
 *   rename FROM -> TO      rename, renameat or renameat2, as called
 *
 * KARMOLA_SHIM_FAIL_FSYNC=file   every fsync of a regular file fails with EIO
 * KARMOLA_SHIM_FAIL_FSYNC=folder every fsync of a folder fails with EIO
 * KARMOLA_SHIM_STOP_AT_FSYNC=1   the program stops (SIGSTOP) at its first
 *                                fsync of a regular file, before it is made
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
#include <sys/stat.h>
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
  const int result = real(fd);
  Record("fsync %s\n", path);
  return result;
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))Next("rename");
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
