// A PDF file written front to back: objects numbered as they are made,
// their offsets kept for the cross-reference table at the end. The bytes
// go out in chunks to a sink; nothing is held that was already written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPrintSink;

class TPdfWriter {
 public:
  // Writes the header.
  explicit TPdfWriter(TPrintSink& sink);

  // A number for an object to be written later.
  int NewObject();
  // An object whose body is dict, a dictionary or any other value.
  void WriteObject(int id, std::string_view body);
  // A stream object: dict holds the entries other than /Length; data is
  // compressed with deflate when deflated is true.
  void WriteStream(int id, std::string_view dict, std::string_view data, bool deflated);
  // A stream object whose data was deflated beforehand.
  void WriteDeflatedStream(int id, std::string_view dict, std::string_view packed);
  // The cross-reference table and the trailer, then the sink's rest.
  void Finish(int catalog, int info);

 private:
  void Begin(int id);
  void PutStream(int id, std::string_view dict, std::string_view filter, std::string_view data);
  void Put(std::string_view bytes);
  void Flush();

  TPrintSink& m_sink;
  std::string m_buffer;
  std::uint64_t m_offset = 0;
  std::vector<std::uint64_t> m_offsets;  // by object number - 1; 0: not yet written
};

// Deflate at a low level: the printout's pages are text operators that
// pack well, and they are made faster than a higher level could pack them.
std::string Deflated(std::string_view data);

// Appends value with at most decimals digits after the point, trailing
// zeros left off, as PDF numbers are written.
void AppendNumber(std::string& out, double value, int decimals = 3);
// Appends value as digits hexadecimal digits, as in a PDF hex string.
void AppendHex(std::string& out, unsigned value, int digits);
