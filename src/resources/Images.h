// Resource paths of the program's pictures: the 14 tool images (ImageList1),
// the 3 node pictures (ImageList2) and the program icon (MAINICON).
#pragma once

#include <QString>

constexpr int ImageList1Count = 14;
constexpr int ImageList2Count = 3;

// ":/images/ImageList1/<index>.svg"; index from 0 to ImageList1Count - 1.
QString ImageList1File(int index);
// ":/images/ImageList2/<index>.svg"; index from 0 to ImageList2Count - 1.
QString ImageList2File(int index);
// ":/images/MAINICON.svg", drawn on a 32 x 32 grid.
QString MainIconFile();
