// The printers of the run: the system's list, taken at the first print
// command and not refreshed, and the current printer, the system's default
// until the user chooses another in the printer set-up dialog. Nothing about
// printers outlives the run.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "outline/TreeNodes.h"

class QPrinter;
class QWidget;
class TPrintSurface;

// A printing error; what() is the message as the error box shows it.
class EPrinter : public EOutlineError {
 public:
  using EOutlineError::EOutlineError;
};

namespace TPrinters {

// The number of installed printers as the system listed them the first time
// this was asked in the run.
int Count();

// The current printer. The first time a printer is needed it is the
// system's default; with none, fails with "There is no default printer
// currently selected".
QPrinter& Current();

// The printer set-up dialog on the current printer: printer, paper and
// orientation. OK makes the choice the current printer for the rest of the
// run; Cancel changes nothing.
void RunSetupDialog(QWidget* parent);

// Starts a print job on the current printer, with an empty document name,
// and gives its first page.
std::unique_ptr<TPrintSurface> BeginDoc();

// --- For tests ---
// Replaces the system: printerCount installed printers, of which the
// default (when hasDefault) is a PDF file printer writing pdfPath. Forgets
// the list and the current printer of the run.
void SetSystemForTesting(int printerCount, bool hasDefault, const QString& pdfPath = {});
// Makes BeginDoc hand out surfaces from factory (for the current printer).
void SetSurfaceFactoryForTesting(std::function<std::unique_ptr<TPrintSurface>(QPrinter&)> factory);
// Back to the real system, as at the start of a run.
void ResetForTesting();

}  // namespace TPrinters
