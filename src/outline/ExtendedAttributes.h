// A file's extended attributes, its access control list among them: what a
// new file that takes an old one's place must carry over to be the same file
// to its users.
#pragma once

#include <string>

// Gives the file open as to the extended attributes of the file at from,
// each with the same value, and removes from it those that from has not (a
// new file may have been given an access list by its folder). True when the
// two carry the same ones now; false when one could not be read or set. A
// file system without extended attributes has none to copy.
bool CopyExtendedAttributes(const std::string& from, int to);
