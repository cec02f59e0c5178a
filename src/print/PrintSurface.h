// The drawing surface under the printer text device: a page of a print job
// that text can be measured on and drawn to. All figures are device pixels,
// measured from the top-left corner of the printable area.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringView>

class TPrintSurface {
 public:
  virtual ~TPrintSurface() = default;

  // --- Font ---
  virtual int LogicalDpiY() const = 0;
  virtual void SetFont(const QFont& font, const QColor& color) = 0;

  // --- Measuring in the current font ---
  virtual int TextWidth(QStringView text) = 0;
  virtual int TextHeight(QStringView text) = 0;
  // Height of a character cell, and the average character width.
  virtual int CharHeight() = 0;
  virtual int AverageCharWidth() = 0;

  // --- The page ---
  virtual QSize PrintableSize() const = 0;
  // Draws text with its top-left corner at (x, y).
  virtual void DrawText(int x, int y, QStringView text) = 0;
  // Ends the current page and begins the next one.
  virtual void NewPage() = 0;
  // Ends the last page; the job is complete.
  virtual void EndDoc() = 0;
};

// The characters of text where they lie, for Qt's calls that take a QString.
inline QString Borrowed(QStringView text) { return QString::fromRawData(text.data(), text.size()); }
