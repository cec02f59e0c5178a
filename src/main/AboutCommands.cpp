// The About box and the read-me command.
#include "main/frmMain.h"

void TfrmMain::actAboutExecute(QObject*) {}
void TfrmMain::actKarmolaExecute(QObject*) {}
