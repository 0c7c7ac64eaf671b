/*
 * Turns each field call of a record into one step on a byte stream: a write, a plain read, or a
 * read that also reports its byte span. The constructor fixes which of the three happens, since
 * the field methods look first at writer_ and then at sink_. Nothing here seeks, so the order of
 * the calls is the layout of the record, and reading must repeat the order used for writing.
 * Integers with a range pass through Apply in both directions.
 */
#include "services/RecordFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "services/RawRecord.h"

namespace {
[[noreturn]] void Invalid() { throw EReadError(kInvalidValueMsg); }
}  // namespace

// 6-byte real: exponent byte (bias 129, 0 = zero), then 39 mantissa bits with the sign on top.
void DoubleToReal48(double d, uint8_t out[6]) {
  std::memset(out, 0, 6);
  if (d == 0 || !std::isfinite(d)) return;
  int e;
  double m = std::frexp(std::fabs(d), &e);  // 0.5 <= m < 1
  int exponent = e + 128;
  // Exponent byte 0 is reserved for zero, so magnitudes below 2^-128 are stored as 0.
  if (exponent <= 0) return;
  if (exponent > 255) exponent = 255;
  // 39 fraction bits behind the hidden leading one.
  uint64_t frac = (uint64_t)std::llround(std::ldexp(m * 2 - 1, 39));
  // Rounding can lift a mantissa just under 2 to a fraction of 2^39, one bit too many. The
  // fraction then restarts at 0 and the exponent takes the carry if it has room.
  if (frac >> 39) {
    frac = 0;
    if (exponent < 255) ++exponent;
  }
  out[0] = (uint8_t)exponent;
  for (int i = 0; i < 5; ++i) out[1 + i] = (uint8_t)(frac >> (8 * i));
  // The sign shares this byte with the top seven fraction bits, so it is added after the loop.
  // -2.5 gives exponent 130 and fraction 2^37, hence the hex bytes 82 00 00 00 00 A0.
  if (d < 0) out[5] |= 0x80;
}

double Real48ToDouble(const uint8_t in[6]) {
  if (in[0] == 0) return 0;
  uint64_t frac = 0;
  for (int i = 0; i < 5; ++i) frac |= uint64_t(in[1 + i]) << (8 * i);
  bool negative = (frac >> 39) & 1;
  frac &= (uint64_t(1) << 39) - 1;
  double m = 1 + std::ldexp((double)frac, -39);
  // The hidden one is already back in m, so 129 is taken off here where writing added 128 to the
  // frexp exponent. Byte 130 with fraction 2^37 gives 1.25 * 2 = 2.5.
  double v = std::ldexp(m, in[0] - 129);
  return negative ? -v : v;
}

double RoundToReal48(double d) {
  uint8_t b[6];
  DoubleToReal48(d, b);
  return Real48ToDouble(b);
}

TRecordFields::TRecordFields(TWriter& writer, uint8_t version)
    : writer_(&writer), version_(version) {}

TRecordFields::TRecordFields(TReader& reader, uint8_t fileVersion)
    : reader_(&reader), version_(fileVersion) {}

TRecordFields::TRecordFields(TReader& reader, uint8_t fileVersion, TSink sink)
    : reader_(&reader), sink_(std::move(sink)), version_(fileVersion) {}

// Part asks for the position even when writing, so a writer gets 0 here instead of following a
// null reader.
int64_t TRecordFields::Position() const { return reader_ ? reader_->Position() : 0; }

// The name may view a temporary string, as in Lines, so a sink that keeps spans must copy the
// text.
void TRecordFields::Report(int64_t begin, int64_t end, TFieldKind kind, std::string_view name,
                           int capacity) {
  sink_(TFieldSpan{begin, end, kind, name, capacity, depth_});
}

int64_t TRecordFields::Apply(int64_t v, const TRange& range) const {
  switch (range.OnBreach) {
    case TRange::None: return v;
    case TRange::Clamp_: return std::clamp(v, range.Min, range.Max);
    case TRange::Check_:
      // Checked only when reading; a writer passes the value on unchanged.
      if (Reading() && (v < range.Min || v > range.Max)) Invalid();
      return v;
    // Keeps the low 16 bits as a signed number: 40000 becomes -25536.
    case TRange::Wrap16_: return (int16_t)(uint16_t)v;
  }
  return v;
}

// Each field: write, or read with the span reported when listing.
#define QD_FIELD(kind, writeStmt, readStmt, ...)                      \
  do {                                                                \
    if (writer_) {                                                    \
      writeStmt;                                                      \
    } else if (!sink_) {                                              \
      readStmt;                                                       \
    } else {                                                          \
      int64_t begin_ = reader_->Position();                           \
      readStmt;                                                       \
      Report(begin_, reader_->Position(), kind, name, ##__VA_ARGS__); \
    }                                                                 \
  } while (0)

// A failed read or range check throws before Report, so a listing ends with the last good field.
void TRecordFields::Integer(std::string_view name, int32_t& v, TRange range) {
  QD_FIELD(TFieldKind::Tagged, writer_->WriteInteger((int32_t)Apply(v, range)),
           v = (int32_t)Apply(reader_->ReadInteger(), range));
}

void TRecordFields::Boolean(std::string_view name, bool& v) {
  QD_FIELD(TFieldKind::Tagged, writer_->WriteBoolean(v), v = reader_->ReadBoolean());
}

void TRecordFields::Boolean(std::string_view name, uint8_t& v) {
  QD_FIELD(TFieldKind::Tagged, writer_->WriteBoolean(v != 0), v = reader_->ReadBoolean() ? 1 : 0);
}

void TRecordFields::String(std::string_view name, std::string& v) {
  QD_FIELD(TFieldKind::Tagged, writer_->WriteString(v), v = reader_->ReadString());
}

void TRecordFields::Float(std::string_view name, Extended& v) {
  QD_FIELD(TFieldKind::Tagged, writer_->WriteFloat(v), v = reader_->ReadFloat());
}

// Without a range the cast keeps the low byte: 300 is written as 44.
void TRecordFields::RawByte(std::string_view name, int& v, TRange range) {
  QD_FIELD(TFieldKind::RawByte, rawrec::WriteByte(*writer_, (uint8_t)Apply(v, range)),
           v = (int)Apply(rawrec::ReadByte(*reader_), range));
}

// WriteInt16 saturates by itself, so 40000 is stored as 32767 unless Wrap16 has turned it into
// -25536 first.
void TRecordFields::RawInt16(std::string_view name, int& v, TRange range) {
  QD_FIELD(TFieldKind::RawInt16, rawrec::WriteInt16(*writer_, (int)Apply(v, range)),
           v = (int)Apply(rawrec::ReadInt16(*reader_), range));
}

void TRecordFields::RawInt32(std::string_view name, int32_t& v, TRange range) {
  QD_FIELD(TFieldKind::RawInt32, rawrec::WriteInt32(*writer_, (int32_t)Apply(v, range)),
           v = (int32_t)Apply(rawrec::ReadInt32(*reader_), range));
}

void TRecordFields::RawColour(std::string_view name, int32_t& v) {
  QD_FIELD(TFieldKind::RawColour, rawrec::WriteInt32(*writer_, v), v = rawrec::ReadInt32(*reader_));
}

void TRecordFields::RawDouble(std::string_view name, double& v) {
  uint8_t b[8];
  QD_FIELD(TFieldKind::RawDouble, (std::memcpy(b, &v, 8), writer_->Write(b, 8)),
           (reader_->Read(b, 8), std::memcpy(&v, b, 8)));
}

// Writing leaves v at full precision; reading it back gives RoundToReal48(v).
void TRecordFields::RawReal48(std::string_view name, double& v) {
  uint8_t b[6];
  QD_FIELD(TFieldKind::RawReal48, (DoubleToReal48(v, b), writer_->Write(b, 6)),
           (reader_->Read(b, 6), v = Real48ToDouble(b)));
}

void TRecordFields::RawExtended(std::string_view name, Extended& v) {
  uint8_t b[10];
  QD_FIELD(TFieldKind::RawExtended, (ExtendedToBytes(v, b), writer_->Write(b, 10)),
           (reader_->Read(b, 10), v = BytesToExtended(b)));
}

// The extra byte holds the length, so capacity 20 takes 21 bytes in the stream.
void TRecordFields::ShortString(std::string_view name, std::string& v, int capacity) {
  QD_FIELD(TFieldKind::ShortString, rawrec::WriteShortString(*writer_, v, capacity + 1),
           v = rawrec::ReadShortString(*reader_, capacity + 1), capacity);
}

void TRecordFields::Lines(std::string_view name, std::vector<std::string>& lines) {
  if (writer_) {
    rawrec::WriteLines(*writer_, lines);
    return;
  }
  if (!sink_) {
    lines = rawrec::ReadLines(*reader_);
    return;
  }
  // Listed line by line, with the reader's checks.
  std::string countName = std::string(name) + " count";
  int32_t n = 0;
  int64_t begin = reader_->Position();
  n = reader_->ReadInteger();
  Report(begin, reader_->Position(), TFieldKind::Tagged, countName);
  // Counts two bytes as the least a tagged string can take, so 10 bytes left allow at most 5
  // lines. This must precede the reserve, or a damaged count could request a huge allocation.
  if (n < 0 || n > reader_->BytesLeft() / 2) Invalid();
  std::vector<std::string> read;
  read.reserve((size_t)n);
  for (int32_t i = 0; i < n; ++i) {
    std::string lineName = std::string(name) + " " + std::to_string(i);
    begin = reader_->Position();
    read.push_back(reader_->ReadString());
    Report(begin, reader_->Position(), TFieldKind::Tagged, lineName);
  }
  // Replaced only after the last line was read, so a read error leaves the caller's list as it
  // was.
  lines = std::move(read);
}
