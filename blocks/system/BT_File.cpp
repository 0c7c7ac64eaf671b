/*
 * One block looks up lines of a text file by index, one reads a file byte by byte, one appends
 * bytes to a file. TFileBlock gives them the file name, the dialog and the descriptor fd_, where
 * -1 means no open file. The line reader loads the whole file at the start and works from memory.
 * The byte blocks open the file for a clock edge and close it after the byte, so the place in it
 * is kept by Position for reading and by append mode for writing. The reader reads on the falling
 * clock edge, the writer writes on the rising one, and each samples its reset on the opposite
 * edge.
 */
#include "blocks/system/BT_File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <stdexcept>

#include "blocks/BlockDrawing.h"
#include "core/BlockDialog.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kPage = "Files.bib";
constexpr const char* kLineIn[] = {"i", "|RST"};
constexpr const char* kLineOut[] = {"/EOF", "$LN"};
constexpr const char* kReadIn[] = {"|CLK", "/RST"};
// After output 0 the data bits run downwards, so bit 7 is output 1 and bit 0 is output 8.
constexpr const char* kReadOut[] = {"/EOF", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"};
// Here the bits run upwards, so input k is bit k; the clock is input 8 and the reset input 9.
constexpr const char* kWriteIn[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "|CLK", "/RST"};

// Output of data bit k of the byte reader.
constexpr int DataOut(int bit) { return 8 - bit; }
}  // namespace

// A CR, an LF or a CR LF pair each end one line: "a\r\n\nb" gives "a", an empty line and "b".
std::vector<std::string> SplitTextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string holds no defined text, so it is cleared before the next line is
      // gathered.
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts, while "a\n" gives one line and no empty one after
  // it.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// ---- shared ----

TFileBlock::TFileBlock(const TBlockClass& row, const char* symbol, bool save)
    : TGrundBT(row), symbol_(symbol), save_(save) {}

// Can be called at any time, with or without an open file. Setting fd_ to -1 keeps a second call
// from closing a number that may by then belong to another file.
void TFileBlock::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TFileBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  blockdraw::Text(canvas, Selected ? clRed : clBlack, 40, blockdraw::CentreX(BodyRect) - 20,
                  blockdraw::CentreY(BodyRect) - 34, symbol_);
}

std::string TFileBlock::GetHint() {
  std::string hint = TGrundBT::GetHint();
  if (!FileName.empty()) hint += "\r" + paths::ExtractFileName(FileName);
  return hint;
}

namespace {
// The two tables differ only in the last argument of the file row, which is set for the block that
// writes.
const TFieldTable<TFileBlock>& FileFields(bool save) {
  using F = TFieldOf<TFileBlock>;
  static const TFieldTable<TFileBlock> open{F::String("FileName", &TFileBlock::FileName)
                                                .FileRow("Datei", 0, 250, "*.*|*.*", "")
                                                .Suffix(" [*.*]")};
  static const TFieldTable<TFileBlock> write{F::String("FileName", &TFileBlock::FileName)
                                                 .FileRow("Datei", 0, 250, "*.*|*.*", "", true)
                                                 .Suffix(" [*.*]")};
  return save ? write : open;
}
}  // namespace

void TFileBlock::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  f.Fields(*this, FileFields(save_));
}

int TFileBlock::EditProperties() {
  TBlockDialog dlg(*this);
  dlg.AddAll(*this, FileFields(save_));
  dlg.AddOptions();
  int result = dlg.Show();
  AfterDialog();
  return result;
}

std::vector<std::string> TFileBlock::DataFiles() const {
  if (FileName.empty()) return {};
  return {FileName};
}

// ---- line reader ----

const TBlockClass TBTFileReadLine::Row{
    .Name = "TBTFileReadLine",
    .TypeName = {"Datei\rReadLine", "File\rReadLine", "Fichier\rReadLine"},
    .LibraryPage = kPage,
    .Prefix = {"RDLN"},
    .Inputs = 2,
    .Outputs = 2,
    .InputNames = PinList(kLineIn),
    .OutputNames = PinList(kLineOut),
    .HelpContext = 18591,
    .HasProperties = true,
    .Create = &Construct<TBTFileReadLine>,
    .LibraryOrder = 2,
};

TBTFileReadLine::TBTFileReadLine() : TFileBlock(Row, "RD", false) {
  FileName = ProgramSettings().ProgramDir + "Data\\Lines.txt";
}

void TBTFileReadLine::SimStart() {
  Lines.clear();
  // Forgets the index last fetched, so an index of 0 or more is looked up in the new lines even if
  // the input has not changed.
  fetched_ = -1;
  std::string name = FindDataFile(FileName);
  // A missing file is no error: Lines stays empty and each index counts as outside.
  if (name.empty() || !paths::FileExists(name)) return;
  std::string bytes;
  int err = paths::ReadRegularFile(paths::ToNative(name), bytes);
  // A file that is there but cannot be read stops the step with its reason.
  if (err != 0)
    throw std::runtime_error(paths::ExtractFileName(name) + ": " + paths::FileErrorText(err));
  Lines = SplitTextLines(bytes);
}

void TBTFileReadLine::Calculate() {
  Extended x = GetAnalogInput(0);
  bool r = GetDigitalInput(1);
  if (r != LastReset) {
    LastReset = r;
    // The falling edge of the reset reads the file again, and the code below then fetches from the
    // new lines in the same step.
    if (!r) SimStart();
  }
  // Far outside the lines every index reads the same: beyond the end.
  long double rounded =
      std::isnan(x) ? 1e18L : std::nearbyintl(std::fmax(std::fmin(x, 1e18L), -1e18L));
  int64_t k = (int64_t)rounded;
  if (k == fetched_) return;
  // Lines are counted from 0: with three lines the indexes 0 to 2 give a text, and others set
  // output 0 with an empty text.
  bool out = k < 0 || k >= (int64_t)Lines.size();
  SetDigitalOutput(0, out);
  SetOutputText(1, out ? std::string() : Lines[(size_t)k]);
  // An index beyond the int range is stored as the limit. It then differs from k, so the same
  // outputs are simply set again at the next step.
  fetched_ = k < INT32_MIN ? INT32_MIN : k > INT32_MAX ? INT32_MAX : (int)k;
}

// ---- byte reader ----

const TBlockClass TBTFileRead::Row{
    .Name = "TBTFileRead",
    .TypeName = {"Datei\rBytes lesen", "File\rRead bytes", "Fichier\rLecture octets"},
    .LibraryPage = kPage,
    .Prefix = {"FileRead"},
    .Inputs = 2,
    .Outputs = 9,
    .InputNames = PinList(kReadIn),
    .OutputNames = PinList(kReadOut),
    .HelpContext = 18585,
    .HasProperties = true,
    .Create = &Construct<TBTFileRead>,
    .LibraryOrder = 1,
};

TBTFileRead::TBTFileRead() : TFileBlock(Row, "RD", false) {
  FileName = ProgramSettings().ProgramDir + "Data\\Bytes.txt";
}

void TBTFileRead::SimStart() {
  for (int k = 0; k < 8; ++k) SetDigitalOutput(DataOut(k), false);
  LastClock = false;
  // Starting high lets a reset input that is low at the first rising clock edge count as a falling
  // reset.
  LastReset = ResetLevel = true;
  Position = 0;
  CloseFile();
}

// Stopping only closes the file: the position and edges stay as the run left them.
void TBTFileRead::SimStop() { CloseFile(); }

// Gives the size with the file left open for the caller to close, or -1 with nothing open. The
// path found replaces FileName.
int64_t TBTFileRead::Open() {
  CloseFile();
  FileName = FindDataFile(FileName);
  if (FileName.empty()) return -1;
  fd_ = ::open(paths::ToNative(FileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return -1;
  struct stat st {};
  // Asks the open descriptor rather than the path, so the check and the later read concern the
  // same file. Folders and devices are refused.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    CloseFile();
    return -1;
  }
  return (int64_t)st.st_size;
}

void TBTFileRead::Calculate() {
  bool c = GetDigitalInput(0);
  if (c == LastClock) return;
  if (!c) {
    // The file is opened anew for each byte, so the size is current and a file that has grown
    // meanwhile is read on.
    int64_t size = Open();
    // Decided before the read: in a 3-byte file the last byte, at Position 2, still gives true,
    // and the edge after it gives false.
    SetDigitalOutput(0, !(size < 0 || Position >= size));
    if (ResetLevel) {
      unsigned char byte = 0;
      // pread takes the place from Position, as a newly opened descriptor would start at the first
      // byte.
      ssize_t got = fd_ >= 0 ? ::pread(fd_, &byte, 1, Position) : 0;
      // Without a byte the position stays, so the block waits at the end, and the data outputs go
      // to 0.
      if (got == 1) ++Position;
      else byte = 0;
      // A byte of 0x41 has bits 6 and 0 set, which raises outputs 2 and 8.
      for (int k = 0; k < 8; ++k) SetDigitalOutput(DataOut(k), (byte >> k) & 1);
    }
    CloseFile();
  } else {
    bool r = GetDigitalInput(1);
    // Kept for the falling edge: while the reset was low here, that edge reads nothing and
    // Position does not move.
    ResetLevel = r;
    if (r != LastReset) {
      if (!r) {
        for (int k = 0; k < 8; ++k) SetDigitalOutput(DataOut(k), false);
        CloseFile();
        Position = 0;
      }
      LastReset = r;
    }
  }
  LastClock = c;
}

// ---- byte writer ----

const TBlockClass TBTFileWrite::Row{
    .Name = "TBTFileWrite",
    .TypeName = {"Datei\rBytes schreiben", "File\rWrite bytes", "Ecriture octets\rdans fichier"},
    .LibraryPage = kPage,
    .Prefix = {"FileWrite"},
    .Inputs = 10,
    .Outputs = 0,
    .InputNames = PinList(kWriteIn),
    .OutputNames = kBlankPins,
    .HelpContext = 18590,
    .HasProperties = true,
    .Create = &Construct<TBTFileWrite>,
    .LibraryOrder = 3,
};

TBTFileWrite::TBTFileWrite() : TFileBlock(Row, "WR", true) { FileName = "DATA\\BYTES.TXT"; }

// The file itself is left alone: a new run appends to what is there until a reset empties it.
void TBTFileWrite::SimStart() {
  LastClock = false;
  LastReset = ResetLevel = true;
  CloseFile();
}

void TBTFileWrite::SimStop() { CloseFile(); }

void TBTFileWrite::Open() {
  CloseFile();
  if (FileName.empty()) return;
  // A relative folder is the project's (never the working folder of whoever runs it).
  std::string folder = paths::ExtractFilePath(FileName);
  // With no folder in the name, or one the project does not have, the file is searched for and the
  // result replaces FileName.
  if (folder.empty() || !paths::DirectoryExists(InProjectFolder(folder)))
    FileName = FindDataFile(FileName);
  if (FileName.empty()) return;
  const std::string target = InProjectFolder(FileName);
  const std::string native = paths::ToNative(target);
  // A file that does not exist yet is made by Recreate, which also leaves it open for writing.
  if (!paths::FileExists(target)) {
    Recreate();
    return;
  }
  // In append mode each write goes to the end, so no position has to be kept between two openings.
  fd_ = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

// Leaves an empty file, open for appending, or fd_ at -1 if it could not be made. The old file is
// unlinked first, so a program that still has it open keeps its old contents.
void TBTFileWrite::Recreate() {
  CloseFile();
  if (FileName.empty()) return;
  const std::string target = InProjectFolder(FileName);
  const std::string native = paths::ToNative(target);
  ::unlink(native.c_str());
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
  if (paths::FileExists(target)) fd_ = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

void TBTFileWrite::Calculate() {
  bool c = GetDigitalInput(8);
  if (c == LastClock) return;
  if (!c) {
    bool r = GetDigitalInput(9);
    ResetLevel = r;
    if (r != LastReset) {
      // Only the falling reset empties the file; holding the reset low afterwards just blocks
      // writing through ResetLevel.
      if (!r) Recreate();
      LastReset = r;
    }
  } else if (ResetLevel) {
    // D0 and D6 high give 1 + 64 = 65.
    unsigned char b = 0;
    for (int k = 0; k < 8; ++k)
      if (GetDigitalInput(k)) b |= (unsigned char)(1u << k);
    // After a reset the descriptor from Recreate may still be open and is used for this byte;
    // otherwise the file is opened now.
    if (fd_ < 0) Open();
    // A file that cannot be written loses the byte, as the block shows no messages.
    if (fd_ >= 0) {
      [[maybe_unused]] ssize_t written = ::write(fd_, &b, 1);
    }
    CloseFile();
  }
  // Stored after the edge has been handled, so a clock that keeps its level writes no second byte.
  LastClock = c;
}
