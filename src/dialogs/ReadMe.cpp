#include "dialogs/ReadMe.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

QString ReadMePath(const QString& executablePath) {
  const QString fileName = QStringLiteral("readme.txt");
  const qsizetype cut = executablePath.lastIndexOf(QLatin1Char('/'));
  if (cut < 0) return fileName;
  QString folder = executablePath.left(cut);
  // Exactly one separator before the file name, also after doubled ones.
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder + QLatin1Char('/') + fileName;
}

void OpenReadMe() {
  // Qt starts the desktop's opener detached; its result is of no interest.
  const QString path = ReadMePath(QCoreApplication::applicationFilePath());
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
