/*
 * Maps an analog value through a table of points and supplies the block and the editing logic
 * around it. The table keeps its points ascending by input, and both RowFor and CorrectionLookup
 * rely on that order. The dialog model edits a copy: a changed input text picks the current row
 * through RowFor, the buttons act on the table, and Refill picks the row again afterwards.
 * EditProperties hands the block's table to the dialog and takes the copy back on OK. One
 * RecordFields routine serves reading and writing, so both follow the same field order.
 */
#include "blocks/analog/BT_Korrekturtabelle.h"

#include <utility>

#include "core/Schaltung.h"
#include "services/DecimalText.h"
#include "services/Formats.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "services/Desktop.h"

using namespace analog;

// ---- the table ----

void TKorrekturwerte::Sort() {
  // Each element is exchanged with every later one whose input is smaller.
  const size_t n = points_.size();
  // After pass i, position i holds the smallest input left: 3, 1, 2 becomes 1, 3, 2 and then 1, 2,
  // 3. Points with equal inputs may change their order among themselves, because an exchange can
  // carry one past another.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (points_[j].Input < points_[i].Input) std::swap(points_[i], points_[j]);
}

void TKorrekturwerte::Add(Extended input, Extended output) {
  points_.push_back(TKorrekturwert{input, output});
  Sort();
}

void TKorrekturwerte::ChangeAt(int index, Extended input, Extended output) {
  if (index < 0 || index >= Count()) return;
  points_[(size_t)index] = TKorrekturwert{input, output};
}

void TKorrekturwerte::DeleteAt(int index) {
  if (index < 0 || index >= Count()) return;
  points_.erase(points_.begin() + index);
}

void TKorrekturwerte::Reset() {
  points_.clear();
  // Both points lie on output = input, so a fresh table passes values through unchanged, also
  // beyond its two points.
  points_.push_back(TKorrekturwert{0, 0});
  points_.push_back(TKorrekturwert{1, 1});
}

// With inputs 0, 1 and 2, x = 1.5 gives index 2, and so does x = 5. An empty table gives -1, which
// the dialog turns into row 0, a row without a point.
int TKorrekturwerte::RowFor(Extended x) const {
  for (int i = 0; i < Count(); ++i)
    if (!(points_[(size_t)i].Input < x)) return i;
  return Count() - 1;
}

Extended TKorrekturwerte::CorrectionLookup(Extended x) const {
  const int n = Count();
  // No point gives 0 and a single point gives a constant. The code below needs at least two,
  // because it forms segments from indexes 0 and 1 and from n - 2 and n - 1.
  if (n == 0) return 0;
  if (n == 1) return points_[0].Output;
  auto segment = [&](int i, int j) {
    const TKorrekturwert& a = points_[(size_t)i];
    const TKorrekturwert& b = points_[(size_t)j];
    // Two equal inputs (only a damaged file holds them) have no line between them.
    if (b.Input == a.Input) return a.Output;
    // The line is anchored at b and also holds outside the segment: from (10, 20) to (20, 30) the
    // slope is 1, so x = 15 gives 25 and x = 25 gives 35.
    const Extended m = (b.Output - a.Output) / (b.Input - a.Input);
    return m * x + (b.Output - m * b.Input);
  };
  if (x > points_[(size_t)(n - 1)].Input) return segment(n - 2, n - 1);
  if (x < points_[0].Input) return segment(0, 1);
  int lo = 0, hi = n - 1;
  // Halves the range until lo and hi are neighbours around x. With inputs 0, 10, 20 and x = 15,
  // mid = 1 moves lo to 1, and the segment from 1 to 2 is used.
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (x <= points_[(size_t)mid].Input) hi = mid;
    else lo = mid;
  }
  // A hit on a point returns its stored output, free of the rounding the line formula could add.
  if (x == points_[(size_t)hi].Input) return points_[(size_t)hi].Output;
  if (x == points_[(size_t)lo].Input) return points_[(size_t)lo].Output;
  return segment(lo, hi);
}

void TKorrekturwerte::RecordFields(TRecordFields& f) {
  int32_t count = Count();
  f.Integer("Count", count);
  // Points are read into a separate list first, so a read error halfway leaves the present table
  // untouched.
  std::vector<TKorrekturwert> read;
  if (f.Reading()) {
    // Every point takes two tagged floats of 11 bytes.
    if (count < 0 || (int64_t)count * 22 > f.Reader().BytesLeft())
      throw EReadError("Correction table: " + std::to_string(count) + " points do not fit");
    // Runs after the size test, so a damaged count cannot request a huge allocation.
    read.resize((size_t)count);
  }
  std::vector<TKorrekturwert>& points = f.Reading() ? read : points_;
  for (int32_t i = 0; i < count; ++i)
    f.Group(f.Listing() ? "Point " + std::to_string(i + 1) : std::string(), [&] {
      f.Float("Input", points[(size_t)i].Input);
      f.Float("Output", points[(size_t)i].Output);
    });
  if (f.Reading()) {
    // Added one by one, sorted after each.
    points_.clear();
    for (const TKorrekturwert& p : read) Add(p.Input, p.Output);
  }
}

void TKorrekturwerte::SaveToStream(TWriter& writer) {
  TRecordFields f(writer);
  RecordFields(f);
}

void TKorrekturwerte::LoadFromStream(TReader& reader) {
  TRecordFields f(reader, kNewestRecordVersion);
  RecordFields(f);
}

// ---- the dialog model ----

namespace {
std::string PointText(Extended v) { return LocalizeDecimalSeparator(GeneralText(v, 15, 1)); }
}  // namespace

TKorrekturtabelleDlg::TKorrekturtabelleDlg() : Caption(Texts().Form) {}

TKorrekturtabelleDlg::TTexts TKorrekturtabelleDlg::Texts() {
  TTexts t;
  t.Form = ByLanguage("Korrekturtabelle", "Table of correction", "Table de correction");
  t.Cancel = ByLanguage("&Abbrechen", "&Cancel", "&Annuler");
  t.Group = ByLanguage("Korrekturwert", "Correction value", "Valeur de correction");
  // The literal is split because a hex escape takes in the hex digits that follow it, and "e" is
  // one. The same holds for the splits in the note below.
  t.Input = ByLanguage("Eingang", "Input",
                       "Entr\xE9"
                       "e");
  t.Output = ByLanguage("Ausgang", "Output", "Sortie");
  t.Note = ByLanguage(
      "Ausgangswerte zwischen, unter und \xFC"
      "ber den Eingangswerte werden linear interpoliert. "
      "Dazu sind mindestens zwei Wertepaare erforderlich.",
      "Output values between, below and above the input values are linear interpolated. "
      "Therefore at least two points are required.",
      "Les valeurs de sortie en dessous et au dessus des valeurs saisies seront lin\xE9"
      "airement "
      "interpol\xE9"
      "es. Aussi deux points sont au minimum requis.");
  t.Change = ByLanguage("<<< \xC4&ndern", "<<< Cha&nge", "<<< Cha&nger");
  t.Add = ByLanguage("<<< &Hinzuf\xFCgen", "<<< &Add", "<<< &Ajouter");
  t.Delete = ByLanguage("&L\xF6schen", "&Delete", "&Effacer");
  t.Clear = ByLanguage("All&es l\xF6schen", "C&lear", "En&lever");
  t.Runtime = Translate("Zur Laufzeit einstellbar");
  return t;
}

std::vector<std::pair<std::string, std::string>> TKorrekturtabelleDlg::GridRows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const TKorrekturwert& p : Table.Points())
    rows.emplace_back(PointText(p.Input), PointText(p.Output));
  return rows;
}

void TKorrekturtabelleDlg::Refill() {
  currentRow_ = Table.RowFor(TextToValue(inputText_)) + 1;
  Changed();
}

void TKorrekturtabelleDlg::ClickRow(int row) {
  if (row < 1 || row > Table.Count()) return;
  currentRow_ = row;
  inputText_ = PointText(Table[row - 1].Input);
  outputText_ = PointText(Table[row - 1].Output);
  Changed();
}

void TKorrekturtabelleDlg::SetInputText(const std::string& text) {
  inputText_ = text;
  // With inputs 0 and 1, typing 0.5 makes row 2 current: RowFor gives index 1, and grid rows count
  // from 1.
  currentRow_ = Table.RowFor(TextToValue(text)) + 1;
  Changed();
}

void TKorrekturtabelleDlg::SetOutputText(const std::string& text) {
  outputText_ = text;
  Changed();
}

bool TKorrekturtabelleDlg::AddEnabled() const {
  if (currentRow_ < 1 || currentRow_ > Table.Count()) return true;
  // If the typed input exists already, RowFor has made its row current, so this one comparison is
  // enough to refuse a second point with the same input.
  return TextToValue(inputText_) != Table[currentRow_ - 1].Input;
}

bool TKorrekturtabelleDlg::ChangeEnabled() const {
  if (currentRow_ < 1 || currentRow_ > Table.Count()) return false;
  const TKorrekturwert& p = Table[currentRow_ - 1];
  return !(TextToValue(inputText_) == p.Input && TextToValue(outputText_) == p.Output);
}

bool TKorrekturtabelleDlg::EditValues(Extended& input, Extended& output) const {
  const TTexts t = Texts();
  if (!IsNumberText(inputText_)) return RejectValue(t.Input, inputText_);
  if (!IsNumberText(outputText_)) return RejectValue(t.Output, outputText_);
  // Reached after both texts passed the number test. After a refusal input and output are unset,
  // so callers must return.
  input = TextToValue(inputText_);
  output = TextToValue(outputText_);
  return true;
}

void TKorrekturtabelleDlg::Add() {
  Extended in, out;
  if (!AddEnabled() || !EditValues(in, out)) return;
  Table.Add(in, out);
  Refill();
}

void TKorrekturtabelleDlg::Change() {
  Extended in, out;
  if (!ChangeEnabled() || !EditValues(in, out)) return;
  // ChangeAt does not sort, yet the order holds: RowFor chose the first row not below the typed
  // input, or the last row. Inputs 0 and 1 with 0.5 typed become 0 and 0.5.
  Table.ChangeAt(currentRow_ - 1, in, out);
  Refill();
}

void TKorrekturtabelleDlg::Delete() {
  if (!DeleteEnabled()) return;
  Table.DeleteAt(currentRow_ - 1);
  Refill();
}

void TKorrekturtabelleDlg::DeleteAll() {
  if (!DeleteAllEnabled()) return;
  if (!AskUserYesNo(ByLanguage("Liste mit Korrekturwerten komplett l\xF6schen?",
                               "Clear list of correction values?",
                               "Effacer la liste des valeurs de correction ?")))
    return;
  Table.Reset();
  Refill();
}

// ---- the block ----

namespace {
constexpr const char* kE[] = {"E"};
constexpr const char* kA[] = {"A"};
}  // namespace

const TBlockClass TBTKorrekturtabelle::Row{
    .Name = "TBTKorrekturtabelle",
    .TypeName = {"Korrekturtabelle", "Correction table", "Table de\rcorrection"},
    .LibraryPage = "Math.bib",
    .Prefix = {"KT", "CT", "TC"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kE),
    .OutputNames = PinList(kA),
    .HelpContext = 18410,
    .HasProperties = true,
    .Create = &Construct<TBTKorrekturtabelle>,
    .LibraryOrder = 8,
};

void TBTKorrekturtabelle::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  GlyphText(canvas, GlyphColor(*this), 40, CentreX(BodyRect) - 32, CentreY(BodyRect) - 34,
            ByLanguage("KT", "CT", "TC"));
}

int TBTKorrekturtabelle::EditProperties() {
  TKorrekturtabelleDlg dlg;
  dlg.Caption = GetLabel();
  dlg.Table.CopyFrom(Table);
  dlg.RuntimeEdit = RuntimeEditable != 0;
  dlg.RuntimeEditVisible = !RunState().SimRunning && !ProgramSettings().StandaloneMode;
  // Makes the current row fit the copied table before the dialog shows it.
  dlg.Refill();
  if (!Desktop().HasDialog<TKorrekturtabelleDlg>()) return mrCancel;
  const int result = Desktop().RunDialog(dlg, mrCancel);
  // With another result the copy is dropped, and the block keeps its table and its runtime flag.
  if (result == mrOk) {
    RuntimeEditable = dlg.RuntimeEdit ? 1 : 0;
    Table.CopyFrom(dlg.Table);
  }
  return result;
}

void TBTKorrekturtabelle::RecordFields(TRecordFields& f) {
  TAnalogBlock::RecordFields(f);
  f.Group("Table", [&] { Table.RecordFields(f); });
}
