// The font the program's windows were laid out in: MS Sans Serif 8 pt, that
// is 11 pixels high. Where that face is not installed, the nearest faces of
// its width stand in, so that captions fit the controls they were sized for.
#pragma once

#include <QFont>
#include <QString>

inline QFont DesignFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  return font;
}
