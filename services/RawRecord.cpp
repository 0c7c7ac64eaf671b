/*
 * Reads and writes binary fields: little-endian integers, bytes, strings in fields of fixed size,
 * and counted lists of lines. The raw fields carry no tag, so reads must follow the order and
 * field sizes of the writes. Lengths and counts that cannot be right end in EReadError.
 */
#include "services/RawRecord.h"

#include <algorithm>

namespace rawrec {
namespace {
[[noreturn]] void Invalid() { throw EReadError(kInvalidValueMsg); }
}  // namespace

void WriteInt16(TWriter& w, int v) {
  // Clamping stores 40000 as 32767; cutting it to 16 bits would give -25536.
  v = std::clamp(v, -32768, 32767);
  uint8_t b[2] = {(uint8_t)(v & 0xFF), (uint8_t)((v >> 8) & 0xFF)};
  w.Write(b, 2);
}

int ReadInt16(TReader& r) {
  uint8_t b[2];
  r.Read(b, 2);
  // The int16_t cast restores the sign: bytes FF FF make 65535, then -1.
  return (int16_t)(uint16_t)(b[0] | (b[1] << 8));
}

void WriteInt32(TWriter& w, int32_t v) {
  uint32_t u = (uint32_t)v;
  uint8_t b[4] = {(uint8_t)u, (uint8_t)(u >> 8), (uint8_t)(u >> 16), (uint8_t)(u >> 24)};
  w.Write(b, 4);
}

int32_t ReadInt32(TReader& r) {
  uint8_t b[4];
  r.Read(b, 4);
  return (int32_t)((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) |
                   ((uint32_t)b[3] << 24));
}

void WriteByte(TWriter& w, uint8_t v) { w.Write(&v, 1); }

uint8_t ReadByte(TReader& r) {
  uint8_t b;
  r.Read(&b, 1);
  return b;
}

// `fieldBytes` includes the length byte and must be from 1 to 256 for the length to fit in it. In
// a field of 5, "abcdef" is cut to "abcd" and "ab" is padded with two zeros.
void WriteShortString(TWriter& w, const std::string& s, int fieldBytes) {
  std::vector<uint8_t> buf((size_t)fieldBytes, 0);
  size_t n = std::min(s.size(), (size_t)(fieldBytes - 1));
  buf[0] = (uint8_t)n;
  std::copy(s.begin(), s.begin() + (std::ptrdiff_t)n, buf.begin() + 1);
  w.Write(buf.data(), buf.size());
}

std::string ReadShortString(TReader& r, int fieldBytes) {
  std::vector<uint8_t> buf((size_t)fieldBytes);
  r.Read(buf.data(), buf.size());
  size_t n = buf[0];
  // Must precede the copy, which would otherwise run past the buffer.
  if (n > (size_t)(fieldBytes - 1)) Invalid();
  return std::string(buf.begin() + 1, buf.begin() + 1 + (std::ptrdiff_t)n);
}

void WriteLines(TWriter& w, const std::vector<std::string>& lines) {
  w.WriteInteger((int32_t)lines.size());
  for (const auto& l : lines) w.WriteString(l);
}

std::vector<std::string> ReadLines(TReader& r) {
  int32_t n = r.ReadInteger();
  // Every line takes at least its tag and length byte.
  if (n < 0 || n > r.BytesLeft() / 2) Invalid();
  std::vector<std::string> lines;
  // Reserving only after the check keeps a damaged count from asking for huge memory: with 10
  // bytes left, n is at most 5.
  lines.reserve((size_t)n);
  for (int32_t i = 0; i < n; ++i) lines.push_back(r.ReadString());
  return lines;
}
}  // namespace rawrec
