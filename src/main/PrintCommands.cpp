// Printing the outline: the print dialog, then the printout through the
// printer text device on the current printer. The printout runs on this
// thread as long work: the windows are repainted between its lines, but no
// input is taken and no command runs until it is done, so the outline cannot
// change while the pages go to the spooler; the busy cursor shows meanwhile.
#include <QLineEdit>
#include <memory>

#include "dialogs/PrnDlg.h"
#include "main/frmMain.h"
#include "print/PrintSurface.h"
#include "print/Printers.h"
#include "print/Printout.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TreeView.h"

void TfrmMain::actFilePrintUpdate(QObject*) {
  actFilePrint->SetEnabled(TreeView->Items().GetCount() > 0);
}

void TfrmMain::actFilePrintExecute(QObject*) {
  if (TPrinters::Count() == 0) {
    ShowMessage(QStringLiteral("В Вашей системе не установлен принтер!"));
    return;
  }
  // Freed on every way out, also when printing fails.
  auto dialog = std::make_unique<TdlgPrint>(this);
  dialog->Edit1->setText(FFileName);
  if (dialog->exec() != TdlgPrint::mrOk) return;
  const TPrintOptions options = dialog->Options();

  TTreeView* view = TreeView;
  const TApplication::TBusy busy;
  const std::unique_ptr<TPrintSurface> surface = TPrinters::BeginDoc();
  PrintOutline(
      view->Items(), view->GetSelection(), dialog->Edit1->text(), options, *surface, view->font(),
      view->FontColor(),
      [view](std::string_view bytes) { return DecodeText(bytes, view->Encoding()); },
      &TApplication::KeepPainted);
}
