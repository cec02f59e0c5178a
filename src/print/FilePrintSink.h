// A printout written to a file, as the print dialog's "print to file" asks:
// the file is made or emptied when the job begins.
#pragma once

#include <QString>

#include "print/PrintSink.h"

class TFilePrintSink : public TPrintSink {
 public:
  // Fails with EPrinter "Printer selected is not valid" when the file
  // cannot be opened for writing.
  explicit TFilePrintSink(const QString& path);
  ~TFilePrintSink() override;
  TFilePrintSink(const TFilePrintSink&) = delete;
  TFilePrintSink& operator=(const TFilePrintSink&) = delete;

  void Write(const char* data, std::size_t size) override;
  void Finish() override;

 private:
  int m_fd = -1;
};
