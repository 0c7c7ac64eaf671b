#pragma once
// Screens of a character display: a screen is a small program of inserts (fixed texts and
// formatted channel values placed at a row and column), composed into four lines of 50
// characters. The LCD device keeps 256 of them in its record and binds every insert to one of
// its input channels while the simulation runs; unbound inserts (always, in the configuration
// dialog) show a sample of their format at full width.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/ValueStream.h"

class TRecordFields;

enum TInsertType : uint8_t {
  itText = 0,
  itInt = 1,
  itFixed = 2,
  itFloat = 3,
  itExp = 4,
  itHex = 5,
  itBool = 6,
  itBin = 7,
  itBar = 8,
  itTime = 9,
  itDate = 10,
  itString = 11,
};
inline constexpr int kInsertTypes = 12;
// The names of the dialog's type list, by type.
extern const char* const kInsertTypeNames[kInsertTypes];

inline constexpr int kLcdLineCount = 4;
inline constexpr int kLcdLineLength = 50;
inline constexpr int kLcdChannels = 8;
// The display's full block, drawn by %BAR inserts.
inline constexpr char kLcdBlockChar = '\xFF';

class TInsert {
public:
  int Row = 1;
  int Column = 1;
  uint8_t InsertType = itText;
  const Extended* ValueRef = nullptr;    // the channel's value while bound
  const std::string* TextRef = nullptr;  // the channel's text while bound
  std::string Text = "ABC";
  int Channel = 0;
  int Digits = 5;
  bool LeadingZeros = false;
  bool Sign = true;
  bool RightAlign = true;
  int Decimals = 2;
  std::string HighText = "HIGH";
  std::string LowText = "LOW";

  // Every field, references included.
  void Assign(const TInsert& source) { *this = source; }
  void RecordFields(TRecordFields& f);
};

class TLCDScreen {
public:
  TLCDScreen();  // blank lines, one default insert
  TLCDScreen(const TLCDScreen&) = delete;
  TLCDScreen& operator=(const TLCDScreen&) = delete;

  std::array<std::string, kLcdLineCount> Lines;
  std::vector<std::unique_ptr<TInsert>> Inserts;

  // The lines and a copy of every insert of `source`.
  void Assign(const TLCDScreen& source);
  void ClearInserts();
  TInsert& AddInsert();
  // The screen record: the insert count and the inserts (lines and references are not stored).
  // Reading replaces the inserts; a broken record is a read error and leaves them as they were.
  void RecordFields(TRecordFields& f);
  void WriteScreen(TStream& stream, TWriter& writer);
  void ReadScreen(TStream& stream, TReader& reader);
};

// What an unbound insert shows: the sample text its last rendering chose.
const std::string& LcdPreviewText();

// The text of one insert.
std::string RenderInsert(TInsert& insert);
// Every line := 50 blanks, then every insert rendered into its row from its column (later
// inserts overwrite earlier ones; characters beyond column 50 are dropped, and so are inserts
// outside rows 1..4 or left of column 1).
void ComposeScreen(TLCDScreen& screen);
// "INT(IN3)", "TEXT(\"ABC\")", "TIME", "$STRING"; "???" for an unknown type.
std::string InsertCaption(const TInsert& insert);

// Geometry of the display types 0..12 ("1x8" .. "4x20"); the index is taken modulo 128, and
// 13..127 give one line of one column.
inline constexpr int kLcdDisplayTypes = 13;
extern const char* const kLcdDisplayTypeNames[kLcdDisplayTypes];
int LcdLines(uint8_t displayType);
int LcdColumns(uint8_t displayType);
