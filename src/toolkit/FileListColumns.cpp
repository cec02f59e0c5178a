#include "toolkit/FileListColumns.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <algorithm>
#include <array>

namespace {

// "байт" after 1, 5 to 20, 21, 25...; "байта" after 2 to 4, 22 to 24...
QString BytesWord(qint64 count) {
  const qint64 ones = count % 10;
  const qint64 tens = count % 100;
  const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
  return few ? QStringLiteral("байта") : QStringLiteral("байт");
}

// Whether a text is written in Russian letters, as the system's names of
// content types are where it has them in Russian.
bool IsCyrillic(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

}  // namespace

QString FileSizeText(qint64 bytes) {
  const QLocale locale;
  if (bytes < 1024) return locale.toString(bytes) + u' ' + BytesWord(bytes);
  static const std::array<QString, 6> units = {QStringLiteral("КБ"), QStringLiteral("МБ"),
                                               QStringLiteral("ГБ"), QStringLiteral("ТБ"),
                                               QStringLiteral("ПБ"), QStringLiteral("ЭБ")};
  std::size_t unit = 0;
  double value = double(bytes) / 1024;
  while (value >= 1024 && unit + 1 < units.size()) {
    value /= 1024;
    ++unit;
  }
  return locale.toString(value, 'f', 2) + u' ' + units[unit];
}

// A file's content is read to tell its type only when it has any; one that
// says it is empty is typed by its name, or as empty. Such files include the
// kernel's, some of which (/proc/kmsg) never answer a read. The type database is one lock for the
// process, so a read that never ends there stops every window that asks for a type.
QString TFileTypes::type(const QFileInfo& info) const {
  if (info.isRoot()) return QStringLiteral("Диск");
  if (info.isFile()) {
    const QMimeDatabase types;
    QMimeType mime = types.mimeTypeForFile(
        info, info.size() > 0 ? QMimeDatabase::MatchDefault : QMimeDatabase::MatchExtension);
    if (info.size() == 0 && mime.isDefault())
      mime = types.mimeTypeForName(QStringLiteral("application/x-zerosize"));
    return FileType(mime, info.suffix());
  }
  if (info.isDir()) return FolderType();
  if (info.isSymLink()) return QStringLiteral("Ярлык");  // to nothing that exists
  return QStringLiteral("Неизвестно");
}

QString TFileTypes::FolderType() { return QStringLiteral("Папка"); }

QString TFileTypes::FileType(const QMimeType& mime, const QString& suffix) {
  const QString comment = mime.comment();
  if (IsCyrillic(comment)) return comment;
  if (suffix.isEmpty()) return QStringLiteral("Файл");
  return QStringLiteral("Файл ") + suffix.toUpper();
}

QVariant TFileListColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (files != nullptr && role == Qt::DisplayRole) {
    const QModelIndex file = mapToSource(index);
    // A folder's size stays Qt's: none.
    if (index.column() == kSizeColumn && !files->isDir(file))
      return FileSizeText(files->size(file));
    if (index.column() == kDateColumn)
      return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
  }
  return QIdentityProxyModel::data(index, role);
}
