// The read-me: "readme.txt" beside the program's executable, or, for an
// installed program, in its documentation folder; opened with the desktop's
// program for text files.
#pragma once

#include <QString>

// The folder of executablePath, one '/' and "readme.txt". An executable in
// the root folder gives "/readme.txt"; a path without any folder gives the
// bare file name.
QString ReadMePath(const QString& executablePath);

// Where the installed read-me lies for an executable installed at
// executablePath: the documentation folder reached from the executable's
// folder by the install layout's relative path ("../share/doc/karmola" for
// bin/karmola), and "readme.txt".
QString InstalledReadMePath(const QString& executablePath);

// The read-me to open: the one beside the executable when it exists (a build
// folder, or a program copied with its read-me), else the installed one when
// that exists, else the path beside the executable all the same.
QString FindReadMe(const QString& executablePath);

// Hands the read-me of the running executable to the desktop and returns at
// once, without waiting for the program the desktop starts. A missing file
// or a desktop that cannot open it changes nothing and shows nothing.
void OpenReadMe();
