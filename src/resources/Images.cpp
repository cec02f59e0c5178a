/*
 * Fills the index into a fixed resource path; the index is not range-checked here.
 */
#include "resources/Images.h"

QString ImageList1File(int index) {
  return QStringLiteral(":/images/ImageList1/%1.svg").arg(index);
}

QString ImageList2File(int index) {
  return QStringLiteral(":/images/ImageList2/%1.svg").arg(index);
}

QString MainIconFile() { return QStringLiteral(":/images/MAINICON.svg"); }
