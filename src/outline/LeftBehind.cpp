#include "outline/LeftBehind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a temporary file of this user's saves looks like: anything else under
// its name was put there by someone else, or has a second name to keep.
bool LooksLeftBehind(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// Removes entry of folder if it is a temporary file left behind. The name can
// be swapped at any moment by whoever else may write the folder, so:
// - it is first looked at through a descriptor that opens nothing (O_PATH),
//   and the file is opened through that descriptor only once it is known to
//   be a regular file: a pipe or a device put under the name is never opened;
// - every check is made again on the open file after its lock is taken: an
//   open file cannot go, nor its inode number be given to another file;
// - the name must still be that file when it is removed.
// What is left is the moment between the last look at the name and its
// removal; a file swapped in then is one that its owner let the swapper
// rename, in a folder where the swapper could remove it anyway.
void RemoveIfLeftBehind(int folder, const char* entry) {
  const int path = openat(folder, entry, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (path < 0) return;
  struct stat named;
  if (fstat(path, &named) != 0 || !LooksLeftBehind(named)) {
    close(path);
    return;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(path);
  const int fd = open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  close(path);
  if (fd < 0) return;
  struct stat held, still;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && SameFile(held, named) &&
      LooksLeftBehind(held) && fstatat(folder, entry, &still, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(still, held))
    unlinkat(folder, entry, 0);
  close(fd);
}

}  // namespace

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() < name.size() + 7 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.' || !entry.ends_with(".tmp"))
    return false;
  const std::string_view digits = entry.substr(name.size() + 2, entry.size() - name.size() - 6);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void RemoveLeftBehind(const std::string& folder, const std::string& name) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = readdir(listing))
    if (IsTemporaryOf(entry->d_name, name)) found.emplace_back(entry->d_name);
  for (const std::string& entry : found) RemoveIfLeftBehind(dirfd(listing), entry.c_str());
  closedir(listing);
}
