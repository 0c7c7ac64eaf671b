/*
 * Computes the text blocks of the circuit simulation: a block reads its input pins by index, works
 * on a byte string and writes the result to its output pins. Each class has a static Row built by
 * StringRow, which carries its names, default pin counts and factory, and its constructor hands
 * that Row to TStringBlock with the symbol to draw. Most blocks keep nothing between two Calculate
 * calls; the hold and buffer blocks do, so they clear their text in SimStart and put it back on
 * the outputs when a saved state is loaded. Blocks with a variable pin count name their pins in
 * NameInputs or NameOutputs, and their dialogs change the count. Splitting, replacing and
 * comparing are done by free functions in strblock that touch no block.
 */
#include "blocks/system/BT_String.h"

#include <cstdio>

#include "blocks/BlockDrawing.h"
#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/RecordFields.h"
#include "services/StateFields.h"
#include "services/Translate.h"

namespace {
constexpr int kStringHelp = 35010;
constexpr const char* kPage = "Strings.bib";

// The position of a name in these lists is the pin index that Calculate reads or writes, so
// reordering a list relabels the pins without moving their function. In kBufferIn, for example,
// "N" is input 4.
constexpr const char* kText[] = {"$"};
constexpr const char* kFmtIn[] = {"V"};
constexpr const char* kHoldIn[] = {"$", "/Hld"};
constexpr const char* kBufferIn[] = {"$", "|W", "|R", "/CLR", "N"};
constexpr const char* kBufferOut[] = {"$Buf", "$Data"};
// Shared by the delete and the copy block, which both take a text, a start position and a count.
constexpr const char* kDeleteIn[] = {"$", "P", "N"};
constexpr const char* kIndexIn[] = {"$", "[i]"};
constexpr const char* kChrOut[] = {"$Chr"};
constexpr const char* kUpperIn[] = {"$", "U/L"};
constexpr const char* kTrimIn[] = {"$", "L", "R"};
constexpr const char* kPosIn[] = {"$M", "$S"};
constexpr const char* kPosOut[] = {"Pos"};
constexpr const char* kLengthOut[] = {"L"};
constexpr const char* kInsertIn[] = {"$", "$Ins", "Pos"};
constexpr const char* kAsciiIn[] = {"$CHR"};
constexpr const char* kAsciiOut[] = {"ASC"};
constexpr const char* kChrIn[] = {"ASC"};
constexpr const char* kChrOut2[] = {"$CHR"};
constexpr const char* kCompareIn[] = {"$A", "$B"};
constexpr const char* kCompareOut[] = {"A>B", "A=B", "A<B"};
constexpr const char* kReplaceIn[] = {"$", "$Old", "$New", "All", "CS"};
constexpr const char* kValueOut[] = {"V"};

// Input counts of the multiplexer's four channel modes (EN, the select inputs, the data inputs).
constexpr int kMuxInputs[] = {4, 7, 12, 21};
// Each entry of kMuxInputs is 1 + s + 2^s for the s selects given here: with 3 selects, 1 enable +
// 3 selects + 8 data inputs = 12. Both tables are indexed by the channel mode and must be changed
// together.
constexpr int kMuxSelects[] = {1, 2, 3, 4};

// The descriptions of the rows that differ only in names and pins.
constexpr TBlockClass StringRow(const char* name, TText3 typeName, TText3 prefix, int inputs,
                                TPinNames inNames, int outputs, TPinNames outNames,
                                TBlockClass::Factory create, bool dialog = false) {
  // Rows with a variable pin count pass kBlankPins, because fixed names could not follow the
  // count. `dialog` is true for the blocks with something to edit, those that have a field table
  // or their own EditProperties.
  return TBlockClass{.Name = name,
                     .TypeName = typeName,
                     .LibraryPage = kPage,
                     .Prefix = prefix,
                     .Inputs = inputs,
                     .Outputs = outputs,
                     .InputNames = inNames,
                     .OutputNames = outNames,
                     .HelpContext = kStringHelp,
                     .HasProperties = dialog,
                     .Create = create};
}

// Guards the output count of TBTStrParts: pins may be added or removed only while no simulation
// runs and the program is not in standalone mode.
bool EditingLayout() { return !RunState().SimRunning && !ProgramSettings().StandaloneMode; }

// Both bounds are included, so list index k stands for the count from + k. The dialog rows rely on
// this when they convert an index back: for 2 to 16, index 3 is "5".
std::vector<std::string> CountItems(int from, int to) {
  std::vector<std::string> items;
  for (int n = from; n <= to; ++n) items.push_back(std::to_string(n));
  return items;
}
}  // namespace

// ---- the frame ----

void TStringBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // The font has to be set before TextWidth, since the width measured here centres the symbol. Its
  // height is the same 38 that is passed to the drawing call.
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 38;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  int w = canvas.TextWidth(symbol_);
  blockdraw::Text(canvas, Selected ? clRed : clBlack, 38, blockdraw::CentreX(BodyRect) - w / 2,
                  blockdraw::CentreY(BodyRect) - 24, symbol_);
}

// ---- text operations ----

namespace strblock {

// Cuts one part off the front of `rest` per round. With "a;b;c;d" and count 3 the rounds give "a",
// "b" and "c", "d" is left over, and the last part becomes "c;d".
std::vector<std::string> Split(const std::string& text, char separator, int count) {
  // A count of zero or less gives an empty list, and the loop below does not run.
  std::vector<std::string> parts((size_t)std::max(count, 0));
  std::string rest = text;
  for (int k = 0; k < count; ++k) {
    size_t p = rest.find(separator);
    if (p != std::string::npos) {
      parts[(size_t)k] = rest.substr(0, p);
      rest.erase(0, p + 1);
    } else {
      // No separator is left, so this part takes all the remaining text. The emptied `rest` makes
      // the later parts empty: "a" with count 3 gives "a", "", "".
      parts[(size_t)k] = rest;
      rest.clear();
    }
  }
  if (!rest.empty() && count > 0) parts.back() += std::string(1, separator) + rest;
  return parts;
}

// Searches in `hay` but copies from `text`, so the unmatched stretches keep their letter case.
// With "aXbx", old "x", with "-", all set and caseSensitive off, the matches are found at 1 and 3
// of "AXBX" and the result is "a-b-".
std::string Replace(const std::string& text, const std::string& old, const std::string& with,
                    bool all, bool caseSensitive) {
  // An empty needle matches at every position without moving `from` forward, so the loop below
  // would never end.
  if (old.empty()) return text;
  // Offsets found in `hay` are used in `text`, so the upper-case form must have exactly one byte
  // for each byte of the original.
  const std::string hay = caseSensitive ? text : cp1252::Upper(text);
  const std::string needle = caseSensitive ? old : cp1252::Upper(old);
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t p = hay.find(needle, from);
    if (p == std::string::npos) break;
    out.append(text, from, p - from);
    out += with;
    // The search goes on behind the match in the original text. Inserted text is never searched
    // again, so replacing "a" by "aa" ends and turns "aba" into "aabaa".
    from = p + needle.size();
    if (!all) break;
  }
  // Adds what follows the last match, or the whole text if there was none.
  out.append(text, from, std::string::npos);
  return out;
}

int Compare(const std::string& a, const std::string& b) {
  // Character codes, unsigned: "\xE4" sorts after "z".
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = (unsigned char)a[i], cb = (unsigned char)b[i];
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // All shared characters are equal here, so the length decides: "ab" against "abc" gives -1, and
  // two empty texts give 0.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace strblock

// ---- parts ----

const TBlockClass TBTStrParts::Row =
    OnLibraryPage(StringRow("TBTStrParts", {"$Part"}, {"$Part"}, 1, PinList(kText), 4, kBlankPins,
                            &Construct<TBTStrParts>, true),
                  "Strings.bib", 21);

TBTStrParts::TBTStrParts() : TStringBlock(Row, "PART") {}

// Names run downwards: with 4 outputs, index 0 is "$4" and index 3 is "$1". Calculate fills the
// outputs in the same reversed order, so the two must stay in step.
void TBTStrParts::NameOutputs() {
  const int n = (int)Outputs.size();
  for (int i = 0; i < n; ++i) Outputs[(size_t)i].SetName("$" + std::to_string(n - i));
}

// Part k goes to output n - 1 - k, the pin named "$" followed by k + 1. With 4 outputs, "a;b" puts
// "a" on index 3 ("$1") and "b" on index 2 ("$2"), while the other two get empty texts.
void TBTStrParts::Calculate() {
  const int n = OutputCount;
  std::vector<std::string> parts = strblock::Split(GetInputText(0), (char)Separator, n);
  for (int k = 0; k < n; ++k) SetOutputText(n - 1 - k, parts[(size_t)k]);
}

// The table is built on the first call and shared by all blocks of the class, so its accessors get
// the block as an argument instead of capturing one.
const TFieldTable<TBTStrParts>& TBTStrParts::Fields() {
  using T = TBTStrParts;
  using F = TFieldOf<T>;
  static const TFieldTable<T> table{
      F::Integer("Separator", &T::Separator)
          .Check(0, 255)
          .ComboRow(
              "Trennzeichen",
              [] {
                std::vector<std::string> items;
                // One entry for each byte value in ascending order, so the list index is the
                // character code itself: the default 59 is the entry "$3B - ;".
                for (int c = 0; c < 256; ++c) {
                  char hex[4];
                  std::snprintf(hex, sizeof hex, "%02X", c);
                  items.push_back("$" + std::string(hex) + " - " + std::string(1, (char)c));
                }
                return items;
              },
              64),
      F::DialogOnly(
          "OutputIndex", [](const T& b) { return b.OutputCount - T::MinOutputs; },
          [](T& b, int index) {
            // Converts the list index back to a count: index 2 means 4 outputs. Values outside the
            // limits are ignored, and an unchanged count is skipped so that the pins are not set
            // up again for nothing.
            int n = index + T::MinOutputs;
            if (n >= T::MinOutputs && n <= T::MaxOutputs && n != b.OutputCount) b.SetOutputCount(n);
          })
          .ComboRow(
              "Ausg\xE4nge", [] { return CountItems(T::MinOutputs, T::MaxOutputs); }, 64)
          .If([](const T&) { return EditingLayout(); }),
  };
  return table;
}

const TBlockFields* TBTStrParts::ClassFields() const { return BlockFields<TBTStrParts>(); }

// ---- format ----

const TBlockClass TBTStrFormat::Row =
    OnLibraryPage(StringRow("TBTStrFormat", {"$Format"}, {"$FMT"}, 1, PinList(kFmtIn), 1,
                            PinList(kText), &Construct<TBTStrFormat>, true),
                  "Strings.bib", 20);

TBTStrFormat::TBTStrFormat() : TStringBlock(Row, "FMT") {}

void TBTStrFormat::Calculate() { SetOutputText(0, Format.FormatValue((double)GetAnalogInput(0))); }

const TFieldTable<TBTStrFormat>& TBTStrFormat::Fields() {
  using T = TBTStrFormat;
  using F = TFieldOf<T>;
  static const TFieldTable<T> table{
      F::RawFormat("Format", &T::Format).FormatRow("Format"),
  };
  return table;
}

const TBlockFields* TBTStrFormat::ClassFields() const { return BlockFields<TBTStrFormat>(); }

// ---- hold ----

const TBlockClass TBTStrHold::Row =
    OnLibraryPage(StringRow("TBTStrHold", {"$Hold"}, {"$HLD"}, 2, PinList(kHoldIn), 1,
                            PinList(kText), &Construct<TBTStrHold>),
                  "Strings.bib", 17);

TBTStrHold::TBTStrHold() : TStringBlock(Row, "HOLD") {}

// Starts with an empty text, so nothing held in an earlier run appears before the first takeover.
void TBTStrHold::SimStart() {
  HeldText.clear();
  SetOutputText(0, HeldText);
}

// Works on the level of input 1, not on an edge: while it is high the output follows the text, and
// when it goes low the last text taken stays.
void TBTStrHold::Calculate() {
  if (GetDigitalInput(1)) HeldText = GetInputText(0);
  SetOutputText(0, HeldText);
}

// The output is derived from HeldText, so after loading it is set here at once and does not have
// to wait for the next Calculate.
void TBTStrHold::StateFields(TStateFields& s) {
  s.String("Hold", HeldText, "");
  if (s.Loading()) SetOutputText(0, HeldText);
}

// ---- multiplexer ----

const TBlockClass TBTStrMux::Row = OnLibraryPage(
    StringRow("TBTStrMux", {"$Multiplexer", "$Multiplexer", "$Multipl\xE9xeur"}, {"$MUX"}, 12,
              kBlankPins, 1, PinList(kText), &Construct<TBTStrMux>, true),
    "Strings.bib", 16);

TBTStrMux::TBTStrMux() : TStringBlock(Row, "MUX") {}

// Picks the first mode whose input count is large enough: 12 inputs give mode 2, which is 8
// channels. More inputs than the largest mode has still give mode 3, so the result is always a
// valid index into the mux tables.
int TBTStrMux::ChannelMode() const {
  for (int m = 0; m < 4; ++m)
    if (InputCount <= kMuxInputs[m]) return m;
  return 3;
}

// A mode outside 0 to 3 changes nothing. The input count must be set before NameInputs runs,
// because the names depend on ChannelMode, which is worked out from that count.
void TBTStrMux::SetChannelMode(int mode) {
  if (mode < 0 || mode > 3) return;
  SetOutputCount(1);
  SetInputCount(kMuxInputs[mode]);
  NameInputs();
}

// With 12 inputs there are 3 selects, so index 0 is "EN", 1 to 3 are "S0" to "S2", and 4 to 11 are
// "$0" to "$7".
void TBTStrMux::NameInputs() {
  const int selects = kMuxSelects[ChannelMode()];
  for (int i = 0; i < (int)Inputs.size(); ++i) {
    std::string name = i == 0         ? "EN"
                       : i <= selects ? "S" + std::to_string(i - 1)
                                      : "$" + std::to_string(i - 1 - selects);
    Inputs[(size_t)i].SetName(name);
  }
}

void TBTStrMux::SimStart() { SetOutputText(0, ""); }

// The selects form a binary number with S0 as the lowest bit. In the 8 channel mode, S0 and S2
// high give d = 5, so input 5 + 1 + 3 = 9 is read, the pin named "$5". The highest possible index
// is 15 + 1 + 4 = 20, the last of 21 inputs.
void TBTStrMux::Calculate() {
  // A low enable gives an empty text instead of holding the last one.
  if (!GetDigitalInput(0)) {
    SetOutputText(0, "");
    return;
  }
  const int selects = kMuxSelects[ChannelMode()];
  int d = 0;
  for (int s = 0; s < selects; ++s)
    if (GetDigitalInput(1 + s)) d |= 1 << s;
  SetOutputText(0, GetInputText(d + 1 + selects));
}

int TBTStrMux::EditProperties() {
  using T = TBTStrMux;
  using F = TFieldOf<T>;
  // The list index is the channel mode itself, so the entries must keep the order of kMuxInputs.
  static const TFieldTable<T> table{
      F::DialogOnly(
          "ChannelMode", [](const T& b) { return b.ChannelMode(); },
          [](T& b, int mode) { b.SetChannelMode(mode); })
          .ComboRow("Kan\xE4le", {"2", "4", "8", "16"}, 64),
  };
  TBlockDialog dlg(*this, DesignatorPrefix);
  dlg.AddAll(*this, table);
  return dlg.Show();
}

// ---- buffer ----

const TBlockClass TBTStrBuffer::Row =
    OnLibraryPage(StringRow("TBTStrBuffer", {"$Buffer"}, {"$BUF"}, 5, PinList(kBufferIn), 2,
                            PinList(kBufferOut), &Construct<TBTStrBuffer>),
                  "Strings.bib", 15);

TBTStrBuffer::TBTStrBuffer() : TStringBlock(Row, "BUFFER") {}

// Also called by Calculate while the clear input is low, so it must reset everything the block
// remembers, including the pin levels used to find edges.
void TBTStrBuffer::SimStart() {
  Buffer.clear();
  Data.clear();
  LastWrite = LastRead = false;
  SetOutputText(0, "");
  SetOutputText(1, "");
}

// Acts on falling edges, found by comparing each pin with its level at the previous call. A rising
// edge is only remembered. Writing comes before reading, so if both pins fall in the same call,
// the new text can already be read out.
void TBTStrBuffer::Calculate() {
  // The clear input is active low and has priority: while it is low, no write or read takes
  // effect.
  if (!GetDigitalInput(3)) {
    SimStart();
    return;
  }
  bool w = GetDigitalInput(1), r = GetDigitalInput(2);
  const size_t n = (size_t)GetInputWord(4);
  if (w != LastWrite) {
    LastWrite = w;
    if (!w) Buffer += GetInputText(0);
  }
  if (r != LastRead) {
    LastRead = r;
    if (!r) {
      // Takes at most n characters from the front; substr stops at the end if fewer are left.
      // Erasing by Data.size() removes exactly what was taken: "HELLO" with n = 2 gives "HE" and
      // leaves "LLO".
      Data = Buffer.substr(0, n);
      Buffer.erase(0, Data.size());
      // Set only on a read, so the data output keeps the last piece while further texts are
      // written.
      SetOutputText(1, Data);
    }
  }
  SetOutputText(0, Buffer);
}

void TBTStrBuffer::Paint(TCanvas& canvas) {
  TStringBlock::Paint(canvas);
  PaintClockMark(canvas, 1);
  PaintClockMark(canvas, 2);
}

void TBTStrBuffer::StateFields(TStateFields& s) {
  s.String("Buffer", Buffer, "");
  s.String("Data", Data, "");
  // Both outputs are restored from the loaded texts, as the data output would otherwise stay stale
  // until the next read.
  if (s.Loading()) {
    SetOutputText(0, Buffer);
    SetOutputText(1, Data);
  }
}

// ---- the pure members ----

const TBlockClass TBTStrDelete::Row =
    OnLibraryPage(StringRow("TBTStrDelete", {"$Delete"}, {"$DEL"}, 3, PinList(kDeleteIn), 1,
                            PinList(kText), &Construct<TBTStrDelete>),
                  "Strings.bib", 14);
TBTStrDelete::TBTStrDelete() : TStringBlock(Row, "DEL") {}
void TBTStrDelete::Calculate() {
  std::string text = GetInputText(0);
  const size_t p = (size_t)GetInputWord(1), n = (size_t)GetInputWord(2);
  // Position 0 or one behind the end leaves the text unchanged, and erase stops at the end of the
  // text. "HELLO" with P = 2 and N = 3 becomes "HO".
  if (p > 0 && p <= text.size()) text.erase(p - 1, n);
  SetOutputText(0, text);
}

const TBlockClass TBTStrIndex::Row =
    OnLibraryPage(StringRow("TBTStrIndex", {"$Index"}, {"$Idx"}, 2, PinList(kIndexIn), 1,
                            PinList(kChrOut), &Construct<TBTStrIndex>),
                  "Strings.bib", 13);
TBTStrIndex::TBTStrIndex() : TStringBlock(Row, "INDX") {}
void TBTStrIndex::Calculate() {
  const std::string text = GetInputText(0);
  const size_t i = (size_t)GetInputWord(1);
  // Gives an empty text for position 0 or one behind the end; "HELLO" at 5 gives "O".
  SetOutputText(0, i >= 1 && i <= text.size() ? text.substr(i - 1, 1) : std::string());
}

const TBlockClass TBTStrUpper::Row =
    OnLibraryPage(StringRow("TBTStrUpper", {"$Upper"}, {"$UPP"}, 2, PinList(kUpperIn), 1,
                            PinList(kText), &Construct<TBTStrUpper>),
                  "Strings.bib", 12);
TBTStrUpper::TBTStrUpper() : TStringBlock(Row, "UPP") {}
void TBTStrUpper::Calculate() {
  std::string text = GetInputText(0);
  // The level of input 1 picks the direction: high converts to upper case, low to lower case. No
  // level passes the text through unchanged.
  const bool upper = GetDigitalInput(1);
  // ASCII letters only: accented letters stay as they are.
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  }
  SetOutputText(0, text);
}

const TBlockClass TBTStrTrim::Row =
    OnLibraryPage(StringRow("TBTStrTrim", {"$Trim"}, {"$TRM"}, 3, PinList(kTrimIn), 1,
                            PinList(kText), &Construct<TBTStrTrim>),
                  "Strings.bib", 11);
TBTStrTrim::TBTStrTrim() : TStringBlock(Row, "TRIM") {}
void TBTStrTrim::Calculate() {
  std::string text = GetInputText(0);
  // Blank means every code up to 32, so tabs and line ends go as well as spaces. Without the
  // unsigned cast, characters from 128 up could be negative and would be trimmed too.
  auto blank = [](char c) { return (unsigned char)c <= 32; };
  if (GetDigitalInput(1)) {
    size_t k = 0;
    while (k < text.size() && blank(text[k])) ++k;
    text.erase(0, k);
  }
  // The two ends are trimmed independently. A text of blanks only may already be empty here, hence
  // the empty test before back().
  if (GetDigitalInput(2))
    while (!text.empty() && blank(text.back())) text.pop_back();
  SetOutputText(0, text);
}

const TBlockClass TBTStrPos::Row =
    OnLibraryPage(StringRow("TBTStrPos", {"$Position"}, {"$POS"}, 2, PinList(kPosIn), 1,
                            PinList(kPosOut), &Construct<TBTStrPos>),
                  "Strings.bib", 10);
TBTStrPos::TBTStrPos() : TStringBlock(Row, "POS") {}
void TBTStrPos::Calculate() {
  const std::string m = GetInputText(0), s = GetInputText(1);
  // find would report an empty search text at offset 0, that is position 1; here it counts as not
  // found. Otherwise the offset is raised by one, leaving 0 free for "not found": "l" in "HELLO"
  // gives 0, while "L" gives 3.
  size_t p = s.empty() ? std::string::npos : m.find(s);
  SetAnalogOutput(0, p == std::string::npos ? 0.0L : (Extended)(p + 1));
}

const TBlockClass TBTStrLength::Row =
    OnLibraryPage(StringRow("TBTStrLength", {"$Length"}, {"$LEN"}, 1, PinList(kText), 1,
                            PinList(kLengthOut), &Construct<TBTStrLength>),
                  "Strings.bib", 9);
TBTStrLength::TBTStrLength() : TStringBlock(Row, "LEN") {}
void TBTStrLength::Calculate() { SetAnalogOutput(0, (Extended)GetInputText(0).size()); }

const TBlockClass TBTStrInsert::Row =
    OnLibraryPage(StringRow("TBTStrInsert", {"$Insert"}, {"$INS"}, 3, PinList(kInsertIn), 1,
                            PinList(kText), &Construct<TBTStrInsert>),
                  "Strings.bib", 8);
TBTStrInsert::TBTStrInsert() : TStringBlock(Row, "INS") {}
void TBTStrInsert::Calculate() {
  std::string text = GetInputText(0);
  // Positions below 1 count as 1 and insert at the front; positions behind the end append. "AD"
  // with "BC" at 2 gives "ABCD".
  size_t p = (size_t)std::max(GetInputWord(2), 1);
  text.insert(std::min(p - 1, text.size()), GetInputText(1));
  SetOutputText(0, text);
}

const TBlockClass TBTStrASCII::Row =
    OnLibraryPage(StringRow("TBTStrASCII", {"$ASCII"}, {"$ASC"}, 1, PinList(kAsciiIn), 1,
                            PinList(kAsciiOut), &Construct<TBTStrASCII>),
                  "Strings.bib", 7);
TBTStrASCII::TBTStrASCII() : TStringBlock(Row, "ASC") {}
void TBTStrASCII::Calculate() {
  const std::string text = GetInputText(0);
  // The unsigned cast keeps codes above 127 positive: "\xE4" gives 228. An empty text gives 0, the
  // same value as a leading zero byte.
  SetAnalogOutput(0, text.empty() ? 0.0L : (Extended)(unsigned char)text[0]);
}

const TBlockClass TBTStrChr::Row =
    OnLibraryPage(StringRow("TBTStrChr", {"$Character"}, {"$CHR"}, 1, PinList(kChrIn), 1,
                            PinList(kChrOut2), &Construct<TBTStrChr>),
                  "Strings.bib", 6);
TBTStrChr::TBTStrChr() : TStringBlock(Row, "CHR") {}
// Only the low eight bits count, so 321 gives the same character as 65, "A". The result is always
// one character long, even for code 0.
void TBTStrChr::Calculate() { SetOutputText(0, std::string(1, (char)(GetInputWord(0) & 0xFF))); }

const TBlockClass TBTStrCompare::Row =
    OnLibraryPage(StringRow("TBTStrCompare", {"$Compare"}, {"$CMP"}, 2, PinList(kCompareIn), 3,
                            PinList(kCompareOut), &Construct<TBTStrCompare>),
                  "Strings.bib", 5);
TBTStrCompare::TBTStrCompare() : TStringBlock(Row, "CMP") {}
void TBTStrCompare::Calculate() {
  // Compare returns a single sign, so exactly one of the three outputs is high after each call.
  int c = strblock::Compare(GetInputText(0), GetInputText(1));
  SetDigitalOutput(0, c > 0);
  SetDigitalOutput(1, c == 0);
  SetDigitalOutput(2, c < 0);
}

const TBlockClass TBTStrReplace::Row =
    OnLibraryPage(StringRow("TBTStrReplace", {"$Replace"}, {"$RPL"}, 5, PinList(kReplaceIn), 1,
                            PinList(kText), &Construct<TBTStrReplace>),
                  "Strings.bib", 4);
TBTStrReplace::TBTStrReplace() : TStringBlock(Row, "RPLCE") {}
void TBTStrReplace::Calculate() {
  SetOutputText(0, strblock::Replace(GetInputText(0), GetInputText(1), GetInputText(2),
                                     GetDigitalInput(3), GetDigitalInput(4)));
}

const TBlockClass TBTStrCopy::Row =
    OnLibraryPage(StringRow("TBTStrCopy", {"$Copy"}, {"$C"}, 3, PinList(kDeleteIn), 1,
                            PinList(kText), &Construct<TBTStrCopy>),
                  "Strings.bib", 3);
TBTStrCopy::TBTStrCopy() : TStringBlock(Row, "COPY") {}
// Unlike the delete block, position 0 is treated as 1 here. "HELLO" with P = 2 and N = 3 gives
// "ELL"; a count of 0 or a start behind the end gives an empty text.
void TBTStrCopy::Calculate() {
  const std::string text = GetInputText(0);
  const size_t p = (size_t)GetInputWord(1), n = (size_t)GetInputWord(2);
  if (text.size() < p || n == 0) {
    SetOutputText(0, "");
    return;
  }
  const size_t from = p == 0 ? 0 : p - 1;
  // The test covers an empty text with P = 0, which gets past the check above.
  SetOutputText(0, from < text.size() ? text.substr(from, n) : std::string());
}

const TBlockClass TBT_Str_Value::Row =
    OnLibraryPage(StringRow("TBT_Str_Value", {"$Value"}, {"$VAL"}, 1, PinList(kText), 1,
                            PinList(kValueOut), &Construct<TBT_Str_Value>),
                  "Strings.bib", 23);
TBT_Str_Value::TBT_Str_Value() : TStringBlock(Row, "VAL") {}
void TBT_Str_Value::Calculate() { SetAnalogOutput(0, TextToValue(GetInputText(0))); }

// ---- join ----

const TBlockClass TBTStrPlus::Row =
    OnLibraryPage(StringRow("TBTStrPlus", {"$Add"}, {"$ADD"}, 2, kBlankPins, 1, PinList(kText),
                            &Construct<TBTStrPlus>, true),
                  "Strings.bib", 2);

TBTStrPlus::TBTStrPlus() : TStringBlock(Row, "ADD") {}

// Join inputs are numbered from 1 while pin indexes start at 0, so index 0 is "$1".
void TBTStrPlus::NameInputs() {
  for (int i = 0; i < (int)Inputs.size(); ++i)
    Inputs[(size_t)i].SetName("$" + std::to_string(i + 1));
}

// Joins in pin order without any separator, so an input with an empty text leaves no trace in the
// result.
void TBTStrPlus::Calculate() {
  std::string out;
  for (int i = 0; i < InputCount; ++i) out += GetInputText(i);
  SetOutputText(0, out);
}

int TBTStrPlus::EditProperties() {
  using T = TBTStrPlus;
  using F = TFieldOf<T>;
  static const TFieldTable<T> table{
      F::DialogOnly(
          "InputIndex", [](const T& b) { return b.InputCount - T::MinInputs; },
          [](T& b, int index) {
            // Index 0 stands for the smallest count, 2 inputs. An unchanged or out of range count
            // leaves the pins alone.
            int n = index + T::MinInputs;
            if (n >= T::MinInputs && n <= T::MaxInputs && n != b.InputCount) b.SetInputCount(n);
          })
          .ComboRow(
              "Eing\xE4nge", [] { return CountItems(T::MinInputs, T::MaxInputs); }, 64),
  };
  TBlockDialog dlg(*this, GetTypeName());
  dlg.AddAll(*this, table);
  return dlg.Show();
}

// ---- constant ----

const TBlockClass TBT_Str_Fest::Row =
    OnLibraryPage(StringRow("TBT_Str_Fest", {"$Const"}, {"$CNST"}, 0, kBlankPins, 1, PinList(kText),
                            &Construct<TBT_Str_Fest>, true),
                  "Strings.bib", 22);

TBT_Str_Fest::TBT_Str_Fest() : TStringBlock(Row, "CNST") {}

// The class has no Calculate of its own: the text is put out here and needs no inputs to refresh
// it.
void TBT_Str_Fest::SimStart() { SetOutputText(0, Text); }

std::string TBT_Str_Fest::GetHint() { return TStringBlock::GetHint() + "\r= \"" + Text + "\""; }

const TFieldTable<TBT_Str_Fest>& TBT_Str_Fest::Fields() {
  using T = TBT_Str_Fest;
  using F = TFieldOf<T>;
  static const TFieldTable<T> table{F::String("Text", &T::Text).TextRow("String", 0, 200)};
  return table;
}

const TBlockFields* TBT_Str_Fest::ClassFields() const { return BlockFields<TBT_Str_Fest>(); }
