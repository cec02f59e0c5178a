// The file dialog's list in Russian whatever the process locale: sizes,
// dates and file types as the program writes them. Qt's file model writes
// sizes and dates in the system locale (the one LANG and LC_* name, which the
// program does not change: the read-me's opener gets the user's own), with
// English size units, and Qt's Russian translation has no text for the type
// of a folder.
#pragma once

#include <QFileIconProvider>
#include <QIdentityProxyModel>
#include <QString>

class QMimeType;

// A file's size as the list writes it: up to 1023 in bytes with the Russian
// plural ("1 байт", "2 байта", "5 байт"), above in КБ, МБ, ГБ... of 1024 with
// two decimals ("1,50 КБ"), the numbers in the default locale.
QString FileSizeText(qint64 bytes);

// The types of the list's Type column, each in Russian: a folder, a drive,
// a link to nothing, and a file by its content type where the system names
// that type in Russian; a type it names only in English becomes "Файл" and
// the file's suffix ("Файл TOML"); a file that says it is empty by its name
// alone. The file model asks for types from its own thread as well: nothing
// here changes after construction.
class TFileTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override;

  static QString FolderType();
  // The type of a file named with suffix whose content type is mime.
  static QString FileType(const QMimeType& mime, const QString& suffix);
};

// Qt's file model with its Size and Date Modified columns in Russian; the
// Type column comes from Types(), which the dialog gives its file model.
class TFileListColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // Lives as long as this proxy: a dialog makes the proxy after its file
  // model, so the model, deleted first, never outlives its types.
  QAbstractFileIconProvider* Types() { return &m_types; }

  QVariant data(const QModelIndex& index, int role) const override;

  // QFileSystemModel's columns.
  static constexpr int kNameColumn = 0;
  static constexpr int kSizeColumn = 1;
  static constexpr int kTypeColumn = 2;
  static constexpr int kDateColumn = 3;

 private:
  TFileTypes m_types;
};
