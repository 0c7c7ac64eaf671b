#include "tools/CliFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/CircuitStream.h"
#include "platform/Paths.h"
#include "core/Schaltung.h"
#include "services/ValueStream.h"

namespace {
constexpr size_t kHeaderSize = 5;
constexpr size_t kBufferSize = 2000;
}  // namespace

bool LooksLikeProject(const std::vector<uint8_t>& bytes) {
  return bytes.size() > kHeaderSize && bytes[0] == 2 && bytes[1] == 0 && bytes[2] == 0 &&
         bytes[4] == 0;
}

void ReadCircuitStream(const std::vector<uint8_t>& bytes, TPlatine& board) {
  // Shorter than a project's header: a project file cut off (an empty circuit stream is only in
  // memory, never a file of its own).
  if (bytes.size() < kHeaderSize) throw EReadError(kStreamReadMsg);
  TMemoryStream stream(bytes);
  TReader reader(stream, kBufferSize);
  board.LoadCircuit(stream, reader, kCircuitFileVersion);
  size_t end = (size_t)reader.Position();
  if (end != bytes.size())
    throw EReadError(std::to_string(bytes.size() - end) + " bytes follow the circuit stream");
}

std::vector<uint8_t> WriteCircuitStream(TPlatine& board) {
  TMemoryStream stream;
  {
    TWriter writer(stream, kBufferSize);
    board.SaveCircuit(stream, writer, false);
  }
  return stream.Bytes();
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  if (int err = paths::ReadRegularFile(path, bytes)) {
    error = paths::FileErrorText(err);
    return false;
  }
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  if (int err = paths::ReplaceFileAtomic(path, bytes.data(), bytes.size())) {
    error = paths::FileErrorText(err);
    return false;
  }
  return true;
}
