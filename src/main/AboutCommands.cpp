// The About box and the read-me command.
#include <memory>

#include "dialogs/AbtBox.h"
#include "dialogs/ReadMe.h"
#include "main/frmMain.h"

void TfrmMain::actAboutExecute(QObject*) {
  // A fresh box each time, freed before the command returns; its result is
  // not needed.
  auto box = std::make_unique<TdlgAbout>(this);
  dlgAbout = box.get();
  box->exec();
  dlgAbout = nullptr;
}

void TfrmMain::actKarmolaExecute(QObject*) { OpenReadMe(); }
