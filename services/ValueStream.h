#pragma once
// The tagged value stream every persistent record is written in: tags, byte layout and the
// buffering rules (a writer's bytes reach the stream only when its buffer fills or it is freed;
// a freed reader moves the stream back to just behind what it handed out).
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using Extended = long double;
static_assert(sizeof(long double) >= 10, "pin values need the x87 80-bit format");

// Raised by every failed read; the message is the user-facing text.
class EReadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kInvalidValueMsg = "Ung\xFCltiger Eigenschaftswert";  // Windows-1252
inline constexpr const char* kStreamReadMsg = "Stream-Lesefehler";

// Byte stream under a writer or reader.
class TStream {
public:
  virtual ~TStream() = default;
  // Returns the number of bytes actually read (less at the end).
  virtual size_t Read(void* buf, size_t n) = 0;
  // Returns false when the bytes could not all be written.
  virtual bool Write(const void* buf, size_t n) = 0;
  virtual int64_t Position() const = 0;
  virtual void Seek(int64_t pos) = 0;
  virtual int64_t Size() const = 0;
  int64_t Remaining() const { return Size() - Position(); }
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
  size_t Read(void* buf, size_t n) override;
  bool Write(const void* buf, size_t n) override;
  int64_t Position() const override { return pos_; }
  void Seek(int64_t pos) override;
  int64_t Size() const override { return (int64_t)data_.size(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t>& Bytes() { return data_; }
  void Clear() {
    data_.clear();
    pos_ = 0;
  }

private:
  std::vector<uint8_t> data_;
  int64_t pos_ = 0;
};

// A file opened for reading ("rb") or writing ("wb"); `IsOpen` tells whether it worked.
class TFileStream : public TStream {
public:
  enum Mode { OpenRead, Create };
  TFileStream(const std::string& nativePath, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  bool IsOpen() const { return f_ != nullptr; }
  // Flushes and closes; false when any write or the close failed.
  bool Close();
  bool Failed() const { return failed_; }
  size_t Read(void* buf, size_t n) override;
  bool Write(const void* buf, size_t n) override;
  int64_t Position() const override;
  void Seek(int64_t pos) override;
  int64_t Size() const override;

private:
  std::FILE* f_ = nullptr;
  bool failed_ = false;
};

class TWriter {
public:
  explicit TWriter(TStream& s, size_t bufSize = 4096);
  ~TWriter();  // passes the rest of the buffer to the stream
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  void WriteInteger(int32_t v);
  void WriteInteger(int64_t v);
  void WriteBoolean(bool b);
  void WriteFloat(Extended x);
  void WriteString(const std::string& s);  // Windows-1252 text
  void WriteChar(char c);
  void Write(const void* buf, size_t n);
  // Passes the buffer to the stream now; false when the stream refused bytes.
  bool FlushBuffer();
  bool Failed() const { return failed_; }

private:
  void Put(const void* p, size_t n);
  TStream& s_;
  std::vector<uint8_t> buf_;
  size_t cap_;
  bool failed_ = false;
};

class TReader {
public:
  explicit TReader(TStream& s, size_t bufSize = 4096);
  ~TReader();  // moves the stream back to just behind the last byte handed out
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  int32_t ReadInteger();
  bool ReadBoolean();
  Extended ReadFloat();
  std::string ReadString();  // Windows-1252 text
  char ReadChar();
  void Read(void* buf, size_t n);
  // Bytes left in buffer and stream: what counts and lengths are checked against.
  int64_t BytesLeft() const;
  // Position of the next value in the underlying stream.
  int64_t Position() const;
  // Tag of the next value without consuming it; -1 at the end.
  int NextTag();

private:
  uint8_t ReadByte();
  void Fill();
  [[noreturn]] void Invalid();
  TStream& s_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, end_ = 0;
  size_t cap_;
  bool broken_ = false;
};

// The 10 stored bytes of an extended value and back (x87 layout, little-endian).
void ExtendedToBytes(Extended x, uint8_t out[10]);
Extended BytesToExtended(const uint8_t in[10]);
