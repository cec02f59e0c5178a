// The read-me: "readme.txt" beside the program's executable, opened with the
// desktop's program for text files.
#pragma once

#include <QString>

// The folder of executablePath, one '/' and "readme.txt". An executable in
// the root folder gives "/readme.txt"; a path without any folder gives the
// bare file name.
QString ReadMePath(const QString& executablePath);

// Hands the read-me beside the running executable to the desktop and returns
// at once, without waiting for the program the desktop starts. A missing file
// or a desktop that cannot open it changes nothing and shows nothing.
void OpenReadMe();
