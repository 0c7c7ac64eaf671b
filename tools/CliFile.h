#pragma once
// The files quandrel-cli reads. A project or macro file (5-byte header, circuit stream with its
// print trailer, front-panel design, front-panel window) is opened and saved as the program
// does it, through a HeadlessProject. A library page (".bib": the same header, the item count,
// the sample blocks' records without element parts) is read as the library reads it. A circuit stream as the clipboard writes it (item count,
// items with their element parts, no print trailer) is read onto a board and written back here.
#include <cstdint>
#include <string>
#include <vector>

class TPlatine;

// A project file starts with the header 02 00 00 vv 00. A circuit stream cannot: 02 00 is the
// item count 0, after which a circuit stream ends.
bool LooksLikeProject(const std::vector<uint8_t>& bytes);

// A library page is known by its name ending in ".bib" (any letter case): its first bytes are
// those of a project file.
bool IsLibraryPageName(const std::string& path);

// A library page read as the library reads it and written again: the header in the current file
// version, the item count and the samples' records, then the bytes behind the items (a print
// trailer, a developer page's front-panel sections) unchanged, since the library never reads
// them. A page of 0 or 1 byte is an empty page and stays as it is. Throws EReadError and
// EClassNotFound with the reader's message.
std::vector<uint8_t> ResaveLibraryPage(const std::vector<uint8_t>& bytes);
// The page's samples as one circuit stream, each block as a pick from the library hands it to
// the board (no element part: the board gives each block a new element), laid out one below the
// other so that no pins meet. Throws as above.
std::vector<uint8_t> LibraryPageAsCircuit(const std::vector<uint8_t>& bytes);

// Reads the circuit stream `bytes` onto `board` (which gets the items read so far when reading
// fails) as a paste reads it, with version 44. Bytes behind the stream are an error, and so is a
// file shorter than a project header. Throws
// EReadError and EClassNotFound with the reader's message.
void ReadCircuitStream(const std::vector<uint8_t>& bytes, TPlatine& board);
// All items of `board` as a circuit stream.
std::vector<uint8_t> WriteCircuitStream(TPlatine& board);

// Whole-file reading; false with `error` set.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// Writes through a temporary file in the same folder and a rename, so an old file survives a
// failed write; false with `error` set.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string& error);
