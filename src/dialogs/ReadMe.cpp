#include "dialogs/ReadMe.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kFileName = QStringLiteral("readme.txt");

// The folder part of a path without its trailing separators; empty for a
// path without any folder, "" also for the root folder itself.
QString FolderOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  if (cut < 0) return {};
  QString folder = path.left(cut);
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

}  // namespace

QString ReadMePath(const QString& executablePath) {
  if (!executablePath.contains(QLatin1Char('/'))) return kFileName;
  // Exactly one separator before the file name, also after doubled ones.
  return FolderOf(executablePath) + QLatin1Char('/') + kFileName;
}

QString InstalledReadMePath(const QString& executablePath) {
  const QString folder = executablePath.contains(QLatin1Char('/')) ? FolderOf(executablePath) + QLatin1Char('/')
                                                                   : QString();
  return QDir::cleanPath(folder + QStringLiteral(KARMOLA_DOC_FROM_BIN) + QLatin1Char('/') + kFileName);
}

QString FindReadMe(const QString& executablePath) {
  const QString beside = ReadMePath(executablePath);
  if (QFileInfo::exists(beside)) return beside;
  const QString installed = InstalledReadMePath(executablePath);
  if (QFileInfo::exists(installed)) return installed;
  return beside;
}

void OpenReadMe() {
  // Qt starts the desktop's opener detached; its result is of no interest.
  const QString path = FindReadMe(QCoreApplication::applicationFilePath());
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
