// What tells one content of a file on disk from another without reading it:
// the file itself (device and inode), its size, and the times of its last
// change of content and of its last change of any kind, to the nanosecond.
// Whoever writes the file, replaces it or renames another file over it
// changes at least one of them; reading it changes none.
#pragma once

#include <cstdint>
#include <string>

struct stat;

struct TFileStamp {
  bool known = false;  // false: no file was seen
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;

  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of the file that st describes.
TFileStamp StampOf(const struct stat& st) noexcept;

// The stamp of the file that path names now, following symbolic links; not
// known when there is none or it cannot be looked at.
TFileStamp StampOfFile(const std::string& path) noexcept;

// Whether the file at path is no longer the one that known describes: it
// was written, replaced or touched since. A file that is gone has not
// changed in this sense (there is nothing of anyone's left to replace), and
// neither has one of which nothing is known.
bool ChangedSince(const std::string& path, const TFileStamp& known) noexcept;
