// Temporary files that a save killed half-way leaves beside its target, and
// their removal by the next save of the same target.
#pragma once

#include <string>
#include <string_view>

// ".<name>.<digits>.tmp", as a save of name calls its temporary file.
bool IsTemporaryOf(std::string_view entry, std::string_view name);

// Removes the temporary files of name in folder whose writer is gone. A
// writer holds a lock on its temporary file until it is renamed or removed,
// and the system lets go of it when the writer dies. Only a regular file of
// this user's with no other name is removed; a folder that cannot be read is
// left as it is.
void RemoveLeftBehind(const std::string& folder, const std::string& name);
