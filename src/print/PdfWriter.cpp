/*
 * Gathers the parts of a PDF in a buffer, passes them on to the sink and counts the bytes, so that
 * an object's position is known when it begins. Callers take numbers from NewObject, write the
 * objects in whatever order suits them and call Finish last, since it turns the recorded positions
 * into the cross-reference table. The free functions only pack data and format numbers and share
 * no state with the writer.
 */
#include "print/PdfWriter.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include <cstdio>
#include <stdexcept>

#include "print/PrintSink.h"

namespace {
constexpr std::size_t kChunk = 256 * 1024;
}

TPdfWriter::TPdfWriter(TPrintSink& sink) : m_sink(sink) {
  // The comment's bytes above 127 tell readers the file is binary.
  Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

// Numbers start at 1, as object 0 is the head of the free list. The header is already out by then,
// so no real object lies at offset 0 and 0 can mean "not yet written".
int TPdfWriter::NewObject() {
  m_offsets.push_back(0);
  return static_cast<int>(m_offsets.size());
}

void TPdfWriter::Begin(int id) {
  // Must come before the first Put, which moves m_offset on. An id that NewObject did not give
  // makes at() throw.
  m_offsets.at(static_cast<std::size_t>(id - 1)) = m_offset;
  Put(std::to_string(id));
  Put(" 0 obj\n");
}

void TPdfWriter::WriteObject(int id, std::string_view body) {
  Begin(id);
  Put(body);
  Put("\nendobj\n");
}

void TPdfWriter::WriteStream(int id, std::string_view dict, std::string_view data, bool deflated) {
  if (deflated)
    WriteDeflatedStream(id, dict, Deflated(data));
  else
    PutStream(id, dict, {}, data);
}

void TPdfWriter::WriteDeflatedStream(int id, std::string_view dict, std::string_view packed) {
  PutStream(id, dict, " /Filter /FlateDecode", packed);
}

void TPdfWriter::PutStream(int id, std::string_view dict, std::string_view filter,
                           std::string_view data) {
  Begin(id);
  Put("<<");
  Put(dict);
  Put(filter);
  Put(" /Length ");
  // The length of the data as stored, so after packing; the line break before endstream is not
  // counted.
  Put(std::to_string(data.size()));
  Put(">>\nstream\n");
  Put(data);
  Put("\nendstream\nendobj\n");
}

void TPdfWriter::Finish(int catalog, int info) {
  const std::uint64_t xref = m_offset;
  Put("xref\n0 ");
  Put(std::to_string(m_offsets.size() + 1));
  Put("\n0000000000 65535 f \n");
  char entry[32];
  for (const std::uint64_t offset : m_offsets) {
    if (offset == 0) throw std::logic_error("a PDF object was numbered but never written");
    // Each entry must be exactly 20 bytes, because readers find entry n by multiplication: 10
    // digits, space, 5 digits, space, n, space, line feed.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offset));
    Put(entry);
  }
  Put("trailer\n<< /Size ");
  Put(std::to_string(m_offsets.size() + 1));
  Put(" /Root ");
  Put(std::to_string(catalog));
  Put(" 0 R /Info ");
  Put(std::to_string(info));
  Put(" 0 R >>\nstartxref\n");
  Put(std::to_string(xref));
  Put("\n%%EOF\n");
  Flush();
}

void TPdfWriter::Put(std::string_view bytes) {
  m_buffer.append(bytes);
  // Counts buffered bytes too, so offsets do not depend on when the buffer is flushed.
  m_offset += bytes.size();
  if (m_buffer.size() >= kChunk) Flush();
}

void TPdfWriter::Flush() {
  if (m_buffer.empty()) return;
  m_sink.Write(m_buffer.data(), m_buffer.size());
  m_buffer.clear();
}

std::string Deflated(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string packed(size, '\0');
  const int result =
      compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 1);
  // The buffer has compressBound's size and the level is valid, which leaves lack of memory as the
  // cause.
  if (result != Z_OK) throw std::bad_alloc();
  packed.resize(size);
  return packed;
}

void AppendNumber(std::string& out, double value, int decimals) {
  static constexpr double kHalfUnit[] = {0.5,  0.05, 0.005, 5e-4, 5e-5,
                                         5e-6, 5e-7, 5e-8,  5e-9, 5e-10};
  decimals = std::clamp(decimals, 0, 9);
  // With 3 decimals, -0.0004 would come out as "-0.000"; it becomes 0 and ends as "0".
  if (std::fabs(value) < kHalfUnit[decimals]) value = 0;  // no "-0"
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  char* end = result.ptr;
  // Only zeros after a point may go: 1.5 gives "1.500", then "1.5", while 10 with no decimals must
  // stay "10".
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  out.append(buffer, end);
}

void AppendHex(std::string& out, unsigned value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  // Highest digit first, with leading zeros: 0x2A in 4 digits gives "002A". Bits above the asked
  // digits are dropped.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}
