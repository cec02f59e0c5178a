// File commands: New, Open, Save, Save As, Exit and the close query.
#include <QSessionManager>

#include "main/frmMain.h"

void TfrmMain::actFileNewExecute(QObject*) {}
void TfrmMain::actFileNewUpdate(QObject*) {}
void TfrmMain::actFileOpenExecute(QObject*) {}
void TfrmMain::actFileSaveExecute(QObject*) {}
void TfrmMain::actFileSaveUpdate(QObject*) {}
void TfrmMain::actSaveAsExecute(QObject*) {}
void TfrmMain::actSaveAsUpdate(QObject*) {}
void TfrmMain::actExitExecute(QObject*) {}
void TfrmMain::FormCloseQuery(QObject*, bool& CanClose) { CanClose = true; }
void TfrmMain::SessionCommitRequest(QSessionManager&) {}
