// Root may write anywhere; the permission tests run as an ordinary user.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <vector>

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Becomes user uid with group gid and the supplementary groups; false when
// root's rights cannot be given up that way.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
  return setgroups(groups.size(), groups.data()) == 0 && setresgid(gid, gid, gid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

// nobody:nogroup, with no other group.
inline bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  return BecomeUser(kNobody, kNogroup);
}
