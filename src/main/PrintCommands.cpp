// Printing the outline: the print dialog, then the printout through the
// printer text device on the current printer. The command runs to its end
// without handing control back to the event loop, so the outline cannot
// change while the pages go to the spooler.
#include <QLineEdit>
#include <memory>

#include "dialogs/PrnDlg.h"
#include "main/frmMain.h"
#include "print/PrintSurface.h"
#include "print/Printers.h"
#include "print/Printout.h"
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
  const std::unique_ptr<TPrintSurface> surface = TPrinters::BeginDoc();
  PrintOutline(view->Items(), view->GetSelection(), dialog->Edit1->text(), options, *surface,
               view->font(), view->FontColor(),
               [view](std::string_view bytes) { return DecodeText(bytes, view->Encoding()); });
}
