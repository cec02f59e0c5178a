/*
 * Makes the extended attributes of an open file match those of a file named by path. Both name
 * lists are read first; then wanted values that differ are set, and last the names that only the
 * open file has are removed. The names are views into the two listings, which must stay unchanged
 * until the end. A failure half-way leaves the changes made so far.
 */
#include "outline/ExtendedAttributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace {

// Asks get for the size, then for the bytes, again while they grow in
// between. False with errno as get left it.
template <class Get>
bool ReadAll(const Get& get, std::string& out) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    const ssize_t got = get(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<std::size_t>(got));
      return true;
    }
    // The value outgrew the size just asked for, so both calls are made again, for at most eight
    // rounds.
    if (errno != ERANGE) return false;
  }
  errno = ERANGE;
  return false;
}

// The names of a listing, each ended by a NUL.
std::vector<std::string_view> NamesOf(const std::string& listing) {
  std::vector<std::string_view> names;
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = listing.find('\0', at);
    const std::size_t stop = end == std::string::npos ? listing.size() : end;
    if (stop > at) names.emplace_back(listing.data() + at, stop - at);
    // Steps over the NUL: "a\0bc\0" gives "a" with at going to 2, then "bc" with at going to 5,
    // the end.
    at = stop + 1;
  }
  return names;
}

bool Has(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

}  // namespace

bool CopyExtendedAttributes(const std::string& from, int to) {
  std::string theirs, ours;
  const char* path = from.c_str();
  if (!ReadAll([&](char* b, std::size_t n) { return llistxattr(path, b, n); }, theirs)) {
    if (!Unsupported(errno)) return false;
    theirs.clear();
  }
  if (!ReadAll([&](char* b, std::size_t n) { return flistxattr(to, b, n); }, ours)) {
    if (!Unsupported(errno)) return false;
    ours.clear();
  }
  const std::vector<std::string_view> wanted = NamesOf(theirs), made = NamesOf(ours);
  std::string name, value, current;
  for (std::string_view n : wanted) {
    name.assign(n);
    if (!ReadAll([&](char* b, std::size_t s) { return lgetxattr(path, name.c_str(), b, s); },
                 value)) {
      if (errno == ENODATA) continue;  // gone since the listing
      return false;
    }
    // An equal value is not set again; if the current one cannot be read, setting it decides.
    if (Has(made, n) &&
        ReadAll([&](char* b, std::size_t s) { return fgetxattr(to, name.c_str(), b, s); },
                current) &&
        current == value)
      continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  for (std::string_view n : made) {
    if (Has(wanted, n)) continue;
    name.assign(n);
    // ENODATA means the attribute is already gone, which is the result wanted.
    if (fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  return true;
}
