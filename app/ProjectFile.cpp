/*
 * Turns a project into bytes and back, and moves such bytes to and from disk. ProjectToBytes and
 * ProjectFromBytes handle the header themselves and leave the sections to ProjectContent, which
 * gets both the stream and the writer or reader on it. File functions report failure by their
 * result and an error text, while errors in the content pass through as exceptions. The prefix
 * flag must be the same for writing and reading, since nothing in the bytes is checked for it.
 */
#include "app/ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/RecentFiles.h"
#include "core/CircuitStream.h"
#include "panel/framework/PanelSettings.h"
#include "platform/Paths.h"
#include "services/Globals.h"

namespace {

std::string SystemError(const std::string& path, const char* what, int err) {
  return path + " " + what + ": " + paths::FileErrorText(err);
}

std::mt19937& SharedRng() {
  // Seeded once, at the first call, and then shared, so successive files continue one random
  // sequence.
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

}  // namespace

void WriteFileHeader(TWriter& writer, bool randomPrefix) {
  WriteFileHeader(writer, randomPrefix, SharedRng());
}

// With the generator passed in, a caller that seeds it can get repeatable prefix numbers.
void WriteFileHeader(TWriter& writer, bool randomPrefix, std::mt19937& rng) {
  if (randomPrefix) {
    // Both bounds are inclusive, so the numbers run from 0 to 29999.
    std::uniform_int_distribution<int32_t> dist(0, kRandomPrefixLimit - 1);
    for (int i = 0; i < kRandomPrefixCount; ++i) writer.WriteInteger(dist(rng));
  }
  // With the present constants the bytes are 2, 0, 0, 44, 0; the low byte of each 16-bit number
  // comes first.
  const uint8_t header[5] = {kEditionByte, (uint8_t)(kEditionCode & 0xFF),
                             (uint8_t)(kEditionCode >> 8), kProjectFileVersion, 0};
  writer.Write(header, sizeof header);
}

uint8_t ReadFileHeader(TReader& reader, bool randomPrefix) {
  // The values are thrown away, but reading them brings the reader to the header.
  if (randomPrefix)
    for (int i = 0; i < kRandomPrefixCount; ++i) reader.ReadInteger();
  uint8_t header[5];
  reader.Read(header, sizeof header);
  return header[3];
}

bool WriteBytesAtomic(const std::string& nativePath, const std::vector<uint8_t>& bytes,
                      std::string& error) {
  if (int err = paths::ReplaceFileAtomic(nativePath, bytes.data(), bytes.size())) {
    error = SystemError(nativePath, "cannot be written", err);
    return false;
  }
  // Clears what an earlier failure may have left in the caller's text.
  error.clear();
  return true;
}

bool ReadFileBytes(const std::string& nativePath, std::vector<uint8_t>& bytes, std::string& error) {
  if (int err = paths::ReadRegularFile(nativePath, bytes)) {
    error =
        SystemError(nativePath,
                    err == ENOENT || err == EISDIR || err == EACCES || err == paths::kNotRegularFile
                        ? "cannot be opened"
                        : "cannot be read",
                    err);
    return false;
  }
  error.clear();
  return true;
}

std::vector<uint8_t> ProjectToBytes(ProjectContent& content, bool macroFile, bool randomPrefix) {
  // The bytes stand for the file: the circuit writes its print trailer into them.
  TFileImageStream stream;
  {
    // The inner block ends the writer, which works through a buffer, before the bytes are moved
    // out of the stream.
    TWriter writer(stream, kProjectBufferSize);
    WriteFileHeader(writer, randomPrefix);
    content.Write(stream, writer, macroFile);
  }
  return std::move(stream.Bytes());
}

std::vector<uint8_t> ProjectComparisonBytes(ProjectContent& content, bool macroFile) {
  TFileImageStream stream;
  {
    TWriter writer(stream, kProjectBufferSize);
    // A random prefix would make two images of the same project differ, so it is left out here.
    WriteFileHeader(writer, false);
    content.WriteForComparison(stream, writer, macroFile);
  }
  return std::move(stream.Bytes());
}

uint8_t ProjectFromBytes(ProjectContent& content, const std::vector<uint8_t>& bytes,
                         bool randomPrefix) {
  TFileImageStream stream(bytes);
  TReader reader(stream, kProjectBufferSize);
  // The header has to be read first: it puts the reader at the sections and yields the version
  // that Read needs to interpret them.
  uint8_t version = ReadFileHeader(reader, randomPrefix);
  content.Read(stream, reader, version);
  return version;
}

std::string ProjectBaseName(const std::string& projectFile) {
  std::string name = paths::ExtractFileName(projectFile);
  // Only the last extension goes: "a.b.prj" gives "A.B", and a name without a dot stays whole.
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return UpperCase1252(name);
}

std::string ProjectSettingsFile(const std::string& projectFile) {
  // The front panel's automatic settings share the file.
  return DefaultSettingsFile(projectFile);
}

std::string ProjectSettingsFileFor(const std::string& projectFile, bool forWrite) {
  return DefaultSettingsFileFor(projectFile, forWrite);
}
