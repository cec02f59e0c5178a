// The open and save dialogs. Qt's own file dialog, with one difference that
// matters for the user's files: the chosen file is exactly the one named in
// the name field when the user accepts. Qt's dialog prefers whatever its file
// list has selected, and the list follows the typing (with the completion
// list open it can keep "a.txt" selected while the field says "a-copy"); it
// also reads a name holding double quotes as a list of names. Here the name
// field's whole text is one name; picking a file in the list puts its name
// into the field, so that case comes out the same.
//
// The list speaks Russian throughout (FileListColumns.h). At its first
// showing the dialog is made wide enough for the detail view to show a name
// beside its size, type and date; those three columns always take the width
// their texts need, and the name the rest. Each showing is centred on the
// screen, frame included, like the program's other windows.
#pragma once

#include <QFileDialog>
#include <QString>

class TFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  TFileDialog(QWidget* owner, AcceptMode mode);

  // Shows the dialog modally; true when the user accepted a file, which
  // FileName() then gives as a full path.
  bool Execute();
  QString FileName() const { return m_fileName; }
  // The name the dialog shows when it opens; an empty one clears the field.
  void SetFileName(const QString& name);

  // The full path that a name typed into the field stands for: the whole
  // text is one name, relative to folder, "~" at its start is the home
  // folder (unless folder holds an entry of that very name), and a name
  // without a suffix gets ".defaultSuffix" unless it names a folder. Empty
  // text gives an empty path.
  static QString TypedPath(const QString& folder, const QString& typed,
                           const QString& defaultSuffix);

 protected:
  void accept() override;
  void showEvent(QShowEvent* event) override;

 private:
  void WidenForTheDetailView();

  QString m_fileName;
  bool m_widened = false;
};
