#pragma once
// The files quandrel-cli reads: a circuit stream as the clipboard writes it (item count, items,
// no print trailer), or a project or macro file (5-byte header, the circuit stream with its
// print trailer, then the front-panel sections, which are kept as bytes).
#include <cstdint>
#include <string>
#include <vector>

class TPlatine;

struct CircuitFile {
  bool Project = false;              // starts with a project header
  uint8_t FileVersion = 44;          // header byte 3; circuit streams are read as version 44
  std::vector<uint8_t> Header;       // the 5 header bytes of a project file
  size_t CircuitBegin = 0;           // where the circuit stream starts
  size_t CircuitEnd = 0;             // where it ended when it was read
  std::vector<uint8_t> PanelSections;  // project file: everything behind the circuit stream
};

// A project file starts with the header 02 00 00 vv 00. A circuit stream cannot: 02 00 is the
// item count 0, after which a circuit stream ends.
bool LooksLikeProject(const std::vector<uint8_t>& bytes);

// Reads the circuit of `bytes` onto `board` (which gets the items read so far when reading
// fails). Throws EReadError and EClassNotFound with the reader's message.
CircuitFile ReadCircuitFile(const std::vector<uint8_t>& bytes, TPlatine& board);

// The bytes of `board` written in the layout `file` was read in. A project file keeps its header
// and front-panel sections as they were; only files of the current version can be written so
// (std::runtime_error otherwise).
std::vector<uint8_t> WriteCircuitFile(const CircuitFile& file, TPlatine& board);

// Whole-file reading; false with `error` set.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// Writes through a temporary file in the same folder and a rename, so an old file survives a
// failed write; false with `error` set.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
