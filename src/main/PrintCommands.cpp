// Printing the outline.
#include "main/frmMain.h"

void TfrmMain::actFilePrintExecute(QObject*) {}
void TfrmMain::actFilePrintUpdate(QObject*) {}
