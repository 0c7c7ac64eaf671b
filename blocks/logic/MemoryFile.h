#pragma once
// The text form of memory contents: one byte per line as two upper-case hexadecimal digits,
// lines ending CR LF. Reading is lenient: within a line every two adjacent upper-case hexadecimal
// digits form a byte and everything else is skipped.
#include <cstdint>
#include <string>

struct TMemoryFileResult {
  bool Ok = false;    // the file was opened and read to its end (or until `size` bytes)
  int Count = 0;      // bytes read
  std::string Error;  // why not, when !Ok (the bytes read before the failure are kept)
};

// Resolves the stored name with FindDataFile, clears data[0 .. size-1] and fills it from the file;
// never writes beyond `size` bytes.
TMemoryFileResult ReadMemoryFile(const std::string& storedName, uint8_t* data, int size);
// The same on bytes already in memory (no file).
int ParseMemoryText(const std::string& text, uint8_t* data, int size);
// Writes `size` lines (atomically: a failure keeps the old file); false with `error` on failure.
bool WriteMemoryFile(const std::string& storedName, const uint8_t* data, int size,
                     std::string& error);
