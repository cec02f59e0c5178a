// A print job on a CUPS queue whose PDF document is streamed to the server
// as it is made, created with the job attributes Qt's own print engine gives
// a job for the same QPrinter.
//
// The job talks to the server over a connection of its own (the server
// libcups chooses by default: CUPS_SERVER, client.conf, the local socket),
// so the thread that creates it and the one that writes it may differ: it
// may be created on one thread and written and finished on another, as long
// as no two calls run at the same time.
#pragma once

#include <cups/http.h>
#include <QByteArray>
#include <QString>
#include <cstddef>

#include "print/PrintSink.h"

class QPrinter;

class TCupsJob : public TPrintSink {
 public:
  // Creates the job on printer.printerName() (a QPrinter in NativeFormat)
  // with the attributes Qt's engine would send: the page size, copies and
  // collation, sides, orientation, and the job options of the print
  // dialog. docName is the job's name. Fails with EPrinter("Printer
  // selected is not valid") when the job cannot be created.
  TCupsJob(QPrinter& printer, const QString& docName);
  // A job that was not finished is cancelled.
  ~TCupsJob() override;
  TCupsJob(const TCupsJob&) = delete;
  TCupsJob& operator=(const TCupsJob&) = delete;

  // The CUPS job id.
  int Id() const { return m_jobId; }
  // Streams the next bytes of the PDF, of any size; EPrinter on failure.
  void Write(const char* data, std::size_t size) override;
  // Ends the document, which the server then prints; EPrinter on failure.
  void Finish() override;

 private:
  void Cancel();

  http_t* m_http = nullptr;
  QByteArray m_queue;
  int m_jobId = 0;
  bool m_finished = false;
};
