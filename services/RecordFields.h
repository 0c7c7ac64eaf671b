#pragma once
// One ordered field list per record. A class declares its record once, as a function that names
// its fields in stream order; the same function writes the record, reads it, lists it with byte
// offsets (`quandrel-cli dump`) and drives the round-trip tests.
//
// Declaring a record
// ------------------
//   void TSkale::RecordFields(TRecordFields& f) {
//     TFP_Element::RecordFields(f);            // the base record first
//     int teile = SKTeile, orient = SKOrientierung;
//     f.RawInt16("SKTeile", teile);
//     f.RawByte("SKOrientierung", orient, TRange::Check(rechts, unten));  // breach: read error
//     if (f.Since(40)) f.Integer("ScaleColor", color);                    // version threshold
//     if (f.Reading()) { SetSKTeile(teile); SetSKOrientierung(...); }     // apply after reading
//   }
//
// Fields bind to variables: members directly, or locals that are applied when `Reading()` (so a
// setter with side effects runs once, after the whole record was read). Writing always writes
// what the version of the writer has (the newest unless a test asks for an older one).
//
// Kinds: tagged values (Integer, Boolean, String, Float) and raw ones without a tag (RawByte,
// RawInt16, RawInt32, RawColour, RawDouble, RawReal48, RawExtended, ShortString in a fixed
// field), counted string lists (Lines), nested groups (Group) and hand-written parts of irregular
// records (Part: the body uses `Writer()` or `Reader()` itself).
//
// Ranges: `TRange::Clamp(lo, hi)` holds the value in range when writing and when reading;
// `TRange::Check(lo, hi)` makes a stored value outside a read error (EReadError, "Ungültiger
// Eigenschaftswert").
//
// Listing: every field reports its name, kind and byte span to the sink; names only matter there,
// so a name built at run time is built only when `Listing()`.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ValueStream.h"

// The 6-byte real of the records: exponent byte (bias 129, 0 = zero), 39 fraction bits, sign on
// top of the last byte. A value that cannot be held becomes 0; RoundToReal48 is the value as
// the format holds it.
void DoubleToReal48(double d, uint8_t out[6]);
double Real48ToDouble(const uint8_t in[6]);
double RoundToReal48(double d);

// The newest file version: what a writer writes.
inline constexpr uint8_t kNewestRecordVersion = 44;

struct TRange {
  enum TBreach : uint8_t { None, Clamp_, Check_, Wrap16_ };
  int64_t Min = 0, Max = 0;
  TBreach OnBreach = None;
  static constexpr TRange Clamp(int64_t lo, int64_t hi) { return TRange{lo, hi, Clamp_}; }
  static constexpr TRange Check(int64_t lo, int64_t hi) { return TRange{lo, hi, Check_}; }
  // Written as its low 16 bits (records whose writers never held the value in range).
  static constexpr TRange Wrap16() { return TRange{0, 0, Wrap16_}; }
};

enum class TFieldKind : uint8_t {
  Tagged,  // one tagged value (its tag tells integer, boolean, string, float)
  RawByte,
  RawInt16,
  RawInt32,
  RawColour,    // 4 bytes, $00BBGGRR
  RawDouble,    // 8-byte double
  RawReal48,    // 6-byte real
  RawExtended,  // 10-byte extended
  ShortString,  // length byte and Capacity characters
  Group,        // a named group of fields starts (Depth counts groups)
  Part,         // a hand-written part: bytes without a field list
};

// One field as the listing sees it.
struct TFieldSpan {
  int64_t Begin = 0, End = 0;  // byte offsets in the stream
  TFieldKind Kind = TFieldKind::Tagged;
  std::string_view Name;
  int Capacity = 0;  // ShortString: characters
  int Depth = 0;     // groups around the field
};

template <class C>
struct TFieldTable;

class TRecordFields {
public:
  using TSink = std::function<void(const TFieldSpan&)>;

  // Writes the fields (as file version `version` has them).
  explicit TRecordFields(TWriter& writer, uint8_t version = kNewestRecordVersion);
  // Reads the fields of a record written with `fileVersion`.
  TRecordFields(TReader& reader, uint8_t fileVersion);
  // Reads like the reader and reports every field to `sink`.
  TRecordFields(TReader& reader, uint8_t fileVersion, TSink sink);

  bool Writing() const { return writer_ != nullptr; }
  // Reading or listing: the variables receive the stored values.
  bool Reading() const { return reader_ != nullptr; }
  bool Listing() const { return sink_ != nullptr; }
  uint8_t Version() const { return version_; }
  // Fields that version `v` and later have.
  bool Since(int v) const { return version_ >= v; }

  // ---- tagged values ----
  void Integer(std::string_view name, int32_t& v, TRange range = {});
  template <class T>
  void Integer(std::string_view name, T& v, TRange range = {}) {
    int32_t x = (int32_t)v;
    Integer(name, x, range);
    if (Reading()) v = (T)x;
  }
  void Boolean(std::string_view name, bool& v);
  void Boolean(std::string_view name, uint8_t& v);
  void String(std::string_view name, std::string& v);
  void Float(std::string_view name, Extended& v);

  // ---- raw values, little-endian ----
  void RawByte(std::string_view name, int& v, TRange range = {});
  void RawInt16(std::string_view name, int& v, TRange range = {});
  void RawInt32(std::string_view name, int32_t& v, TRange range = {});
  template <class T>
  void RawByte(std::string_view name, T& v, TRange range = {}) {
    int x = (int)v;
    RawByte(name, x, range);
    if (Reading()) v = (T)x;
  }
  void RawColour(std::string_view name, int32_t& v);
  void RawDouble(std::string_view name, double& v);
  void RawReal48(std::string_view name, double& v);
  void RawExtended(std::string_view name, Extended& v);
  // A short string in a fixed field of capacity + 1 bytes; longer text is cut when written, a
  // length byte beyond the field is a read error.
  void ShortString(std::string_view name, std::string& v, int capacity);

  // ---- composite ----
  // A tagged count and as many tagged strings; a count beyond the bytes left is a read error.
  void Lines(std::string_view name, std::vector<std::string>& lines);
  // Fields that belong together, listed under their name.
  template <class F>
  void Group(std::string_view name, F&& body) {
    if (Listing()) Report(Position(), Position(), TFieldKind::Group, name);
    ++depth_;
    body();
    --depth_;
  }
  // A hand-written part of an irregular record; the body writes with Writer() or reads with
  // Reader(). Listed as raw bytes under its name.
  template <class F>
  void Part(std::string_view name, F&& body) {
    int64_t begin = Position();
    body();
    if (Listing()) Report(begin, Position(), TFieldKind::Part, name);
  }

  // The fields of a binding table (services/FieldBinding.h): staged, checked, then set.
  template <class C>
  void Fields(C& object, const TFieldTable<C>& table);

  TWriter& Writer() { return *writer_; }
  TReader& Reader() { return *reader_; }

private:
  int64_t Position() const;
  void Report(int64_t begin, int64_t end, TFieldKind kind, std::string_view name, int capacity = 0);
  int64_t Apply(int64_t v, const TRange& range) const;

  TWriter* writer_ = nullptr;
  TReader* reader_ = nullptr;
  TSink sink_;
  uint8_t version_;
  int depth_ = 0;
};

// A class whose record is a field list: SaveToStream/LoadFromStream-style helpers.
template <class T>
void WriteRecord(T& object, TWriter& writer, uint8_t version = kNewestRecordVersion) {
  TRecordFields f(writer, version);
  object.RecordFields(f);
}
template <class T>
void ReadRecord(T& object, TReader& reader, uint8_t fileVersion) {
  TRecordFields f(reader, fileVersion);
  object.RecordFields(f);
}
