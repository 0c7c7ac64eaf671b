/*
 * Reads and writes values as a tag byte plus any little-endian data, over a memory or file stream.
 * The writer collects bytes and passes them on when its buffer is full or flushed; the reader
 * fills its buffer in blocks and so runs ahead of what it has handed out. Failed writes are
 * remembered in a flag, while failed reads throw. Values must be read in the order they were
 * written, and the stream must outlive its writer or reader, because both destructors still use
 * it.
 */
#include "services/ValueStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Cp1252.h"

namespace {
// These numbers are stored in the data, so changing one makes existing records unreadable.
// `vaWString` and `vaDouble` are accepted by the reader but not produced by the writer.
enum : uint8_t {
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaFalse = 8,
  vaTrue = 9,
  vaLString = 12,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21
};
}  // namespace

void ExtendedToBytes(Extended x, uint8_t out[10]) {
  // A long double may occupy more than 10 bytes; the rest is padding and is not stored.
  uint8_t raw[sizeof(long double)] = {};
  std::memcpy(raw, &x, sizeof x);
  std::memcpy(out, raw, 10);
}

Extended BytesToExtended(const uint8_t in[10]) {
  uint8_t raw[sizeof(long double)] = {};
  std::memcpy(raw, in, 10);
  Extended x;
  std::memcpy(&x, raw, sizeof x);
  return x;
}

// ---- TMemoryStream ----
size_t TMemoryStream::Read(void* buf, size_t n) {
  if (pos_ >= (int64_t)data_.size()) return 0;
  size_t k = std::min(n, data_.size() - (size_t)pos_);
  std::memcpy(buf, data_.data() + pos_, k);
  pos_ += (int64_t)k;
  return k;
}

bool TMemoryStream::Write(const void* buf, size_t n) {
  if (n == 0) return true;
  // Writing overwrites from the position on and grows the data as needed: 5 bytes at position 2 of
  // 4 make it 7 long.
  size_t end = (size_t)pos_ + n;
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + pos_, buf, n);
  pos_ = (int64_t)end;
  return true;
}

// Clamping to the end keeps a later write from starting past the data.
void TMemoryStream::Seek(int64_t pos) { pos_ = std::clamp<int64_t>(pos, 0, (int64_t)data_.size()); }

// ---- TFileStream ----
TFileStream::TFileStream(const std::string& nativePath, Mode mode) {
  f_ = std::fopen(nativePath.c_str(), mode == OpenRead ? "rb" : "wb");
}

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Close() {
  // The handle is null after the first close, so a further call, such as the destructor's, just
  // repeats the recorded result.
  if (!f_) return !failed_;
  // Buffered bytes may reach the disk only now, so a full disk can first show up in this result.
  if (std::fclose(f_) != 0) failed_ = true;
  f_ = nullptr;
  return !failed_;
}

size_t TFileStream::Read(void* buf, size_t n) { return f_ ? std::fread(buf, 1, n, f_) : 0; }

bool TFileStream::Write(const void* buf, size_t n) {
  if (!f_ || std::fwrite(buf, 1, n, f_) != n) {
    failed_ = true;
    return false;
  }
  return true;
}

int64_t TFileStream::Position() const { return f_ ? (int64_t)std::ftell(f_) : 0; }

void TFileStream::Seek(int64_t pos) {
  if (f_) std::fseek(f_, (long)pos, SEEK_SET);
}

int64_t TFileStream::Size() const {
  if (!f_) return 0;
  long here = std::ftell(f_);
  std::fseek(f_, 0, SEEK_END);
  long size = std::ftell(f_);
  // Measuring moved the position to the end, so the caller's position is restored.
  std::fseek(f_, here, SEEK_SET);
  return size;
}

// ---- TWriter ----
TWriter::TWriter(TStream& s, size_t bufSize) : s_(s), cap_(std::max<size_t>(bufSize, 16)) {
  buf_.reserve(cap_);
}

// A failure at this point cannot be reported; call `FlushBuffer` first when the outcome matters.
TWriter::~TWriter() { FlushBuffer(); }

bool TWriter::FlushBuffer() {
  if (!buf_.empty()) {
    if (!s_.Write(buf_.data(), buf_.size())) failed_ = true;
    buf_.clear();
  }
  return !failed_;
}

void TWriter::Put(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    // A full buffer is flushed at once, so there is room for at least one byte and the loop
    // advances. With a capacity of 16 and 14 bytes held, 5 bytes go in as 2, a flush, then 3.
    size_t k = std::min(n, cap_ - buf_.size());
    buf_.insert(buf_.end(), b, b + k);
    b += k;
    n -= k;
    if (buf_.size() == cap_) FlushBuffer();
  }
}

void TWriter::WriteInteger(int32_t v) {
  uint8_t b[5];
  if (v >= -128 && v <= 127) {
    b[0] = vaInt8;
    b[1] = (uint8_t)(int8_t)v;
    Put(b, 2);
  } else if (v >= -32768 && v <= 32767) {
    // 200 does not fit a signed byte and is stored as 3, 0xC8, 0x00.
    b[0] = vaInt16;
    uint16_t u = (uint16_t)(int16_t)v;
    b[1] = u & 0xFF;
    b[2] = u >> 8;
    Put(b, 3);
  } else {
    b[0] = vaInt32;
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; ++i) b[1 + i] = (u >> (8 * i)) & 0xFF;
    Put(b, 5);
  }
}

void TWriter::WriteInteger(int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) {
    WriteInteger((int32_t)v);
    return;
  }
  uint8_t b[9];
  b[0] = vaInt64;
  uint64_t u = (uint64_t)v;
  for (int i = 0; i < 8; ++i) b[1 + i] = (u >> (8 * i)) & 0xFF;
  Put(b, 9);
}

void TWriter::WriteBoolean(bool v) {
  uint8_t t = v ? vaTrue : vaFalse;
  Put(&t, 1);
}

void TWriter::WriteFloat(Extended x) {
  uint8_t b[11];
  b[0] = vaExtended;
  ExtendedToBytes(x, b + 1);
  Put(b, 11);
}

void TWriter::WriteString(const std::string& s) {
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
  auto put32 = [this](uint32_t n) {
    uint8_t b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    Put(b, 4);
  };
  if (ascii) {
    if (s.size() <= 255) {
      uint8_t b[2] = {vaString, (uint8_t)s.size()};
      Put(b, 2);
    } else {
      uint8_t t = vaLString;
      Put(&t, 1);
      put32((uint32_t)s.size());
    }
    Put(s.data(), s.size());
  } else {
    std::string u = cp1252::ToUtf8(s);
    uint8_t t = vaUTF8String;
    Put(&t, 1);
    // The length counts UTF-8 bytes, not characters: a single u umlaut is stored as 20, then 2, 0,
    // 0, 0, then 0xC3, 0xBC.
    put32((uint32_t)u.size());
    Put(u.data(), u.size());
  }
}

void TWriter::WriteChar(char c) { WriteString(std::string(1, c)); }

void TWriter::Write(const void* buf, size_t n) { Put(buf, n); }

// ---- TReader ----
TReader::TReader(TStream& s, size_t bufSize)
    : s_(s), buf_(std::max<size_t>(bufSize, 16)), cap_(buf_.size()) {}

TReader::~TReader() {
  // Give back what was buffered but not handed out.
  if (end_ > pos_) s_.Seek(s_.Position() - (int64_t)(end_ - pos_));
}

void TReader::Fill() {
  // Refilling waits until the buffer is used up, so no unread byte is lost. At the end of the
  // stream `end_` becomes 0, which the callers take as no data.
  if (pos_ < end_) return;
  pos_ = 0;
  end_ = s_.Read(buf_.data(), cap_);
}

uint8_t TReader::ReadByte() {
  if (broken_) throw EReadError(kInvalidValueMsg);
  Fill();
  if (pos_ >= end_) throw EReadError(kStreamReadMsg);
  return buf_[pos_++];
}

void TReader::Read(void* out, size_t n) {
  if (broken_) throw EReadError(kInvalidValueMsg);
  uint8_t* o = static_cast<uint8_t*>(out);
  while (n > 0) {
    Fill();
    if (pos_ >= end_) throw EReadError(kStreamReadMsg);
    size_t k = std::min(n, end_ - pos_);
    std::memcpy(o, buf_.data() + pos_, k);
    pos_ += k;
    o += k;
    n -= k;
  }
}

void TReader::Invalid() {
  // After an unexpected tag the start of the next value is unknown, so the flag makes later reads
  // fail too.
  broken_ = true;
  throw EReadError(kInvalidValueMsg);
}

int64_t TReader::BytesLeft() const { return (int64_t)(end_ - pos_) + s_.Remaining(); }

// The stream is ahead by the unread part of the buffer: at 4096 with 4086 bytes unread, the next
// value is at 10.
int64_t TReader::Position() const { return s_.Position() - (int64_t)(end_ - pos_); }

int TReader::NextTag() {
  if (broken_) return -1;
  Fill();
  return pos_ < end_ ? buf_[pos_] : -1;
}

namespace {
template <typename T>
T LoadLE(const uint8_t* b) {
  using U = std::make_unsigned_t<T>;
  // Assembled unsigned and cast last to get the sign: 0x38, 0xFF as int16_t give 0xFF38, which is
  // -200.
  U u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= U(b[i]) << (8 * i);
  return (T)u;
}
}  // namespace

int32_t TReader::ReadInteger() {
  uint8_t tag = ReadByte();
  uint8_t b[4];
  switch (tag) {
    case vaInt8: Read(b, 1); return (int8_t)b[0];
    case vaInt16: Read(b, 2); return LoadLE<int16_t>(b);
    case vaInt32: Read(b, 4); return LoadLE<int32_t>(b);
    default: Invalid();
  }
}

bool TReader::ReadBoolean() { return ReadByte() == vaTrue; }

Extended TReader::ReadFloat() {
  uint8_t tag = ReadByte();
  uint8_t b[10];
  switch (tag) {
    case vaExtended: Read(b, 10); return BytesToExtended(b);
    case vaDouble: {
      Read(b, 8);
      uint64_t u = LoadLE<uint64_t>(b);
      double d;
      std::memcpy(&d, &u, 8);
      return d;
    }
    // Integer tags are accepted too, so a number stored as an integer can be read as a float.
    case vaInt64: Read(b, 8); return (Extended)LoadLE<int64_t>(b);
    case vaInt8: Read(b, 1); return (int8_t)b[0];
    case vaInt16: Read(b, 2); return LoadLE<int16_t>(b);
    case vaInt32: Read(b, 4); return LoadLE<int32_t>(b);
    default: Invalid();
  }
}

std::string TReader::ReadString() {
  uint8_t tag = ReadByte();
  uint8_t b[4];
  auto checkedLen = [&](uint64_t n) {
    // Checked before the string is allocated, so a damaged length ends in a read error instead of
    // a request for gigabytes.
    if ((int64_t)n > BytesLeft()) throw EReadError(kStreamReadMsg);
    return (size_t)n;
  };
  switch (tag) {
    case vaString: {
      Read(b, 1);
      std::string s(checkedLen(b[0]), '\0');
      Read(s.data(), s.size());
      return s;
    }
    case vaLString: {
      Read(b, 4);
      std::string s(checkedLen(LoadLE<uint32_t>(b)), '\0');
      Read(s.data(), s.size());
      return s;
    }
    case vaUTF8String: {
      Read(b, 4);
      std::string u(checkedLen(LoadLE<uint32_t>(b)), '\0');
      Read(u.data(), u.size());
      return cp1252::FromUtf8(u);
    }
    case vaWString: {
      Read(b, 4);
      // The stored length counts 16-bit units; it is doubled in 64 bits so that it cannot wrap,
      // and checked in bytes.
      size_t n = checkedLen(uint64_t(LoadLE<uint32_t>(b)) * 2) / 2;
      std::vector<uint8_t> raw(n * 2);
      Read(raw.data(), raw.size());
      std::u16string units(n, u'\0');
      for (size_t i = 0; i < n; ++i) units[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
      return cp1252::FromUtf16(units.data(), n);
    }
    default: Invalid();
  }
}

char TReader::ReadChar() {
  std::string s = ReadString();
  // A character is stored as a string of length one, so an empty or longer string counts as
  // invalid.
  if (s.size() != 1) Invalid();
  return s[0];
}
