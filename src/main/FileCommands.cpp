// File commands: New, Open, Save, Save As, Exit and the close query. Errors of
// the reader and writer are not caught here: they end the command and reach
// the application's error box with their own message.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSessionManager>
#include <string>

#include "main/FileRules.h"
#include "main/frmMain.h"
#include "outline/FileStamp.h"
#include "outline/TreeNodes.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TreeView.h"

namespace {

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Both dialogs offer outline text files only and take whatever full path the
// user gives: the file need not exist, and an existing one is replaced
// without a question. The title stays the dialog's own.
TFileDialog* MakeFileDialog(QWidget* owner, QFileDialog::AcceptMode mode) {
  auto* dialog = new TFileDialog(owner, mode);
  dialog->setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  dialog->setDefaultSuffix(QStringLiteral("txt"));
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog->setSizeGripEnabled(true);
  return dialog;
}

// The folder a file dialog starts in: that of the file last opened or saved
// through one, while it is still there; else the working folder, as before
// the first.
QString StartFolder(const QString& lastFolder) {
  if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
  return QDir::currentPath();
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Rethrows the error being handled. The reader's messages quote a line of
// the file as it is, so in an older single-byte file they are not UTF-8: the
// quote is shown in the file's code page.
[[noreturn]] void RethrowInDocumentCodec(TTextEncoding encoding) {
  try {
    throw;
  } catch (const EOutlineError& error) {
    if (IsValidUtf8(error.Message())) throw;
    throw EOutlineError(DecodeText(error.Message(), encoding).toStdString());
  }
}

}  // namespace

void TfrmMain::actFileNewExecute(QObject*) {
  SetFileName(DefaultFileName);
  m_fileStamp = {};
  FModified = false;
  TreeView->Items().Clear();
  TreeView->SetEncoding(TTextEncoding::Utf8);
}

void TfrmMain::actFileNewUpdate(QObject*) {
  actFileNew->SetEnabled(FileNewEnabled(FFileName, FModified));
}

void TfrmMain::actFileOpenExecute(QObject*) {
  if (!OpenDialog) OpenDialog = MakeFileDialog(this, QFileDialog::AcceptOpen);
  OpenDialog->setDirectory(StartFolder(m_fileDialogFolder));
  OpenDialog->SetFileName({});
  if (!OpenDialog->Execute()) return;
  const QString path = OpenDialog->FileName();

  int answer = mrNone;
  if (FModified) {
    answer = ConfirmationBox(SavePromptText(FFileName));
    if (answer == mrYes) actFileSave->Execute();
  }
  if (!MayDropDocument(FModified, answer)) return;

  TFileStamp read;
  try {
    TreeView->LoadFromFile(FileSystemPath(path), &read);
  } catch (...) {
    // A read that failed after it began replacing the outline leaves part of
    // the chosen file in it. That must not be saved over the previous
    // document's file, so it becomes an unnamed, modified document; the error
    // goes on to the error box.
    if (TreeView->LoadReplacedOutline()) {
      SetFileName(DefaultFileName);
      m_fileStamp = {};
      FModified = true;
    }
    RethrowInDocumentCodec(TreeView->Encoding());
  }
  SetFileName(path);
  m_fileDialogFolder = FolderOf(path);
  m_fileStamp = read;
  FModified = false;
  TTreeNodes& items = TreeView->Items();
  if (items.GetCount() > 0) items.GetNodeFromIndex(0)->SetSelected(true);
}

void TfrmMain::actFileSaveExecute(QObject*) {
  if (SaveNeedsName(FFileName)) {
    actSaveAs->Execute();
    return;
  }
  // Another program has written the file since it was read or saved here
  // (an editor, a file-sync tool): its text is replaced only if the user
  // says so. No leaves the document as it is, still modified.
  const std::string path = FileSystemPath(FFileName);
  if (ChangedSince(path, m_fileStamp) &&
      ConfirmationBox(ReplaceChangedFileText(FFileName), TConfirmButtons::YesNo) != mrYes)
    return;
  // The stamp follows the file also when the save fails after changing it.
  TreeView->SaveToFile(path, &m_fileStamp);
  FModified = false;
}

void TfrmMain::actFileSaveUpdate(QObject*) { actFileSave->SetEnabled(FileSaveEnabled(FModified)); }

void TfrmMain::actSaveAsExecute(QObject*) {
  if (!SaveDialog) SaveDialog = MakeFileDialog(this, QFileDialog::AcceptSave);
  // A document's own full path shows its folder; the unnamed one's name
  // stays in the folder the dialog starts in.
  SaveDialog->setDirectory(StartFolder(m_fileDialogFolder));
  SaveDialog->SetFileName(FFileName);
  if (!SaveDialog->Execute()) return;
  const QString path = SaveDialog->FileName();
  const std::string target = FileSystemPath(path);
  TFileStamp written;
  try {
    TreeView->SaveToFile(target, &written);
  } catch (...) {
    // A failed save that changed the document's own file still leaves the
    // file as this program wrote it.
    if (written.known && target == FileSystemPath(FFileName)) m_fileStamp = written;
    throw;
  }
  SetFileName(path);
  m_fileDialogFolder = FolderOf(path);
  m_fileStamp = written;
  FModified = false;
}

void TfrmMain::actSaveAsUpdate(QObject*) {
  actSaveAs->SetEnabled(SaveAsEnabled(FFileName, FModified));
}

// Closing goes through the close query like the close box does.
void TfrmMain::actExitExecute(QObject*) { close(); }

void TfrmMain::FormCloseQuery(QObject*, bool& CanClose) {
  int answer = mrNone;
  if (FModified) {
    answer = ConfirmationBox(SavePromptText(FFileName));
    if (answer == mrYes) actFileSave->Execute();
  }
  CanClose = MayDropDocument(FModified, answer);
}

// The desktop session is ending: the same question as on closing, and an
// answer that keeps the window open stops the logout. A session manager that
// does not let us ask gets the logout stopped while there are unsaved
// changes, since dropping them unasked would lose the user's work.
void TfrmMain::SessionCommitRequest(QSessionManager& manager) {
  if (!FModified) return;
  if (!manager.allowsInteraction()) {
    manager.cancel();
    return;
  }
  bool canClose = false;
  try {
    FormCloseQuery(this, canClose);
  } catch (...) {
    // A save that failed: the window would not close, so neither may the
    // session end; the error still reaches the error box.
    manager.cancel();
    manager.release();
    throw;
  }
  if (!canClose) manager.cancel();
  manager.release();
}
