/*
 * Turns what stat reports of a file into a stamp, and compares a fresh stamp with an earlier one
 * to detect a change.
 */
#include "outline/FileStamp.h"

#include <sys/stat.h>

TFileStamp StampOf(const struct stat& st) noexcept {
  TFileStamp stamp;
  stamp.known = true;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  stamp.changedSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  stamp.changedNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  return stamp;
}

TFileStamp StampOfFile(const std::string& path) noexcept {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return StampOf(st);
}

bool ChangedSince(const std::string& path, const TFileStamp& known) noexcept {
  if (!known.known) return false;
  const TFileStamp now = StampOfFile(path);
  // A failed stat gives an unknown stamp and so counts as no change; otherwise one differing field
  // is enough, even at equal size.
  return now.known && now != known;
}
