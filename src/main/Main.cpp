// Start-up: the application with its title and icon, Qt's standard dialogs
// in Russian and without settings, the main window, and the event loop.
#include <QApplication>
#include <csignal>

#include "main/frmMain.h"
#include "toolkit/Application.h"
#include "toolkit/TerminationSignals.h"

int main(int argc, char* argv[]) {
  // A save that meets a file-size limit must fail with its message and leave
  // the old file, not end the program with the outline unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  TApplicationObject app(argc, argv);
  TApplication::Initialize(app);
  TApplication::UseRussian(app);
  TApplication::KeepNoSettings();
  TApplication::SetTitle(QStringLiteral("Karmola"));

  frmMain = new TfrmMain;
  QApplication::setWindowIcon(frmMain->windowIcon());
  frmMain->show();
  // A signal to end the program asks about unsaved changes first.
  CloseOnTerminationSignals(frmMain);
  const int result = QApplication::exec();
  delete frmMain;
  return result;
}
