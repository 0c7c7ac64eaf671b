#pragma once
// The correction table: a sorted list of points that maps an input to an output by linear
// interpolation (and extrapolation of the first and last segments), the block that applies it
// and the model of its editing dialog (the widgets are in ui/).
#include <functional>
#include <string>
#include <vector>

#include "blocks/analog/BT_Arithmetic.h"

class TRecordFields;

struct TKorrekturwert {
  Extended Input = 0;
  Extended Output = 0;
};

class TKorrekturwerte {
public:
  // A new table holds (0, 0) and (1, 1).
  TKorrekturwerte() { Reset(); }

  // Appends a point and sorts by input.
  void Add(Extended input, Extended output);
  // Overwrites the point at `index` without sorting; ignored outside the list.
  void ChangeAt(int index, Extended input, Extended output);
  // Ignored outside the list.
  void DeleteAt(int index);
  // Back to (0, 0) and (1, 1).
  void Reset();
  // The first index whose input is not below x, or the last index when all are below.
  int RowFor(Extended x) const;
  void CopyFrom(const TKorrekturwerte& other) { points_ = other.points_; }
  // The output for x: the segment around x, or the first or last segment beyond the table.
  Extended CorrectionLookup(Extended x) const;
  // The table record: the count, then input and output of every point (tagged floats). Reading
  // adds the points one by one; a count that the bytes left cannot hold is a read error.
  void RecordFields(TRecordFields& f);
  void SaveToStream(TWriter& writer);
  void LoadFromStream(TReader& reader);

  int Count() const { return (int)points_.size(); }
  const TKorrekturwert& operator[](int i) const { return points_[(size_t)i]; }
  const std::vector<TKorrekturwert>& Points() const { return points_; }
  friend bool operator==(const TKorrekturwerte& a, const TKorrekturwerte& b) {
    if (a.points_.size() != b.points_.size()) return false;
    for (size_t i = 0; i < a.points_.size(); ++i)
      if (a.points_[i].Input != b.points_[i].Input || a.points_[i].Output != b.points_[i].Output)
        return false;
    return true;
  }

private:
  void Sort();
  std::vector<TKorrekturwert> points_;
};

// What the dialog shows and does, without widgets. Rows of the grid are numbered from 1 (row 0
// is the header), as the current row is.
class TKorrekturtabelleDlg {
public:
  TKorrekturtabelleDlg();

  std::string Caption;
  TKorrekturwerte Table;  // the working copy
  bool RuntimeEdit = false;
  bool RuntimeEditVisible = true;

  // Texts in the current language.
  struct TTexts {
    std::string Form, Cancel, Group, Input, Output, Note, Change, Add, Delete, Clear, Runtime;
  };
  static TTexts Texts();

  // Grid rows (input text, output text), one per point.
  std::vector<std::pair<std::string, std::string>> GridRows() const;
  int CurrentRow() const { return currentRow_; }
  const std::string& InputText() const { return inputText_; }
  const std::string& OutputText() const { return outputText_; }

  // After showing and after every change of the table: the current row follows the input edit.
  void Refill();
  // A click on grid row `row` (1-based): its texts go into the edits.
  void ClickRow(int row);
  // Typing into the edits.
  void SetInputText(const std::string& text);
  void SetOutputText(const std::string& text);

  bool AddEnabled() const;
  bool ChangeEnabled() const;
  bool DeleteEnabled() const { return Table.Count() > 2; }
  bool DeleteAllEnabled() const { return Table.Count() > 2; }
  // The buttons. A text in an edit that is no number is reported and changes nothing.
  void Add();
  void Change();
  void Delete();
  // Asks first; Yes empties the table to its two start points.
  void DeleteAll();

  // Runs after the table, the edits or the current row changed (the view refreshes).
  std::function<void()> OnChanged;

private:
  bool EditValues(Extended& input, Extended& output) const;
  void Changed() {
    if (OnChanged) OnChanged();
  }
  std::string inputText_ = "0", outputText_ = "0";
  int currentRow_ = 1;
};

// The dialog is shown modally by the desktop's dialog for TKorrekturtabelleDlg
// (services/Desktop.h): the widget dialog in the application, a script in tests. Without one
// nothing is shown and the result is Cancel.

class TBTKorrekturtabelle : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTKorrekturtabelle() : TAnalogBlock(Row) {}
  void SimStart() override { SetAnalogOutput(0, 0); }
  void Calculate() override { SetAnalogOutput(0, Table.CorrectionLookup(GetAnalogInput(0))); }
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;

  TKorrekturwerte Table;
};
