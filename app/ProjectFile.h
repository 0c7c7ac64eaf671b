#pragma once
// The byte layout of project, macro and "comp.mod" files: an optional prefix of 59 random
// integers ("comp.mod" only), a 5-byte header, then the sections the document writes (circuit,
// front-panel design, front-panel window). Files are written atomically.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "services/ValueStream.h"

inline constexpr uint8_t kEditionByte = 2;
inline constexpr uint16_t kEditionCode = 0;
inline constexpr uint8_t kProjectFileVersion = 44;
inline constexpr int kRandomPrefixCount = 59;
inline constexpr int kRandomPrefixLimit = 30000;
inline constexpr size_t kProjectBufferSize = 2000;

// The header: 02, then the edition code and the version as 16-bit little-endian numbers.
void WriteFileHeader(TWriter& writer, bool randomPrefix);
void WriteFileHeader(TWriter& writer, bool randomPrefix, std::mt19937& rng);
// Skips the prefix when asked to, reads the 5 header bytes whatever they hold and returns the
// version byte (offset 3). A stream too short for them is a read error.
uint8_t ReadFileHeader(TReader& reader, bool randomPrefix);

// Writes `bytes` to `nativePath` through a temporary file in the same folder and a rename, so an
// old file survives a failed write. False with `error` set on failure.
bool WriteBytesAtomic(const std::string& nativePath, const std::vector<uint8_t>& bytes,
                      std::string& error);
// Reads a whole file; false with `error` set when it cannot be read.
bool ReadFileBytes(const std::string& nativePath, std::vector<uint8_t>& bytes, std::string& error);

// The contents of a project as the file holds them after the header.
class ProjectContent {
public:
  virtual ~ProjectContent() = default;
  // True when the main board holds no items (nothing worth a save question).
  virtual bool IsEmpty() const = 0;
  // Clears the board and the front panels back to a new project.
  virtual void Clear() = 0;
  // Writes circuit, design and window sections. A macro file takes the active board and its
  // sub-panel instead of the main board and the root design.
  virtual void Write(TStream& stream, TWriter& writer, bool macroFile) = 0;
  // Reads them back (after the header) with the file's version.
  virtual void Read(TStream& stream, TReader& reader, uint8_t fileVersion) = 0;
  // As Write, for the save question: what no edit of the user's decides (where the desktop and
  // the program put the front-panel window on the screen) is left out.
  virtual void WriteForComparison(TStream& stream, TWriter& writer, bool macroFile) {
    Write(stream, writer, macroFile);
  }
};

// The whole file in memory: prefix, header and sections.
std::vector<uint8_t> ProjectToBytes(ProjectContent& content, bool macroFile, bool randomPrefix);
// The bytes the save question compares (WriteForComparison, no prefix).
std::vector<uint8_t> ProjectComparisonBytes(ProjectContent& content, bool macroFile);
// Reads header and sections from `bytes`; returns the version byte. Throws EReadError (or the
// registry's error) when the file is damaged.
uint8_t ProjectFromBytes(ProjectContent& content, const std::vector<uint8_t>& bytes,
                         bool randomPrefix);

// Folder F and upper-case base name N of the project (or of ProgramDir + "UNSAVED.PRJ" when there
// is none) give F + N + "_Default.set": the per-project settings file, as a native path.
std::string ProjectSettingsFile(const std::string& projectFile);
// The file that is written or read for it (the user's copy for a project in a read-only folder).
std::string ProjectSettingsFileFor(const std::string& projectFile, bool forWrite);
// The project's base name: file name without extension, in upper case.
std::string ProjectBaseName(const std::string& projectFile);
