/*
 * Tests tables that bind a class's members or accessors to named fields, so that one table serves
 * both the binary record and the rows of a property dialog. Record tests compare the bytes with a
 * hand-written record and check that reading stages and validates the values before it sets them.
 * Dialog tests build rows from a table, script the user's input, show the dialog and commit after
 * OK; a refused row must leave the object as it was. Sample classes log their setter calls, so
 * order and absence of calls can be checked.
 */
#include "services/FieldBinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "services/Helpers.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "services/ValueStream.h"
#include "support/StateScope.h"
#include "services/Hotkey.h"

namespace {

// The values double as combo entry numbers: the row lists three texts and entry 2 becomes Star.
// New enumerators must therefore follow on from 0, with the Clamp and the texts in the table
// extended to match.
enum class TShape : uint8_t { Round, Square, Star };

// A class with one field of each accessor form; the setters log their order.
class TSample {
public:
  int16_t Count = 7;
  bool Upright = true;
  TShape Shape = TShape::Square;
  std::string Label = "lamp";
  Extended Gain = 1.5L;
  double Ratio = 0.25;
  std::vector<std::string> Notes{"a", "b"};
  int Width = 30, Height = 20;  // set together, after the others
  // Filled by the two setters and by the table's finish step. Plain members leave no entry, so an
  // empty log alone does not prove that nothing was set.
  std::vector<std::string> Log;
  // Set by the finish step from the staged version, so it stays 0 until a record has been read.
  int ReadVersion = 0;

  int Level() const { return level_; }
  // Stores the value unclamped. The clamp test relies on this to hold 50 here while the table
  // limits the field to -5..5.
  void SetLevel(int v) {
    level_ = v;
    Log.push_back("Level");
  }
  TColor Colour() const { return colour_; }
  void SetColour(TColor c) {
    colour_ = c;
    Log.push_back("Colour");
  }

  // The order of the entries is the byte order of the record and the order in which setters run,
  // so it must match HandWritten. Since leaves a field out of older versions. Width and Height
  // have a getter but no setter here; the two functions after the list check them as a pair and
  // then store them.
  static const TFieldTable<TSample>& Fields() {
    using F = TFieldOf<TSample>;
    static const TFieldTable<TSample> table{
        {
            F::RawInt16("Count", &TSample::Count).Check(0, 1000).IntRow("Anzahl"),
            F::RawBool("Upright", &TSample::Upright).CheckRow("Senkrecht"),
            F::Integer("Shape", &TSample::Shape)
                .Clamp(0, 2)
                .ComboRow("Form", {"Rund", "Eckig", "Stern"}),
            F::String("Label", &TSample::Label).TextRow("Name", 20),
            F::Float("Gain", &TSample::Gain).NumberRow("Faktor").Verbatim(),
            F::RawReal48("Ratio", &TSample::Ratio),
            F::Integer("Level", &TSample::Level, &TSample::SetLevel)
                .Clamp(-5, 5)
                .Since(40)
                .SpinRow("Stufe", -5, 5)
                .Verbatim(),
            F::RawColour("Colour", &TSample::Colour, &TSample::SetColour),
            F::Lines("Notes", &TSample::Notes).Since(43),
            F::RawInt16("Width", [](const TSample& s) { return s.Width; }),
            F::RawInt16("Height", [](const TSample& s) { return s.Height; }),
        },
        [](const TStagedFields& s, const TRecordFields&) {
          // Sees staged values, before any member is changed, so throwing here leaves the object
          // intact. The default 30 * 20 = 600 passes; 1000 * 1000 = 1000000 does not.
          if (s.Int("Width") * s.Int("Height") > 100000) throw EReadError("too large");
        },
        [](TSample& s, const TStagedFields& staged) {
          // Runs after the single setters, which is why "Size" comes last in the log. The version
          // is that of the record being read.
          s.ReadVersion = staged.Version();
          s.Width = (int)staged.Int("Width");
          s.Height = (int)staged.Int("Height");
          s.Log.push_back("Size");
        }};
    return table;
  }
  // One function for both directions: a TRecordFields made from a writer stores the fields, one
  // made from a reader loads them.
  void RecordFields(TRecordFields& f) { f.Fields(*this, Fields()); }

private:
  int level_ = 3;
  TColor colour_ = 0x123456;
};

// The same record written field by field, as a hand-written record would.
std::vector<uint8_t> HandWritten(const TSample& s, uint8_t version) {
  TMemoryStream m;
  TWriter w(m);
  // The version has to be given here because the Since calls below ask this object whether a field
  // belongs to the record.
  TRecordFields f(w, version);
  // Copies in the types the field calls work with: the 16-bit Count widens to int and the bool
  // becomes 0 or 1.
  int count = s.Count, upright = s.Upright ? 1 : 0, width = s.Width, height = s.Height;
  int32_t shape = (int32_t)s.Shape, level = s.Level(), colour = s.Colour();
  std::string label = s.Label;
  Extended gain = s.Gain;
  double ratio = s.Ratio;
  std::vector<std::string> notes = s.Notes;
  f.RawInt16("Count", count);
  f.RawByte("Upright", upright);
  f.Integer("Shape", shape);
  f.String("Label", label);
  f.Float("Gain", gain);
  f.RawReal48("Ratio", ratio);
  // Mirrors the Since(40) of the table. If the two limits differed, all bytes after this field
  // would shift against the table's record for the versions in between.
  if (f.Since(40)) f.Integer("Level", level);
  f.RawColour("Colour", colour);
  if (f.Since(43)) f.Lines("Notes", notes);
  f.RawInt16("Width", width);
  f.RawInt16("Height", height);
  // The writer buffers its output, so the bytes must be flushed before the stream's contents are
  // taken.
  w.FlushBuffer();
  return m.Bytes();
}

// Writes through the table, as the counterpart of HandWritten. It flushes for the same reason, and
// its default version matches that of Read, so a plain Read(b, Written(a)) is a round trip.
std::vector<uint8_t> Written(TSample& s, uint8_t version = kNewestRecordVersion) {
  TMemoryStream m;
  TWriter w(m);
  WriteRecord(s, w, version);
  w.FlushBuffer();
  return m.Bytes();
}

// The caller must pass the version the bytes were written in; with another one, the reader would
// expect fields that are absent or miss some that are there.
void Read(TSample& s, const std::vector<uint8_t>& bytes, uint8_t version = kNewestRecordVersion) {
  TMemoryStream m(bytes);
  TReader r(m);
  ReadRecord(s, r, version);
}

}  // namespace

TEST(FieldBinding, WritesTheBytesOfTheHandWrittenRecordInEveryVersion) {
  TSample s;
  s.Count = 999;
  s.Shape = TShape::Star;
  // The escape ends at the n, which is no hex digit, so the label holds the single byte E4
  // followed by "nel". It shows that a byte beyond ASCII is written alike by both ways.
  s.Label = "p\xE4nel";
  // Version 3 lies below both limits and has neither Level nor Notes; 40 and 43 sit exactly on the
  // limits, where an off-by-one comparison would show.
  for (uint8_t v : {uint8_t(3), uint8_t(40), uint8_t(43), kNewestRecordVersion})
    EXPECT_EQ(Written(s, v), HandWritten(s, v)) << "version " << int(v);
}

TEST(FieldBinding, ReadsBackEveryFieldThenSetsInFieldOrderAndFinishes) {
  TSample a;
  a.Count = 12;
  a.Upright = false;
  a.Shape = TShape::Round;
  a.Label = "valve";
  a.Gain = -2.75L;
  // One half is a power of two and so survives the shorter 48-bit real unchanged; 0.1, for
  // instance, would come back rounded and fail an exact comparison.
  a.Ratio = 0.5;
  a.SetLevel(-4);
  a.SetColour(0x00FF00);
  a.Notes = {"x"};
  a.Width = 100;
  a.Height = 40;
  TSample b;
  Read(b, Written(a));
  EXPECT_EQ(b.Count, 12);
  EXPECT_FALSE(b.Upright);
  EXPECT_EQ(b.Shape, TShape::Round);
  EXPECT_EQ(b.Label, "valve");
  EXPECT_EQ(b.Gain, -2.75L);
  EXPECT_EQ(b.Ratio, 0.5);
  EXPECT_EQ(b.Level(), -4);
  EXPECT_EQ(b.Colour(), 0x00FF00);
  EXPECT_EQ(b.Notes, std::vector<std::string>{"x"});
  EXPECT_EQ(b.Width, 100);
  EXPECT_EQ(b.Height, 40);
  // Level precedes Colour because the table lists them so, and the finish step comes last. The
  // setter calls made on a above went to a's own log.
  EXPECT_EQ(b.Log, (std::vector<std::string>{"Level", "Colour", "Size"}));
  // Writing the copy again also covers whatever the single comparisons above might overlook.
  EXPECT_EQ(Written(b), Written(a));
}

TEST(FieldBinding, OlderVersionsLackLaterFieldsWhichKeepTheirValues) {
  TSample a;
  a.SetLevel(-1);
  std::vector<uint8_t> old = Written(a, 3);
  TSample b;
  Read(b, old, 3);
  EXPECT_EQ(b.ReadVersion, 3);  // the finish sees the version it read
  // The -1 of the other object was not stored in version 3, so the default of a fresh object
  // remains.
  EXPECT_EQ(b.Level(), 3);
  EXPECT_EQ(b.Notes, (std::vector<std::string>{"a", "b"}));
}

TEST(FieldBinding, AFailedCheckIsAReadErrorAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(TSample&)> damage;
  };
  const Case cases[] = {
      {"Check range breached", [](TSample& s) { s.Count = 2000; }},
      {"record check refuses", [](TSample& s) { s.Width = s.Height = 1000; }},
  };
  for (const auto& c : cases) {
    TSample bad;
    c.damage(bad);
    // Writing does not refuse these values: the bytes must come out damaged so that the read below
    // is what throws.
    std::vector<uint8_t> bytes = Written(bad);
    TSample target;
    // The bytes hold the default "lamp", so a reader that set fields as it went would overwrite
    // this text. Count alone could not show that in the second case, where the bytes hold 7 as
    // well.
    target.Label = "kept";
    EXPECT_THROW(Read(target, bytes), EReadError) << c.what;
    EXPECT_EQ(target.Label, "kept") << c.what;
    EXPECT_EQ(target.Count, 7) << c.what;
    EXPECT_TRUE(target.Log.empty()) << c.what;
  }
}

TEST(FieldBinding, ClampHoldsValuesInRangeWhenWritingAndReading) {
  TSample a;
  a.SetLevel(50);
  TSample b;
  Read(b, Written(a));
  // The source object still holds 50. The value is cut to the upper limit 5 somewhere on the way
  // through the record.
  EXPECT_EQ(b.Level(), 5);
}

TEST(FieldBinding, ListingNamesEveryFieldWithItsSpan) {
  TSample a;
  std::vector<uint8_t> bytes = Written(a);
  TMemoryStream m(bytes);
  TReader r(m);
  std::vector<std::string> names;
  int64_t end = 0;
  // The callback is told the span of each field as it is read. The list Notes reports through
  // tagged spans, which are kept out of the names but still move the end. The name is a
  // string_view, so emplace_back copies its text.
  TRecordFields f(r, kNewestRecordVersion, [&](const TFieldSpan& span) {
    if (span.Kind != TFieldKind::Tagged || span.Name.find("Notes") == std::string_view::npos)
      names.emplace_back(span.Name);
    end = span.End;
  });
  TSample b;
  b.RecordFields(f);
  EXPECT_EQ(names, (std::vector<std::string>{"Count", "Upright", "Shape", "Label", "Gain", "Ratio",
                                             "Level", "Colour", "Width", "Height"}));
  // The last span must end where the data ends; a smaller number would mean bytes that no field
  // accounts for.
  EXPECT_EQ(end, (int64_t)bytes.size());
}

TEST(FieldBindingRows, CancelChangesNothingAndOkSetsEveryRowInRowOrder) {
  TScriptedPropDialog dlg;
  // Makes the scripted dialog the one that Default_Dlg() returns, so code that asks for the
  // default dialog gets the script instead of a window.
  TDefaultDlgScope use(dlg);
  TSample s;
  // Builds fresh rows for every showing, since the rows take their texts from the object's current
  // values. The short circuit in the return keeps Commit from running after a cancel.
  auto show = [&] {
    TFieldRows<TSample> rows(s, TSample::Fields());
    TPropSheet& sheet = Default_Dlg().Sheet();
    rows.Add(sheet, "Level");  // row order differs from the record's
    rows.Add(sheet, "Count");
    rows.Add(sheet, "Upright");
    rows.Add(sheet, "Shape");
    rows.Add(sheet, "Label");
    rows.Add(sheet, "Gain");
    int result = Default_Dlg().ShowModal();
    return result == mrOk && rows.Commit();
  };
  // Real edits are scripted before the cancel, so a row that wrote straight into the object would
  // be caught by the checks below.
  dlg.SetText("Anzahl", "44").SetChecked("Senkrecht", false).Cancel();
  EXPECT_FALSE(show());
  EXPECT_EQ(s.Count, 7);
  EXPECT_TRUE(s.Upright);

  dlg.SetText("Anzahl", "44")
      .SetChecked("Senkrecht", false)
      .SetIndex("Form", 2)
      .SetText("Name", "pump")
      .SetText("Faktor", "3")
      .SetSpin("Stufe", -2)
      .Ok();
  EXPECT_TRUE(show());
  EXPECT_EQ(s.Count, 44);
  EXPECT_FALSE(s.Upright);
  EXPECT_EQ(s.Shape, TShape::Star);
  EXPECT_EQ(s.Label, "pump");
  EXPECT_EQ(s.Gain, 3.0L);
  EXPECT_EQ(s.Level(), -2);
  // Level is the one field among these rows with a logging setter. "Size" is missing because
  // committing rows does not run the finish step of the record.
  EXPECT_EQ(s.Log, std::vector<std::string>{"Level"});
}

TEST(FieldBindingRows, ARefusedRowSetsNothingAndNamesTheText) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // Covers text that is no number, the values just outside the table's 0..1000 on both sides, a
  // number with a trailing letter, and an empty text.
  for (const char* typed : {"abc", "1001", "-1", "12x", ""}) {
    TSample s;
    TFieldRows<TSample> rows(s, TSample::Fields());
    rows.Add(Default_Dlg().Sheet(), "Count");
    rows.Add(Default_Dlg().Sheet(), "Label");
    dlg.SetText("Anzahl", typed).SetText("Name", "changed").Ok();
    ASSERT_EQ(Default_Dlg().ShowModal(), mrOk);
    std::string refused;
    EXPECT_FALSE(rows.Commit(&refused)) << typed;
    // The text comes back exactly as typed, even when it is a readable number out of range or
    // empty, so a message can quote it.
    EXPECT_EQ(refused, typed);
    EXPECT_EQ(s.Count, 7) << typed;
    // This row's own text was valid. It stays unset because all rows are checked before the first
    // one is stored.
    EXPECT_EQ(s.Label, "lamp") << typed;
  }
}

TEST(FieldBindingRows, RowsCarryTheBindingsRangeAndUntouchedValuesStayExact) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TSample s;
  s.Count = 5000;  // beyond the Check range, as a newer writer might have stored it
  s.Gain = 0.1L;
  TFieldRows<TSample> rows(s, TSample::Fields());
  TProp& count = rows.Add(Default_Dlg().Sheet(), "Count");
  rows.Add(Default_Dlg().Sheet(), "Gain");
  ASSERT_TRUE(count.BoundRange.has_value());
  // The row was given no limits of its own; these are the ones of the Check in the table.
  EXPECT_EQ(*count.BoundRange, std::make_pair(int64_t(0), int64_t(1000)));
  dlg.Ok();
  ASSERT_EQ(Default_Dlg().ShowModal(), mrOk);
  // The stored 5000 would fail the 0..1000 check if it had been typed. Since nobody touched the
  // row, it is neither checked nor replaced, and the 0.1 is not read back from its shown text
  // either.
  EXPECT_TRUE(rows.Commit());
  EXPECT_EQ(s.Count, 5000);
  EXPECT_EQ(s.Gain, 0.1L);
}

TEST(FieldBindingRows, AFieldWithoutARowIsAProgrammingError) {
  TSample s;
  TFieldRows<TSample> rows(s, TSample::Fields());
  TPropSheet sheet;
  // Ratio exists in the table but has no row, while Missing is in no table at all. Both are
  // mistakes in the calling code and not bad input, hence a logic_error instead of a refusal.
  EXPECT_THROW(rows.Add(sheet, "Ratio"), std::logic_error);
  EXPECT_THROW(rows.Add(sheet, "Missing"), std::logic_error);
}

namespace {

// A base class with a table of its own, and a derived one whose dialog takes rows from both.
class TBasePart {
public:
  std::string Hint = "base";
  static const TFieldTable<TBasePart>& Fields() {
    using F = TFieldOf<TBasePart>;
    static const TFieldTable<TBasePart> table{
        {F::String("Hint", &TBasePart::Hint).TextRow("Hinweistext")}};
    return table;
  }
};

class TWidePart : public TBasePart {
public:
  int Lower = 0, Upper = 100;
  int Shape = 5;  // stored values 5, 1, 9; listed in that order
  int Mode = 0;
  std::string File = "a.bmp", FontName = "Arial";
  int FontSize = 10;
  uint8_t Style = 0x10 | fsBold;  // a bit beyond the four styles stays
  int Preset = 0;
  double Gain = 0.1;
  // Set by the RowSets function alone, so it tells whether a commit went through that function or
  // stored the member directly.
  bool UpperByDialog = false;
  TFormat Shown;
  std::string Terminator = "13", Prefix = "2", Suffix = "3";
  // Some rows edit two fields: Lower names Upper, FontName names FontSize and Prefix names Suffix.
  // The second field must be in the table under exactly that name but has no row of its own.
  // DialogOnly fields take part in rows but not in the record. A combo with a list of numbers maps
  // entries to stored values: entry 2 of {5, 1, 9} stores 9.
  static const TFieldTable<TWidePart>& Fields() {
    using F = TFieldOf<TWidePart>;
    static const TFieldTable<TWidePart> table{{
        F::RawInt16("Lower", &TWidePart::Lower).Check(-32768, 32767).RangeRow("Bereich", "Upper"),
        F::RawInt16("Upper", &TWidePart::Upper)
            .Check(-32768, 32767)
            .RowSets<int>([](TWidePart& w, int v) {
              w.Upper = v;
              w.UpperByDialog = true;
            }),
        F::RawByte("Shape", &TWidePart::Shape)
            .ComboRow("Form", {"Rund", "Eckig", "Stern"}, {5, 1, 9}, 80),
        F::RawByte("Mode", &TWidePart::Mode)
            .Clamp(0, 1)
            .ComboRow("Modus",
                      [] {
                        // The list comes from a function instead of fixed texts, so the
                        // translation happens when the row is made and not once when the static
                        // table is built.
                        return std::vector<std::string>{Translate("Linear") + " 1",
                                                        Translate("Linear") + " 2"};
                      })
            .Pictures(TPropImageList{"Modes", 20, 20}),
        F::ShortString("File", 20, &TWidePart::File)
            .FileRow("Datei", 20, 200, "Bitmap|*.bmp", "BMP"),
        F::ShortString("FontName", 31, &TWidePart::FontName).FontRow("Schriftart", "FontSize"),
        F::RawInt16("FontSize", &TWidePart::FontSize),
        F::RawByte("Style", &TWidePart::Style).FontStyleRow("Stil"),
        F::Integer("Preset", &TWidePart::Preset)
            .Clamp(-32768, 32767)
            .IntRow("Vorgabe")
            .RowCheck(-100, 100),
        // Shown with two decimals; read strictly.
        F::DialogOnly("Shown", &TWidePart::Shown).FormatRow("Format"),
        // Byte sequences in their notation, edited by the sync and frame dialogs.
        F::DialogOnly("Terminator", &TWidePart::Terminator).SyncRow("Trennzeichen"),
        F::DialogOnly("Prefix", &TWidePart::Prefix).FrameRow("Rahmen", "Suffix"),
        F::DialogOnly("Suffix", &TWidePart::Suffix),
        F::String("BaseHint", &TWidePart::Hint),  // a base class's member: read and set
        F::RawDouble("Gain", &TWidePart::Gain)
            .IntRow("Faktor")
            .Verbatim()
            .Check(0, 10)
            .Shown(
                [](const TFieldValue& v) {
                  char buf[32];
                  // Two decimals lose digits: 1.0 / 3 is shown as 0.33. An untouched row must
                  // therefore keep the stored number instead of reading this text back.
                  std::snprintf(buf, sizeof buf, "%.2f", (double)FieldFloat(v));
                  return std::string(buf);
                },
                [](const std::string& text, TFieldValue& out) {
                  char* end = nullptr;
                  double d = std::strtod(text.c_str(), &end);
                  // strtod stops at the first character it cannot use, so "2,5" leaves end at the
                  // comma and is refused. The empty text needs its own test, because there end
                  // already points at the terminating zero.
                  if (text.empty() || *end) return false;
                  // The range is not tested here: "11" reads well and is refused afterwards by the
                  // Check(0, 10) of the field.
                  out = d;
                  return true;
                }),
    }};
    return table;
  }
};

// Shows the dialog for one object, with the script supplying the user's input. The result is true
// after OK and a successful commit. The optional check sees the staged values of all rows together
// and can refuse or change them before anything is set.
bool ShowWide(TWidePart& w, const std::function<void(TScriptedPropDialog&)>& script,
              std::string* refused = nullptr, const TFieldRows<TWidePart>::TCheck& check = {}) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TFieldRows<TWidePart> rows(w, TWidePart::Fields());
  TPropSheet& sheet = Default_Dlg().Sheet();
  // Upper, FontSize and Suffix are left out because the rows of Lower, FontName and Prefix edit
  // them too.
  for (const char* name : {"Lower", "Shape", "Mode", "File", "FontName", "Style", "Preset", "Gain",
                           "Shown", "Terminator", "Prefix"})
    rows.Add(sheet, name);
  // This row comes from the base class's table but is bound to the same object, so it is committed
  // together with the others.
  rows.Add(sheet, TBasePart::Fields(), "Hint");
  script(dlg);
  return Default_Dlg().ShowModal() == mrOk && rows.Commit(refused, check);
}

}  // namespace

TEST(FieldBindingRows, RowsOfTwoFieldsMappedCombosFilesFontsFormatsAndBaseTables) {
  TWidePart w;
  TFormat fixed;
  fixed.Options = TFormatOptions{TFormatOption::Fixed};
  fixed.Decimals = 4;
  EXPECT_TRUE(ShowWide(w, [&](TScriptedPropDialog& d) {
    // Do runs a step at its place in the script. This first one sees the rows as they opened,
    // before any edit; the later one looks at the object after the edits and before OK.
    d.Do([](TScriptedPropDialog& d) {
       // The mapped combo shows the entry of the stored value; the made items are shown as made.
       EXPECT_EQ(d.Row<TComboProp>("Form").ItemIndex(), 0);
       EXPECT_EQ(d.Row<TComboProp>("Modus").Items()[1], Translate("Linear") + " 2");
       EXPECT_EQ(d.Row<TImageComboProp>("Modus").Images().Name, "Modes");
       // The row's own RowCheck decides the limits here and not the much wider Clamp, which
       // applies to the record.
       EXPECT_EQ(*d.Row("Vorgabe").BoundRange, std::make_pair(int64_t(-100), int64_t(100)));
       EXPECT_EQ(d.Row<TEditProp>("Faktor").Text(), "0.10");
     })
        .SetRange("Bereich", "-5", "50")
        .SetIndex("Form", 2)
        .SetIndex("Modus", 1)
        .SetText("Datei", "b.bmp")
        .SetFont("Schriftart", "Courier New", 12)
        .SetFontStyle("Stil", fsItalic)
        .SetText("Vorgabe", "-100")
        .SetText("Hinweistext", "derived")
        .SetText("Faktor", "2.5")
        .EditFormat("Format", fixed)
        .EditSync("Trennzeichen", "13,10")
        .EditFrame("Rahmen", "1", "4")
        .Do([&](TScriptedPropDialog&) {  // staged until OK
          // The format, sync and frame dialogs have already been confirmed at this point, yet the
          // object must still hold its old values until the main dialog is left with OK.
          EXPECT_EQ(w.Shown, TFormat{});
          EXPECT_EQ(w.Terminator, "13");
          EXPECT_EQ(w.Prefix + w.Suffix, "23");
        })
        .Ok();
  }));
  EXPECT_EQ(w.Shown.Options, fixed.Options);
  EXPECT_EQ(w.Shown.Decimals, 4);
  EXPECT_EQ(w.Gain, 2.5);
  EXPECT_EQ(w.Lower, -5);
  EXPECT_EQ(w.Upper, 50);
  EXPECT_TRUE(w.UpperByDialog);  // the dialog's own setter
  // The inherited member is bound through a pointer whose type belongs to the base class; the
  // entry must still have a setter, or the field could be read but not stored.
  EXPECT_TRUE(TWidePart::Fields().Find("BaseHint")->Set);
  EXPECT_EQ(w.Shape, 9);
  EXPECT_EQ(w.Mode, 1);
  EXPECT_EQ(w.File, "b.bmp");
  EXPECT_EQ(w.FontName, "Courier New");
  EXPECT_EQ(w.FontSize, 12);
  // The row replaces the style bits, bold by italic, and leaves the bit 0x10 it does not know as
  // it was.
  EXPECT_EQ(w.Style, 0x10 | fsItalic);
  EXPECT_EQ(w.Preset, -100);
  EXPECT_EQ(w.Hint, "derived");
  EXPECT_EQ(w.Terminator, "13,10");
  EXPECT_EQ(w.Prefix, "1");
  EXPECT_EQ(w.Suffix, "4");
}

TEST(FieldBindingRows, TheDialogsOwnRangeAndTheCheckAcrossRowsRefuseBeforeAnythingIsSet) {
  struct Case {
    const char* what;
    const char* lower;
    const char* upper;
    const char* preset;
    const char* refused;
  };
  const Case cases[] = {
      {"upper is no number", "0", "x", "0", "x"},
      {"lower beyond the record's check", "40000", "10", "0", "40000"},
      {"preset beyond the dialog's range", "0", "10", "101", "101"},
      {"empty range refused by the check", "7", "7", "0", "7"},
  };
  // A rule across two rows, which neither row can check alone. The function supplies the refused
  // text itself: for 7 and 7 it reports "7".
  auto emptyRange = [](TStagedFields& v, std::string& refused) {
    if (v.Int("Lower") == v.Int("Upper")) {
      refused = std::to_string(v.Int("Upper"));
      return false;
    }
    return true;
  };
  for (const Case& c : cases) {
    TWidePart w;
    std::string refused;
    EXPECT_FALSE(ShowWide(
        w,
        [&](TScriptedPropDialog& d) {
          d.SetRange("Bereich", c.lower, c.upper)
              .SetText("Vorgabe", c.preset)
              .SetText("Hinweistext", "x")
              .Ok();
        },
        &refused, emptyRange))
        << c.what;
    // The text identifies the offending part: of a row with two numbers, the refused one is named,
    // such as "x" for the upper end.
    EXPECT_EQ(refused, c.refused) << c.what;
    EXPECT_EQ(w.Lower, 0) << c.what;
    EXPECT_EQ(w.Upper, 100) << c.what;
    // The hint was given a valid new text in every case, so it would show a commit that stored
    // some rows before refusing another.
    EXPECT_EQ(w.Hint, "base") << c.what;
  }
  // A number shown the row's own way: refused when it does not read or lies outside; untouched,
  // it keeps its exact value.
  for (const char* typed : {"2,5", "11", ""}) {
    TWidePart g;
    std::string refused;
    EXPECT_FALSE(ShowWide(
        g, [&](TScriptedPropDialog& d) { d.SetText("Faktor", typed).Ok(); }, &refused))
        << typed;
    EXPECT_EQ(refused, typed);
    EXPECT_EQ(g.Gain, 0.1);
  }
  TWidePart exact;
  exact.Gain = 1.0 / 3;
  EXPECT_TRUE(ShowWide(exact, [](TScriptedPropDialog& d) { d.Ok(); }));
  // Exact equality is meant: reading the shown 0.33 back would fail.
  EXPECT_EQ(exact.Gain, 1.0 / 3);
  // The check may adjust what it reads: the preset held inside the range.
  TWidePart w;
  EXPECT_TRUE(ShowWide(
      w,
      [](TScriptedPropDialog& d) {
        d.SetRange("Bereich", "0", "10").SetText("Vorgabe", "50").Ok();
      },
      nullptr,
      [](TStagedFields& v, std::string&) {
        // The typed 50 passes the row's own -100..100 and is then cut to 10. Set changes the
        // staged value, which the commit stores afterwards. std::clamp requires that the lower end
        // is not above the upper one, as with 0 and 10 here.
        v.Set("Preset", std::clamp<int64_t>(v.Int("Preset"), v.Int("Lower"), v.Int("Upper")));
        return true;
      }));
  EXPECT_EQ(w.Preset, 10);
  // A stored value the mapped combo does not list selects nothing and is kept.
  TWidePart odd;
  odd.Shape = 3;
  EXPECT_TRUE(ShowWide(odd, [](TScriptedPropDialog& d) { d.Ok(); }));
  // The value 3 is not among 5, 1 and 9, so there is no entry to select, and an untouched row must
  // not turn that into a stored value.
  EXPECT_EQ(odd.Shape, 3);
}

TEST(FieldBinding, AFormatFieldIsStoredInTheFormatsOwnBytes) {
  struct TShows {
    TFormat Format;
    static const TFieldTable<TShows>& Fields() {
      static const TFieldTable<TShows> table{
          {TFieldOf<TShows>::RawFormat("Format", &TShows::Format)}};
      return table;
    }
    void RecordFields(TRecordFields& f) { f.Fields(*this, Fields()); }
  };
  TShows a;
  a.Format.Options = TFormatOptions{TFormatOption::Hexadecimal};
  a.Format.Digits = 6;
  a.Format.Prefix = "0x";
  TMemoryStream m;
  {
    TWriter w(m);
    WriteRecord(a, w);
    // Flushed inside the block, so the stream is complete before its bytes are compared below.
    w.FlushBuffer();
  }
  TMemoryStream hand;
  {
    TWriter w(hand);
    a.Format.SaveToStream(w);
    w.FlushBuffer();
  }
  // The table adds nothing around the format, so a record that saves its format by hand can move
  // to a table without changing its bytes.
  EXPECT_EQ(m.Bytes(), hand.Bytes());
  TShows b;
  TMemoryStream in(m.Bytes());
  TReader r(in);
  ReadRecord(b, r, kNewestRecordVersion);
  EXPECT_EQ(b.Format, a.Format);
}

namespace {
// A device-like class: a word shown in hex, a range of two numbers, a list chosen at run time.
struct TRanged {
  Extended Low = -1e12L, High = 1e12L, Init = 0.1L;
  uint16_t Address = 0x378;
  int Period = 2;
  std::vector<std::string> Log;
  // The log entry shows when the setter runs, even if the value it is given equals the present
  // one.
  void SetAddress(uint16_t a) {
    Address = a;
    Log.push_back("Address");
  }
  // Passed to the combo row as a function, so the list is asked for when the row is made. Period
  // holds the entry number: the default 2 selects "Max".
  static std::vector<std::string> Periods() { return {"1 ms", "10 ms", "Max"}; }
  // Suffix becomes part of the caption, so the row is found as "Grenze [min/max]" and not as
  // "Grenze". The Address goes through its setter, the others straight into their members.
  static const TFieldTable<TRanged>& Fields() {
    using F = TFieldOf<TRanged>;
    static const TFieldTable<TRanged> table{
        F::Float("Low", &TRanged::Low).RangeRow("Grenze", "High").Suffix(" [min/max]"),
        F::Float("High", &TRanged::High),
        F::Float("Init", &TRanged::Init).DecimalRow("Init").Verbatim(),
        F::Integer("Address", &TRanged::Address, &TRanged::SetAddress)
            .HexRow("Adresse")
            .Suffix(" [LPT]"),
        F::RawInt16("Period", &TRanged::Period).ComboRow("Abtastrate", &TRanged::Periods),
    };
    return table;
  }
};

// Rows of any class held as the base and committed later, as a device holds its dialog's rows.
bool ShowRanged(TRanged& r, TScriptedPropDialog& dlg, TRefusedRow* refused = nullptr) {
  // The typed rows are built in an inner block and then held through the base pointer alone, so
  // commit and refusal must work without knowing the class of the object.
  std::unique_ptr<TFieldRowsBase> rows;
  {
    auto typed = std::make_unique<TFieldRows<TRanged>>(r, TRanged::Fields());
    typed->AddAll(dlg.Sheet());
    rows = std::move(typed);
  }
  if (dlg.ShowModal() != mrOk) return false;
  bool ok = rows->Commit();
  // Copied out before the rows are destroyed at the end of the function. After a cancel the
  // caller's value is left untouched.
  if (refused) *refused = rows->Refused();
  return ok;
}
}  // namespace

TEST(FieldBindingRows, RangeDecimalHexAndRunTimeComboRows) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TRanged r;
  dlg.Ok();
  ASSERT_TRUE(ShowRanged(r, dlg));
  // What the rows showed, and untouched values stay exact.
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Row("Grenze [min/max]").Text, ValueToText(-1e12L));
  EXPECT_EQ(shown.Row("Grenze [min/max]").Text2, ValueToText(1e12L));
  // The word 0x378 is shown without a prefix and filled up to four digits.
  EXPECT_EQ(shown.Row("Adresse [LPT]").Text, "0378");
  EXPECT_EQ(shown.Row("Abtastrate").Items, TRanged::Periods());
  EXPECT_EQ(r.Init, 0.1L);
  // Nothing was edited, yet the setter ran once: a committed row calls its setter by default. A
  // field whose setter must not run for an untouched row needs WhenChanged, as Hz has further
  // down.
  EXPECT_EQ(r.Log, std::vector<std::string>{"Address"});

  dlg.SetRange("Grenze [min/max]", "-5", "7,5")
      .SetText("Init", "2E3")
      .SetText("Adresse [LPT]", "278")
      .SetIndex("Abtastrate", 0)
      .Ok();
  ASSERT_TRUE(ShowRanged(r, dlg));
  EXPECT_EQ(r.Low, -5.0L);
  // Compared with the program's own conversion of the same text, so the row must read a comma just
  // as other number input does.
  EXPECT_EQ(r.High, TextToValue("7,5"));
  EXPECT_EQ(r.Init, 2000.0L);
  // The text "278" is read as hexadecimal although it carries no prefix; as a decimal number it
  // would give another address.
  EXPECT_EQ(r.Address, 0x278);
  EXPECT_EQ(r.Period, 0);
}

TEST(FieldBindingRows, ANumberTextThatIsNoNumberRefusesTheWholeDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  struct Case {
    const char* caption;
    std::function<void(TScriptedPropDialog&)> type;
    const char* text;
  };
  const Case cases[] = {
      {"Grenze [min/max]", [](TScriptedPropDialog& d) { d.SetRange("Grenze [min/max]", "0", "x"); },
       "x"},
      {"Grenze [min/max]", [](TScriptedPropDialog& d) { d.SetRange("Grenze [min/max]", "", "1"); },
       ""},
      {"Init", [](TScriptedPropDialog& d) { d.SetText("Init", "1..2"); }, "1..2"},
  };
  for (const auto& c : cases) {
    TRanged r;
    c.type(dlg);
    // A valid address accompanies each bad number, so that an unchanged 0x378 and an empty log
    // prove that the good row was held back as well.
    dlg.SetText("Adresse [LPT]", "3BC").Ok();
    TRefusedRow refused;
    EXPECT_FALSE(ShowRanged(r, dlg, &refused)) << c.text;
    EXPECT_EQ(refused.Caption, c.caption);
    // For the range row this is the text of the number that failed, the second one in the first
    // case and the empty first one in the second.
    EXPECT_EQ(refused.Text, c.text);
    EXPECT_EQ(r.Address, 0x378) << c.text;
    EXPECT_EQ(r.High, 1e12L) << c.text;
    EXPECT_TRUE(r.Log.empty()) << c.text;
  }
}

namespace {
// A base with a member, a derived class with a mode that decides whether a field exists, and a
// part with a derived value; one group of rows spans all three.
struct TModalBase {
  bool Enabled = false;
};
struct TModal : TModalBase {
  // Decides whether the field Init exists for this object. The condition in the table is asked per
  // object, so two objects of this class can have records of different length.
  bool Integral = true;
  Extended Init = 0.5L;
  std::vector<std::string> Log;
  static const TFieldTable<TModal>& Fields() {
    using F = TFieldOf<TModal>;
    static const TFieldTable<TModal> table{
        F::Boolean("Enabled", &TModal::Enabled).CheckRow("Aktivieren"),  // a base's member
        F::Float("Init", &TModal::Init)
            .If([](const TModal& m) { return m.Integral; })
            .DecimalRow("Init")
            .Verbatim(),
    };
    return table;
  }
};
struct TOmega {
  Extended Omega = 1.0L;  // the corner frequency times 2 pi, which an untouched row must keep
  Extended Hz() const { return Omega / 6.2831853L; }
  // Uses the same factor as Hz, yet dividing and multiplying again may change the last digits. The
  // table therefore marks the field WhenChanged, so that confirming an untouched row does not call
  // this.
  void SetHz(Extended hz) { Omega = hz * 6.2831853L; }
  static const TFieldTable<TOmega>& Fields() {
    using F = TFieldOf<TOmega>;
    static const TFieldTable<TOmega> table{
        F::DialogOnly("Hz", &TOmega::Hz, &TOmega::SetHz).DecimalRow("fo").Verbatim().WhenChanged(),
    };
    return table;
  }
};

std::vector<uint8_t> WrittenModal(TModal& m) {
  TMemoryStream s;
  TWriter w(s);
  TRecordFields f(w);
  // Hands the table over directly, as this class has no RecordFields function of its own.
  f.Fields(m, TModal::Fields());
  w.FlushBuffer();
  return s.Bytes();
}
}  // namespace

TEST(FieldBinding, AFieldOfAnAbsentModeIsNeitherStoredNorShown) {
  TModal with, without;
  without.Integral = false;
  EXPECT_GT(WrittenModal(with).size(), WrittenModal(without).size());
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TFieldRows<TModal> rows(without, TModal::Fields());
  // AddAll passes over the absent field without an error, in contrast to Add, which throws for a
  // name it cannot show.
  rows.AddAll(dlg.Sheet());
  dlg.Ok();
  dlg.ShowModal();
  EXPECT_FALSE(dlg.LastShown().Has("Init"));
  EXPECT_TRUE(dlg.LastShown().Has("Aktivieren"));
}

TEST(FieldBindingRows, AGroupChecksTheRowsOfEveryObjectBeforeSettingAny) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto show = [&](TModal& m, TOmega& o, TRefusedRow* refused) {
    // The rows of the two objects are interleaved on purpose, with an m row before and after the
    // Hz row. Commit has to check the whole group first, whichever object a row belongs to.
    TRowGroup group;
    group.Add(dlg.Sheet(), m, TModal::Fields(), "Enabled");
    group.Add(dlg.Sheet(), o, TOmega::Fields(), "Hz");
    group.Add(dlg.Sheet(), m, TModal::Fields(), "Init");
    return dlg.ShowModal() == mrOk && group.Commit(refused);
  };
  TModal m;
  TOmega o;
  o.Omega = 0.1L;
  // Untouched: the derived value's setter does not run, so omega stays exact.
  dlg.SetChecked("Aktivieren", true).Ok();
  EXPECT_TRUE(show(m, o, nullptr));
  EXPECT_TRUE(m.Enabled);
  EXPECT_EQ(o.Omega, 0.1L);

  // A refusal in the last row leaves the earlier rows of both objects alone.
  TRefusedRow refused;
  // The first two edits are valid and the last is not, so rows stored one by one would already
  // have changed both objects.
  dlg.SetChecked("Aktivieren", false).SetText("fo", "2").SetText("Init", "x").Ok();
  EXPECT_FALSE(show(m, o, &refused));
  EXPECT_EQ(refused.Caption, "Init");
  EXPECT_EQ(refused.Text, "x");
  // Still true from the commit before; the false just entered was dropped with the rest.
  EXPECT_TRUE(m.Enabled);
  EXPECT_EQ(o.Omega, 0.1L);

  dlg.SetText("fo", "2").Ok();
  EXPECT_TRUE(show(m, o, nullptr));
  EXPECT_EQ(o.Omega, 2 * 6.2831853L);
}

TEST(FieldBindingRows, ACaptionComposedWhenTheDialogOpens) {
  struct TCard {
    int Address = 1;
  };
  using F = TFieldOf<TCard>;
  std::string part = "Karte";
  // A local table and not a static one, because the caption function refers to the local string,
  // which must live until the rows have been added.
  TFieldTable<TCard> table{
      F::DialogOnly("Address", &TCard::Address).SpinRow("", 1, 255, 90).CaptionFrom([&part] {
        return "Adresse (" + part + ")";
      })};
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TCard card;
  part = "Card";  // the caption is made when the row is added, not when the table is
  TFieldRows<TCard> rows(card, table);
  rows.AddAll(dlg.Sheet());
  dlg.SetSpin("Adresse (Card)", 7).Ok();
  ASSERT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_TRUE(rows.Commit());
  EXPECT_EQ(card.Address, 7);
}

namespace {
// Rows made when the dialog opens (a filter of translated parts, suggestions of the moment), a
// time of day, a hotkey, and a number that older file versions count from another start.
struct TStarter {
  std::string File = "run.sh", Verb = "OPEN";
  double Alarm = 0.25;  // 6:00
  THotkey Key;
  int Index = 6;
  // The filter and the suggestions come from functions and so follow the language of the moment.
  // The hotkey goes through a single number, packed and unpacked by the two helpers. StoredAs
  // takes the conversion for writing first and the one for reading second: an Index of 9 is stored
  // as 3 in version 2 and comes back as 3 + 6. File has to stay the first entry and Index the
  // last, since tests below rely on those places.
  static const TFieldTable<TStarter>& Fields() {
    using F = TFieldOf<TStarter>;
    static const TFieldTable<TStarter> table{
        F::String("File", &TStarter::File)
            .FileRow(
                "Datei", 0, 300, [] { return Translate("Datei") + " (*.*)|*.*"; }, ""),
        F::String("Verb", &TStarter::Verb)
            .EditComboRow(
                "Aktion",
                [] {
                  return std::vector<std::string>{"OPEN", "PRINT"};
                },
                80),
        F::RawDouble("Alarm", &TStarter::Alarm).DayTimeRow("Zeit"),
        F::DialogOnly(
            "Key", [](const TStarter& s) { return HotkeyFieldValue(s.Key); },
            [](TStarter& s, int64_t v) { SetHotkeyFromField(s.Key, v); })
            .HotkeyRow("Hotkey"),
        // Before version 3 the stored number counts from 6.
        F::RawInt16("Index", &TStarter::Index)
            .StoredAs([](int64_t v, uint8_t version) { return version < 3 ? v - 6 : v; },
                      [](int64_t v, uint8_t version) { return version < 3 ? v + 6 : v; }),
    };
    return table;
  }
};

// Index is written last, so its 16 bits are the final two bytes of the result.
std::vector<uint8_t> WrittenStarter(TStarter& s, uint8_t version) {
  TMemoryStream m;
  TWriter w(m);
  TRecordFields f(w, version);
  f.Fields(s, TStarter::Fields());
  w.FlushBuffer();
  return m.Bytes();
}
}  // namespace

TEST(FieldBindingRows, FilterSuggestionsTimeAndHotkeyRowsTakeWhatTheUserChose) {
  // The key names are made once, in the language the program starts in: German, as the other
  // tests of this program expect, whichever test makes them first.
  HotkeyKeyNames();
  LanguageScope english(1);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // Looked up after the language is switched: the script finds rows by caption, and these captions
  // appear translated.
  const std::string action = Translate("Aktion"), time = Translate("Zeit"),
                    hotkey = Translate("Hotkey");
  TStarter s;
  s.Key.Key = 'B';
  s.Key.Shift = ssAlt;
  s.Key.Action = 3;
  auto show = [&](std::string* filter) {
    TFieldRows<TStarter> rows(s, TStarter::Fields());
    rows.AddAll(dlg.Sheet());
    // The cast is valid because File is the first entry of the table and has a file row, which
    // makes it row 0 of the sheet.
    if (filter) *filter = static_cast<const TFileProp&>(dlg.Sheet().Row(0)).Filter();
    return dlg.ShowModal() == mrOk && rows.Commit();
  };
  dlg.SetText(action, "EXPLORE").SetDayTime(time, 7, 30, 0).Cancel();
  std::string filter;
  EXPECT_FALSE(show(&filter));
  EXPECT_EQ(filter, "File (*.*)|*.*") << "made in the language of the moment";
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Row(action).Items, (std::vector<std::string>{"OPEN", "PRINT"}));
  // The quarter of a day is handed to the row as whole seconds, 21600.
  EXPECT_EQ(shown.Row(time).Number, 6 * 3600);
  EXPECT_EQ(shown.Row(hotkey).Index, HotkeyKeyToIndex('B'));
  EXPECT_EQ(s.Verb, "OPEN");
  EXPECT_EQ(s.Key.Action, 3);

  dlg.SetText(action, "EXPLORE")
      .SetDayTime(time, 7, 30, 0)
      .SetHotkey(hotkey, HotkeyKeyToIndex('A'), true, false, true, -1)
      .Ok();
  EXPECT_TRUE(show(nullptr));
  EXPECT_EQ(s.Verb, "EXPLORE") << "a text the list does not offer";
  // 7:30 is 7.5 of 24 hours, stored as a fraction of the day like the 0.25 for 6:00.
  EXPECT_DOUBLE_EQ(s.Alarm, 7.5 / 24);
  EXPECT_EQ(s.Key.Key, 'A');
  EXPECT_EQ(s.Key.Shift, ssCtrl | ssShift);
  EXPECT_EQ(s.Key.Action, -1) << "a row without actions clears the action";
}

TEST(FieldBinding, ANumberOlderVersionsStoreOtherwiseIsShiftedBothWays) {
  TStarter s;
  s.Index = 9;
  for (uint8_t version : {uint8_t(2), kNewestRecordVersion}) {
    std::vector<uint8_t> bytes = WrittenStarter(s, version);
    ASSERT_GE(bytes.size(), 2u);
    // Puts the last two bytes together with the low byte first; the cast to 16 bits restores the
    // sign of a negative number.
    const int stored = (int16_t)(bytes[bytes.size() - 2] | bytes.back() << 8);
    EXPECT_EQ(stored, version < 3 ? 3 : 9) << int(version);
    TStarter back;
    TMemoryStream m(bytes);
    TReader r(m);
    // Reading needs the same version as writing: the 3 stored by version 2 would otherwise stay 3
    // instead of becoming 9 again.
    TRecordFields f(r, version);
    f.Fields(back, TStarter::Fields());
    EXPECT_EQ(back.Index, 9) << int(version);
  }
}
