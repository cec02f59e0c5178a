// Where a printout's bytes go once the program has made them itself: a file
// or the spooler's job. Write may be called from a thread other than the
// one that made the sink, but from one thread at a time.
#pragma once

#include <cstddef>

class TPrintSink {
 public:
  virtual ~TPrintSink() = default;
  // Fails with EPrinter.
  virtual void Write(const char* data, std::size_t size) = 0;
  // The document is complete. Fails with EPrinter.
  virtual void Finish() = 0;
};
