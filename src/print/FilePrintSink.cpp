/*
 * Sends a printout's bytes to a file descriptor that the constructor opens and Finish or the
 * destructor closes; a failure to open, to write or, in Finish, to close becomes the same
 * EPrinter.
 */
#include "print/FilePrintSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "print/Printers.h"

namespace {
const char kInvalid[] = "Printer selected is not valid";
}

TFilePrintSink::TFilePrintSink(const QString& path) {
  const QByteArray name = path.toLocal8Bit();
  if (!name.isEmpty())
    m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_fd < 0) throw EPrinter(kInvalid);
}

TFilePrintSink::~TFilePrintSink() {
  if (m_fd >= 0) ::close(m_fd);
}

void TFilePrintSink::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(m_fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw EPrinter(kInvalid);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void TFilePrintSink::Finish() {
  // The descriptor is given up before close, so that the destructor does not close it again when
  // this throws.
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) throw EPrinter(kInvalid);
}
