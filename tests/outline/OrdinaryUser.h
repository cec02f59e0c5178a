// Root may write anywhere; the permission tests run as an ordinary user.
#pragma once

#include <grp.h>
#include <unistd.h>

inline bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  const gid_t nogroup = 65534;
  const uid_t nobody = 65534;
  return setgroups(0, nullptr) == 0 && setresgid(nogroup, nogroup, nogroup) == 0 &&
         setresuid(nobody, nobody, nobody) == 0;
}
