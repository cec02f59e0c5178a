// The rules of the file commands as plain functions of the document state,
// so that they read like the rules they are and test without a window.
#pragma once

#include <QString>

#include "main/frmMain.h"
#include "toolkit/MessageBoxes.h"

// New and Save As: there is something to start over from or to name anew.
inline bool FileNewEnabled(const QString& fileName, bool modified) {
  return fileName != DefaultFileName || modified;
}
inline bool SaveAsEnabled(const QString& fileName, bool modified) {
  return FileNewEnabled(fileName, modified);
}
inline bool FileSaveEnabled(bool modified) { return modified; }

// Save runs Save As while the document has no file of its own yet.
inline bool SaveNeedsName(const QString& fileName) { return fileName == DefaultFileName; }

// pattern with the document's name put in for its "%s" as it is: a "%" in
// the name stays a "%".
inline QString WithFileName(const QString& pattern, const QString& fileName) {
  const qsizetype at = pattern.indexOf(QLatin1String("%s"));
  return pattern.left(at) + fileName + pattern.mid(at + 2);
}

// "Файл %s был изменен. Сохранить?"
inline QString SavePromptText(const QString& fileName) {
  return WithFileName(QStringLiteral("Файл %s был изменен. Сохранить?"), fileName);
}

// Save asks this, Yes or No, when another program has written the
// document's file since it was read or saved here.
inline QString ReplaceChangedFileText(const QString& fileName) {
  return WithFileName(QStringLiteral("Файл %s изменен другой программой. Заменить его?"), fileName);
}

// After the save prompt (answer mrNone when none was asked) and the save it
// may have run: may the command go on and drop the outline? Yes when nothing
// is left unsaved, or when the user chose to drop it.
inline bool MayDropDocument(bool modifiedNow, int answer) { return !modifiedNow || answer == mrNo; }
