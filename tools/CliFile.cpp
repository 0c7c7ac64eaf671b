/*
 * Converts between files' raw bytes and circuit items. Library pages are loaded into items the
 * function itself owns, then written back as a page or as a circuit stream; circuit streams go
 * through a board the caller supplies. Format errors leave as exceptions, whereas the two file
 * helpers return false and fill in a message.
 */
#include "tools/CliFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/LibraryPages.h"
#include "core/Bauteil.h"
#include "core/CircuitStream.h"
#include "core/Iobt.h"
#include "platform/Paths.h"
#include "core/Schaltung.h"
#include "services/ValueStream.h"

namespace {
constexpr size_t kHeaderSize = 5;
constexpr size_t kBufferSize = 2000;
}  // namespace

bool LooksLikeProject(const std::vector<uint8_t>& bytes) {
  // Byte 3 is left out of the test because it holds the version, which varies; a bare 5-byte
  // header does not count.
  return bytes.size() > kHeaderSize && bytes[0] == 2 && bytes[1] == 0 && bytes[2] == 0 &&
         bytes[4] == 0;
}

bool IsLibraryPageName(const std::string& path) {
  constexpr char kExt[] = ".bib";
  const size_t n = sizeof kExt - 1;
  // Also keeps the unsigned subtraction below from wrapping; a name that is just ".bib" is
  // refused.
  if (path.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = path[path.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

std::vector<uint8_t> ResaveLibraryPage(const std::vector<uint8_t>& bytes) {
  if (bytes.size() <= 1) return bytes;
  std::vector<std::unique_ptr<TBauteil>> items;
  size_t end = ReadLibraryPage(bytes, items);
  std::vector<TBauteil*> samples;
  // Borrowed pointers: items must stay alive until the page is written.
  for (auto& item : items) samples.push_back(item.get());
  std::vector<uint8_t> out = WriteLibraryPage(samples);
  // The clamp turns an end beyond the data into an empty tail rather than an invalid range.
  out.insert(out.end(), bytes.begin() + (std::ptrdiff_t)std::min(end, bytes.size()), bytes.end());
  return out;
}

std::vector<uint8_t> LibraryPageAsCircuit(const std::vector<uint8_t>& bytes) {
  std::vector<std::unique_ptr<TBauteil>> items;
  ReadLibraryPage(bytes, items);
  // The samples all lie at one place on the page; on a board, pins that meet are joined, so
  // they go one below the other, as the library lays them out.
  constexpr int kLeft = 300, kGap = 120;
  int y = 300;
  TMemoryStream stream;
  {
    // The writer is buffered, so its scope closes before the stream's bytes are taken.
    TWriter writer(stream, kBufferSize);
    writer.WriteInteger((int32_t)items.size());
    for (auto& item : items) {
      const int height = item->GetBounds().Height();
      item->X = kLeft;
      item->Y = y;
      // A sample 200 high at y 300 puts the next at 620; a negative height counts as 0, so the
      // step is at least 120.
      y += std::max(height, 0) + kGap;
      writer.WriteString(std::string(item->ClassName()));
      item->SaveToStream(stream, writer);
      // False marks that no element part follows; only TIOBauteil items carry this flag.
      if (dynamic_cast<TIOBauteil*>(item.get())) writer.WriteBoolean(false);
    }
  }
  return stream.Bytes();
}

void ReadCircuitStream(const std::vector<uint8_t>& bytes, TPlatine& board) {
  // Shorter than a project's header: a project file cut off (an empty circuit stream is only in
  // memory, never a file of its own).
  if (bytes.size() < kHeaderSize) throw EReadError(kStreamReadMsg);
  TMemoryStream stream(bytes);
  TReader reader(stream, kBufferSize);
  board.LoadCircuit(stream, reader, kCircuitFileVersion);
  // Asked of the reader, since the stream itself may already be read ahead by a buffer.
  size_t end = (size_t)reader.Position();
  // The board is already filled when this throws: 120 bytes with the circuit ending at 100 report
  // 20.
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

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string& error) {
  if (int err = paths::ReplaceFileAtomic(path, bytes.data(), bytes.size())) {
    error = paths::FileErrorText(err);
    return false;
  }
  return true;
}
