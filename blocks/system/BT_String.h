#pragma once
// The string signal blocks: text taken from string pins ("$" names), cut, joined, searched,
// compared, converted, latched and buffered. Characters are bytes (Windows-1252), positions count
// from 1, and every position or count outside the text is clipped, so no block can fail.
#include <string>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/Formats.h"
#include "services/FieldBinding.h"

// The frame of the family: the standard body with the class's symbol text centred in it.
class TStringBlock : public TGrundBT {
public:
  void Paint(TCanvas& canvas) override;

protected:
  TStringBlock(const TBlockClass& row, const char* symbol) : TGrundBT(row), symbol_(symbol) {}

private:
  const char* symbol_;
};

// Splits the text at a separator character onto 2..16 outputs; the last takes the remainder.
class TBTStrParts : public TStringBlock {
public:
  static const TBlockClass Row;
  static constexpr int MinOutputs = 2, MaxOutputs = 16;
  TBTStrParts();
  int Separator = 59;  // ";"
  void Calculate() override;
  void NameOutputs() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBTStrParts>& Fields();
};

class TBTStrFormat : public TStringBlock {
public:
  static const TBlockClass Row;
  TBTStrFormat();
  TFormat Format;
  void Calculate() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBTStrFormat>& Fields();
};

class TBTStrHold : public TStringBlock {
public:
  static const TBlockClass Row;
  TBTStrHold();
  std::string HeldText;
  void Calculate() override;
  void SimStart() override;
  void StateFields(TStateFields& s) override;
};

// 2, 4, 8 or 16 text channels; the mode is kept in the input count (4, 7, 12 or 21).
class TBTStrMux : public TStringBlock {
public:
  static const TBlockClass Row;
  TBTStrMux();
  // 0..3 for 2, 4, 8, 16 channels, from the input count.
  int ChannelMode() const;
  void SetChannelMode(int mode);
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  int EditProperties() override;
};

// Texts appended on falling edges of "|W" and read out n characters at a time on falling edges
// of "|R".
class TBTStrBuffer : public TStringBlock {
public:
  static const TBlockClass Row;
  TBTStrBuffer();
  std::string Buffer, Data;
  bool LastWrite = false, LastRead = false;
  void Calculate() override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;
};

#define QD_STRING_BLOCK(Name)        \
  class Name : public TStringBlock { \
  public:                            \
    static const TBlockClass Row;    \
    Name();                          \
    void Calculate() override;       \
  };
QD_STRING_BLOCK(TBTStrDelete)
QD_STRING_BLOCK(TBTStrIndex)
QD_STRING_BLOCK(TBTStrUpper)
QD_STRING_BLOCK(TBTStrTrim)
QD_STRING_BLOCK(TBTStrPos)
QD_STRING_BLOCK(TBTStrLength)
QD_STRING_BLOCK(TBTStrInsert)
QD_STRING_BLOCK(TBTStrASCII)
QD_STRING_BLOCK(TBTStrChr)
QD_STRING_BLOCK(TBTStrCompare)
QD_STRING_BLOCK(TBTStrReplace)
QD_STRING_BLOCK(TBTStrCopy)
QD_STRING_BLOCK(TBT_Str_Value)
#undef QD_STRING_BLOCK

// Joins the texts of its 2..16 inputs.
class TBTStrPlus : public TStringBlock {
public:
  static const TBlockClass Row;
  static constexpr int MinInputs = 2, MaxInputs = 16;
  TBTStrPlus();
  void Calculate() override;
  void NameInputs() override;
  int EditProperties() override;
};

// A constant text, put on the output at every start.
class TBT_Str_Fest : public TStringBlock {
public:
  static const TBlockClass Row;
  TBT_Str_Fest();
  std::string Text;
  void SimStart() override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBT_Str_Fest>& Fields();
};

// Pure text operations of the blocks above, on Windows-1252 bytes.
namespace strblock {
// The parts of `text` at `separator` for `count` outputs, first part first; the last part keeps
// the remainder with its separators.
std::vector<std::string> Split(const std::string& text, char separator, int count);
// Replaces the first or every match of `old`; `caseSensitive` false compares upper cases.
std::string Replace(const std::string& text, const std::string& old, const std::string& with,
                    bool all, bool caseSensitive);
// -1, 0 or 1 by character codes; a prefix is smaller.
int Compare(const std::string& a, const std::string& b);
}  // namespace strblock
