/*
 * Records analog values during a simulation, either as raw floats that can be played back on the
 * outputs or as text lines appended on a trigger. Both blocks work in Calculate, which compares
 * digital inputs with the levels kept from the previous step and acts on edges. The sampler
 * streams through a private temporary file and copies it to or from the user's file at edges of
 * RUN. The recorder keeps no file open: Begin picks and empties one, and a trigger reopens it to
 * append what Line returns. Change the channel count through SetChannels, because the pin numbers
 * used in Calculate follow from it.
 */
#include "blocks/system/BT_Recorders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "blocks/BlockDrawing.h"
#include "blocks/system/BT_DateTime.h"
#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kPage = "Files.bib";

bool EditingLayout() { return !RunState().SimRunning && !ProgramSettings().StandaloneMode; }

// Copies a whole file; any failure ends the copy where it is.
void CopyFile(const std::string& fromNative, const std::string& toNative) {
  std::FILE* in = std::fopen(fromNative.c_str(), "rb");
  // The source is opened before the target is truncated, so a missing source leaves the target's
  // contents alone.
  if (!in) return;
  std::FILE* out = std::fopen(toNative.c_str(), "wb");
  if (out) {
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
      if (std::fwrite(buf, 1, n, out) != n) break;
    std::fclose(out);
  }
  std::fclose(in);
}

std::string MakeTempFile() {
  std::string path = paths::IncludeTrailingSeparator(
      paths::FromNative(std::filesystem::temp_directory_path().string()));
  std::string pattern = paths::ToNative(path) + "SMPXXXXXX";
  // mkstemp creates the file and replaces the six X in place, so pattern then holds the real name.
  // The descriptor is not kept, because Calculate reopens the file by name in the mode it needs.
  // On failure the empty name makes the destructor skip its unlink.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return std::string();
  ::close(fd);
  return pattern;
}

void PaintSymbol(TCanvas& canvas, const TIOBauteil& b, const char* text) {
  blockdraw::Text(canvas, b.Selected ? clRed : clBlack, 36, blockdraw::CentreX(b.BodyRect) - 38,
                  blockdraw::CentreY(b.BodyRect) - 32, text);
}
}  // namespace

// ---- sampler ----

const TBlockClass TBTSampler::Row{
    .Name = "TBTSampler",
    .TypeName = {"Sampler", "Sampler", "Sampleur"},
    .LibraryPage = kPage,
    .Prefix = {"SMP"},
    .Inputs = 6,
    .Outputs = 6,
    .HelpContext = 18575,
    .HasProperties = true,
    .Create = &Construct<TBTSampler>,
    .LibraryOrder = 5,
};

TBTSampler::TBTSampler()
    : TGrundBT(Row),
      TempFileName(MakeTempFile()),
      FileName(ProgramSettings().ProgramDir + "DATA\\SAMPLE.SMP") {
  SetChannels(Channels);
}

TBTSampler::~TBTSampler() {
  Close();
  if (!TempFileName.empty()) ::unlink(TempFileName.c_str());
}

// Two control inputs come before the channels and two state outputs after them, hence the + 2 on
// both sides. With n = 20 the block gets 16 channels and 18 pins a side.
void TBTSampler::SetChannels(int n) {
  Channels = std::clamp(n, 1, MaxChannels);
  SetInputCount(Channels + 2);
  SetOutputCount(Channels + 2);
  NameInputs();
  NameOutputs();
}

void TBTSampler::NameInputs() {
  for (int i = 0; i < (int)Inputs.size(); ++i)
    Inputs[(size_t)i].SetName(i == 0   ? std::string("RUN")
                              : i == 1 ? std::string("P/R")
                                       : "E" + std::to_string(i - 1));
}

// Channel outputs run backwards: with 4 channels, indexes 0 to 3 are A4, A3, A2 and A1, then 4 is
// PLY and 5 is REC. Calculate relies on this when it takes channel k from input k + 1 and writes
// it to output n - k.
void TBTSampler::NameOutputs() {
  const int n = (int)Outputs.size() - 2;
  for (int i = 0; i < (int)Outputs.size(); ++i)
    Outputs[(size_t)i].SetName(i == n + 1 ? std::string("REC")
                               : i == n   ? std::string("PLY")
                                          : "A" + std::to_string(n - i));
}

void TBTSampler::Close() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
}

void TBTSampler::SetStateOutputs(bool pr) {
  SetDigitalOutput(Channels, Active && !pr);
  SetDigitalOutput(Channels + 1, Active && pr);
}

// With LastRun false, a RUN input that is already high counts as a rising edge in the first step.
void TBTSampler::SimStart() { LastRun = false; }

void TBTSampler::SimStop() {
  TGrundBT::SimStop();
  Active = Recording = false;
  SetDigitalOutput(Channels, false);
  SetDigitalOutput(Channels + 1, false);
  Close();
}

// Handles an edge of RUN first, then passes the inputs through unless a playback runs, then takes
// or plays one sample if the interval has elapsed. P/R chooses between recording and playback only
// at the rising edge of RUN.
void TBTSampler::Calculate() {
  const bool run = GetDigitalInput(0), pr = GetDigitalInput(1);
  const int n = Channels;
  if (run != LastRun) {
    LastRun = run;
    Active = run;
    LastSample = 0;
    sampleNow_ = true;
    if (!run) {
      // Closing flushes the stream, so the copy sees the complete recording. Recording is tested
      // before it is cleared, because a playback that ends must not be copied over FileName.
      Close();
      if (Recording && RecordToFile) CopyFile(TempFileName, paths::ToNative(FileName));
      Recording = false;
    } else if (pr) {
      Close();
      stream_ = std::fopen(TempFileName.c_str(), "wb");
      if (!stream_)
        throw std::runtime_error("Sampler: " + TempFileName + ": " + paths::FileErrorText(errno));
      Recording = true;
    } else {
      // Without RecordToFile, the temporary file still holds this block's last recording, and that
      // is what plays.
      if (RecordToFile) {
        FileName = FindDataFile(FileName);
        // CopyFile leaves its target untouched when FileName cannot be opened, so the temporary
        // file is emptied first. Otherwise an older recording would play in place of the missing
        // file.
        std::FILE* empty = std::fopen(TempFileName.c_str(), "wb");
        if (empty) std::fclose(empty);
        CopyFile(paths::ToNative(FileName), TempFileName);
      }
      Close();
      stream_ = std::fopen(TempFileName.c_str(), "rb");
      if (!stream_)
        throw std::runtime_error("Sampler: " + TempFileName + ": " + paths::FileErrorText(errno));
    }
    SetStateOutputs(pr);
  }
  // While idle or recording, the outputs follow the inputs in every step, not just at sampling
  // times. During playback they hold the last value read.
  if (!Active || Recording)
    for (int k = 1; k <= n; ++k) SetAnalogOutput(n - k, GetAnalogInput(k + 1));
  if (!Active) return;
  timing::TimeSource& time = timing::Time();
  const int64_t now = time.Counter();
  // Turns counter ticks into milliseconds: 250000 ticks at a frequency of 1000000 give 250 ms, so
  // an Interval of 1000 keeps waiting.
  const long double elapsed =
      (long double)(now - LastSample) / (long double)time.Frequency() * 1000.0L;
  if (!sampleNow_ && Interval > elapsed) return;
  sampleNow_ = false;
  LastSample = now;
  if (!stream_) return;
  if (Recording) {
    // A sample is one float per channel, E1 first, with no header and no channel count. Playback
    // needs the same number of channels: a file recorded with 2 and played with 4 would merge two
    // successive samples into one.
    for (int k = 1; k <= n; ++k) {
      float v = (float)GetAnalogInput(k + 1);
      std::fwrite(&v, sizeof v, 1, stream_);
    }
    std::fflush(stream_);
    return;
  }
  for (int k = 1; k <= n; ++k) {
    float v;
    if (std::fread(&v, 1, sizeof v, stream_) != sizeof v) {
      // The end of the data: start over, or end the playback.
      std::clearerr(stream_);
      // Rewinding uses up this step, so the first sample of the next pass plays one interval
      // later. Without Loop, Active goes false and the next step passes the inputs through again.
      if (Loop) std::fseek(stream_, 0, SEEK_SET);
      else Active = false;
      SetStateOutputs(pr);
      break;
    }
    SetAnalogOutput(n - k, v);
  }
}

void TBTSampler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintSymbol(canvas, *this, "SMP");
}

std::string TBTSampler::GetHint() {
  std::string hint = TGrundBT::GetHint();
  if (RecordToFile && !FileName.empty()) hint += "\r" + paths::ExtractFileName(FileName);
  return hint + "\rT = " + std::to_string(Interval) + " ms";
}

const TFieldTable<TBTSampler>& TBTSampler::Fields() {
  using T = TBTSampler;
  using F = TFieldOf<T>;
  static const TFieldTable<T> table{
      F::Integer("Channels", &T::Channels, [](T& b, int n) { b.SetChannels(n); })
          .Check(1, MaxChannels)
          .SpinRow("Kan\xE4le", 1, MaxChannels, 64)
          .If([](const T&) { return EditingLayout(); }),
      F::Integer("Interval", &T::Interval)
          .Check(1, 1000)
          .SpinRow("Abtastrate", 1, 1000, 64)
          .Suffix(" [ms]"),
      F::Boolean("RecordToFile", &T::RecordToFile).CheckRow("Aufzeichnung in Datei"),
      F::Boolean("Loop", &T::Loop).CheckRow("Wiedergabeschleife"),
      F::String("FileName", &T::FileName)
          .FileRow("Datei", 0, 200, "Sample (*.smp)|*.smp", "SMP", true)
          .Suffix(" [*.smp]"),
  };
  return table;
}

const TBlockFields* TBTSampler::ClassFields() const { return BlockFields<TBTSampler>(); }

int TBTSampler::EditProperties() {
  TBlockDialog dlg(*this);
  for (const char* name : {"Channels", "Interval", "Loop", "RecordToFile", "FileName"})
    if (name != std::string("Channels") || EditingLayout()) dlg.Add(*this, Fields(), name);
  dlg.AddOptions();
  return dlg.Show();
}

std::vector<std::string> TBTSampler::DataFiles() const {
  if (!RecordToFile || FileName.empty()) return {};
  return {FileName};
}

// ---- data recorder ----

const TBlockClass TBTMesswertRecorder::Row{
    .Name = "TBTMesswertRecorder",
    .TypeName = {"Messwert-\rRekorder", "Data recorder",
                 "Enregistreur\rde donn\xE9"
                 "es"},
    .LibraryPage = kPage,
    .Prefix = {"REC"},
    .Inputs = 3,
    .Outputs = 0,
    .OutputNames = kBlankPins,
    .HelpContext = 18560,
    .HasProperties = true,
    .Create = &Construct<TBTMesswertRecorder>,
    .LibraryOrder = 4,
};

TBTMesswertRecorder::TBTMesswertRecorder() : TGrundBT(Row) {
  FilePrefix = TText3{"Datei", "File", "Fichier"}.Get();
  for (TFormat& f : Formats) {
    f.Options = {TFormatOption::Fixed};
    f.Digits = 4;
    f.Decimals = 2;
  }
  SetChannels(Channels);
}

void TBTMesswertRecorder::SetChannels(int n) {
  Channels = std::clamp(n, 1, MaxChannels);
  SetInputCount(Channels + 2);
  NameInputs();
}

// The channels come first here, unlike in the sampler: with 2 channels the inputs are E1, E2, |Add
// and /RST. Calculate reads the last two at Channels and Channels + 1.
void TBTMesswertRecorder::NameInputs() {
  const int n = (int)Inputs.size() - 2;
  for (int i = 0; i < (int)Inputs.size(); ++i)
    Inputs[(size_t)i].SetName(i < n    ? "E" + std::to_string(i + 1)
                              : i == n ? std::string("|Add")
                                       : std::string("/RST"));
}

// Creating the file at once also claims its number: with the prefix "File" and File1.TXT and
// File2.TXT present, this call takes File3.TXT and the next one File4.TXT, even if no line was
// written between them.
void TBTMesswertRecorder::Begin() {
  const std::string folder = ProgramSettings().ProgramDir + "Data\\";
  if (Overwrite) {
    FileName = folder + FilePrefix + ".TXT";
  } else {
    for (int k = 1;; ++k) {
      FileName = folder + FilePrefix + std::to_string(k) + ".TXT";
      if (!paths::FileExists(FileName)) break;
    }
  }
  // A missing folder loses the lines without a message.
  if (std::FILE* f = std::fopen(paths::ToNative(FileName).c_str(), "wb")) std::fclose(f);
}

void TBTMesswertRecorder::SimStart() { Begin(); }

std::string TBTMesswertRecorder::Line() {
  std::string line;
  for (int k = 0; k < Channels; ++k) {
    if (k) line += ';';
    const TFormat& f = Formats[(size_t)k];
    line += f.Options.Has(TFormatOption::Unformatted) ? GetInputText(k)
                                                      : f.FormatValue((double)GetAnalogInput(k));
  }
  // One clock reading serves both fields, so time and date cannot fall on different sides of
  // midnight.
  TLocalClock c = LocalClockNow();
  if (RecordTime)
    line += ";" + FormatDateTimePattern(LocaleInfo().LongTimeFormat, c.Year, c.Month, c.Day, c.Hour,
                                        c.Minute, c.Second);
  if (RecordDate)
    line += ";" + FormatDateTimePattern(LocaleInfo().ShortDateFormat, c.Year, c.Month, c.Day,
                                        c.Hour, c.Minute, c.Second);
  return line;
}

// A falling edge of |Add appends a line while /RST is high; a falling edge of /RST calls Begin.
// Holding /RST low does so just once, because LastReset then equals r.
void TBTMesswertRecorder::Calculate() {
  const bool a = GetDigitalInput(Channels), r = GetDigitalInput(Channels + 1);
  if (r) {
    if (LastAdd && !a) {
      if (std::FILE* f = std::fopen(paths::ToNative(FileName).c_str(), "ab")) {
        std::string line = Line() + "\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
      }
    }
  } else if (r != LastReset) {
    Begin();  // overwrite mode empties the same file, numbered mode takes the next number
  }
  // Both levels are stored even while /RST is low, so an |Add edge during that time is dropped and
  // not made up for later.
  LastAdd = a;
  LastReset = r;
}

void TBTMesswertRecorder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintSymbol(canvas, *this, ProgramSettings().CurrentLanguage == 0 ? "MWR" : "REC");
}

std::string TBTMesswertRecorder::GetHint() {
  std::string hint = TGrundBT::GetHint();
  if (!FilePrefix.empty()) hint += "\r\"" + FilePrefix + "\"";
  return hint;
}

const TFieldTable<TBTMesswertRecorder>& TBTMesswertRecorder::Fields() {
  using T = TBTMesswertRecorder;
  using F = TFieldOf<T>;
  // The split literals are needed: a hex escape takes in every hex digit that follows, so the "f"
  // of "fix" and the "b" of "berschreiben" would become part of the character code if the pieces
  // were joined.
  static const TFieldTable<T> table{
      F::Integer("Channels", &T::Channels, [](T& b, int n) { b.SetChannels(n); })
          .Check(1, MaxChannels)
          .SpinRow("Kan\xE4le", 1, MaxChannels, 64)
          .If([](const T&) { return EditingLayout(); }),
      F::String("FilePrefix", &T::FilePrefix)
          .TextRow("Dateipr\xE4"
                   "fix",
                   0, 120),
      F::Boolean("RecordDate", &T::RecordDate).CheckRow("Datum aufzeichnen"),
      F::Boolean("RecordTime", &T::RecordTime).CheckRow("Zeit aufzeichnen"),
      F::Boolean("Overwrite", &T::Overwrite)
          .CheckRow("Datei \xFC"
                    "berschreiben"),
  };
  return table;
}

void TBTMesswertRecorder::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  // When reading, this restores Channels, which tells the loop below how many formats follow, so
  // the formats have to come after the fields.
  f.Fields(*this, Fields());
  // One format per channel; older files have none and keep the defaults.
  if (f.Version() < 40) return;
  for (int k = 0; k < Channels; ++k) {
    TFormat& format = Formats[(size_t)k];
    f.Part("Format", [&] {
      if (f.Writing()) format.SaveToStream(f.Writer());
      if (f.Reading()) format.LoadFromStream(f.Reader());
    });
  }
}

int TBTMesswertRecorder::EditProperties() {
  TBlockDialog dlg(*this);
  if (EditingLayout()) dlg.Add(*this, Fields(), "Channels");
  dlg.Add(*this, Fields(), "FilePrefix");
  dlg.Add(*this, Fields(), "Overwrite");
  dlg.Add(*this, Fields(), "RecordTime");
  dlg.Add(*this, Fields(), "RecordDate");
  dlg.Sheet().AddCaptionProp(Translate("Format"));
  // The formats change when their format dialog is confirmed, as every format row does.
  for (int k = 0; k < Channels; ++k)
    dlg.Sheet().AddFormatProp(Translate("Kanal") + " " + std::to_string(k + 1), Formats[(size_t)k]);
  dlg.AddOptions();
  return dlg.Show();
}
