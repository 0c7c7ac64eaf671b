/*
 * Keeps 2^n bytes behind n address pins and drives the addressed byte on eight outputs; the RAM
 * can also write. The size follows from the number of input pins: AddressBits derives n from it,
 * SetInputCount resizes Data to match, and record and editor copy exactly that many bytes.
 * LastValue holds the byte on the outputs, so reading drives them only on a change. The RAM sets
 * its contents aside before a run and swaps them back at the stop.
 */
#include "blocks/logic/BT_Memory.h"

#include <algorithm>
#include <cstring>

#include "blocks/logic/DigitalBus.h"
#include "blocks/logic/MemoryFile.h"
#include "core/Schaltung.h"
#include "core/SimulationControl.h"
#include "platform/Paths.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr int kMinBits = 8, kMaxBits = 16;
constexpr int kRamExtra = 9;  // "Di0".."Di7", "|R/W"
}  // namespace

TMemoryBlock::TMemoryBlock(const TBlockClass& row, int extraInputs)
    : TGrundBT(row), extraInputs_(extraInputs) {
  Data.resize((size_t)MemorySize(), 0);
}

// 17 inputs with 9 extra ones give 8 address bits and 256 bytes; the clamp holds the size between
// 256 and 65536 bytes for other pin counts too.
int TMemoryBlock::AddressBits() const {
  return std::clamp(InputCount - extraInputs_, kMinBits, kMaxBits);
}

void TMemoryBlock::SetInputCount(int n) {
  // The pins come first because MemorySize depends on the new count. With fewer address inputs the
  // upper bytes are cut off.
  TGrundBT::SetInputCount(n);
  // Bytes beyond the old size start as zeros.
  Data.resize((size_t)MemorySize(), 0);
}

bool TMemoryBlock::AcceptsPinCounts(int inputs, int outputs) const {
  // Computed without AddressBits, whose clamp would make any input count look valid.
  const int bits = inputs - extraInputs_;
  return bits >= kMinBits && bits <= kMaxBits && outputs == 8;
}

// The block record must be handled before this, because its pin counts decide how many bytes
// follow.
void TMemoryBlock::DataField(TRecordFields& f) {
  f.Part("Data", [&] {
    const size_t n = (size_t)MemorySize();
    if (f.Writing()) {
      f.Writer().Write(Data.data(), n);
      return;
    }
    // Checked before reading, so a stream that ends early leaves Data untouched instead of partly
    // filled.
    if (f.Reader().BytesLeft() < (int64_t)n) throw EReadError(kStreamReadMsg);
    f.Reader().Read(Data.data(), n);
  });
}

void TMemoryBlock::DriveByte(int value) {
  // The outputs run from "D7" down to "D0", so bit i belongs to output 7 - i: value 5 raises
  // outputs 7 and 5.
  for (int i = 0; i < 8; ++i) SetDigitalOutput(7 - i, ((value >> i) & 1) != 0);
}

// No byte equals -1, so the first read of a run drives the outputs even when the byte is 0.
void TMemoryBlock::ResetRunState() { LastValue = -1; }

void TMemoryBlock::SimStart() {
  ResetRunState();
  if (!AutoLoad) return;
  TMemoryFileResult r = ReadMemoryFile(FileName, Data.data(), MemorySize());
  if (!r.Ok) {
    // The contents stay as far as the file was read; nothing of a missing file.
    ReportSimulationWarning(DesignatorPrefix + std::to_string(Number) + ": " + r.Error);
  }
}

void TMemoryBlock::SimStop() { ResetRunState(); }

std::string TMemoryBlock::GetHint() {
  std::string text = TGrundBT::GetHint() + "\r" + std::to_string(MemorySize()) + " Bytes";
  const std::string file = paths::ExtractFileName(FileName);
  if (AutoLoad && !file.empty()) text += "\r" + file;
  return text;
}

void TMemoryBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, GetTypeName(), clBlack);
}

int TMemoryBlock::EditProperties() {
  THexEditorModel m;
  // The size and the RuntimeEditable flag are taken over only when this is true; the contents and
  // file settings are taken over after any mrOk.
  const bool full = !RunState().SimRunning && !ProgramSettings().StandaloneMode;
  m.Size = MemorySize();
  m.AutoLoad = AutoLoad;
  m.FileName = FileName;
  m.Caption = GetLabel();
  m.HelpContext = HelpContext;
  m.FullEdit = full;
  m.RuntimeEdit = RuntimeEditable != 0;
  // The editor works on a copy, so leaving it without mrOk changes nothing in the block.
  std::copy(Data.begin(), Data.begin() + MemorySize(), m.Work.begin());
  m.SetViewMode(ViewMode <= 2 ? THexEditorModel::View(ViewMode) : THexEditorModel::Hex);
  const int result = RunHexEditor(m);
  if (result != mrOk) return result;
  if (full) {
    RuntimeEditable = m.RuntimeEdit ? 1 : 0;
    const int bits = kMinBits + m.SizeIndex();
    // Must precede the copy below: it resizes Data, and MemorySize then gives the new size. Size
    // index 2 means 10 address bits, 1024 bytes.
    if (bits != AddressBits()) SetInputCount(bits + extraInputs_);
  }
  AutoLoad = m.AutoLoad;
  FileName = m.FileName;
  std::copy(m.Work.begin(), m.Work.begin() + MemorySize(), Data.begin());
  ViewMode = (uint8_t)m.ViewMode();
  return result;
}

// ---- ROM ----

const TBlockClass TBTROM::Row{
    .Name = "TBTROM",
    .TypeName = {"ROM"},
    .LibraryPage = "ramrom.bib",
    .Prefix = {"ROM"},
    .Inputs = 10,
    .Outputs = 8,
    .InputNames = PinList({}, "A"),
    .OutputNames = PinList({}, "D", true),
    .HelpContext = 18390,
    .HasProperties = true,
    .Create = &Construct<TBTROM>,
    .LibraryOrder = 2,
};

TBTROM::TBTROM() : TMemoryBlock(Row, 0) {}

void TBTROM::Calculate() {
  const uint32_t address = logic::ReadBus(*this, 0, AddressBits());
  // n address bits reach at most 2^n - 1, the last byte of Data.
  const int value = Data[address];
  if (value == LastValue) return;
  DriveByte(value);
  LastValue = value;
}

void TBTROM::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  DataField(f);
  if (f.Since(2)) {
    f.Boolean("AutoLoad", AutoLoad);
    f.String("FileName", FileName);
  }
}

// ---- RAM ----

const TBlockClass TBTRAM::Row{
    .Name = "TBTRAM",
    .TypeName = {"RAM"},
    .LibraryPage = "ramrom.bib",
    .Prefix = {"RAM"},
    .Inputs = 8 + kRamExtra,
    .Outputs = 8,
    .OutputNames = PinList({}, "D", true),
    .HelpContext = 18385,
    .HasProperties = true,
    .Create = &Construct<TBTRAM>,
    .LibraryOrder = 1,
};

TBTRAM::TBTRAM() : TMemoryBlock(Row, kRamExtra) { NameInputs(); }

void TBTRAM::NameInputs() {
  // With 17 inputs n is 8: inputs 0..7 are the address, 8..15 the data and 16 is "|R/W". Calculate
  // reads the pins by these positions.
  const int n = (int)Inputs.size() - kRamExtra;
  for (int i = 0; i < (int)Inputs.size(); ++i) {
    std::string name;
    if (i < n) name = "A" + std::to_string(i);
    else if (i < n + 8) name = "Di" + std::to_string(i - n);
    else name = "|R/W";
    Inputs[(size_t)i].SetName(name);
  }
}

void TBTRAM::SimStart() {
  // Saved before the base class can load the file, so the stop brings back the contents from
  // before the load.
  recordContents_ = Data;
  TMemoryBlock::SimStart();
  // A write needs a high level seen earlier in this run; "|R/W" low from the first step on writes
  // nothing.
  PrevReadWrite = 0;
}

void TBTRAM::SimStop() {
  TMemoryBlock::SimStop();
  // Without a saved copy the sizes differ and Data is kept.
  if (recordContents_.size() == Data.size()) Data.swap(recordContents_);
  recordContents_.clear();
  recordContents_.shrink_to_fit();
}

// Contents edited while running are the new contents of the record.
int TBTRAM::EditProperties() {
  const int result = TMemoryBlock::EditProperties();
  // A copy exists only during a run; unless it is updated, SimStop would swap the accepted edits
  // away.
  if (result == mrOk && !recordContents_.empty()) recordContents_ = Data;
  return result;
}

void TBTRAM::Calculate() {
  const int n = AddressBits();
  const bool read = GetDigitalInput(n + 8);
  const uint32_t address = logic::ReadBus(*this, 0, n);
  if (read) {
    const int value = Data[address];
    if (value != LastValue) {
      DriveByte(value);
      LastValue = value;
    }
  } else if (PrevReadWrite) {
    // Address and data are taken in the step in which the level falls. The outputs keep the byte
    // read last until "|R/W" is high again.
    Data[address] = (uint8_t)logic::ReadBus(*this, n, 8);
  }
  PrevReadWrite = read ? 1 : 0;
}

void TBTRAM::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  // Older records hold nothing more for this block, so Data stays as it is.
  if (!f.Since(2)) return;
  f.Boolean("AutoLoad", AutoLoad);
  f.String("FileName", FileName);
  DataField(f);
}

std::vector<std::string> TMemoryBlock::DataFiles() const {
  if (!AutoLoad) return {};
  return {FileName};
}
