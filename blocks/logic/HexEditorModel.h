#pragma once
// The state and rules of the memory contents editor without any widget: a working copy of 64 KiB,
// the size shown, the view (hexadecimal, binary, decimal), the grid's texts, cell validation,
// fill, load and save. The dialog (ui/HexEditor) shows this model in a table view; tests drive it
// directly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class THexEditorModel {
public:
  enum View : uint8_t { Hex = 0, Binary = 1, Decimal = 2 };
  static constexpr int kCapacity = 65536;
  static constexpr int kColumns = 9;  // address, then eight data cells

  THexEditorModel();

  // ---- what the block hands over and takes back ----
  std::vector<uint8_t> Work;  // kCapacity bytes
  int Size = 1024;            // bytes shown
  int TopAddress = 0;         // first address shown, kept across view changes
  bool AutoLoad = false;
  std::string FileName;
  bool RuntimeEdit = false;  // "Zur Laufzeit einstellbar"
  bool FullEdit = true;      // size combo enabled and the run-time check shown
  std::string Caption;
  int HelpContext = 0;

  View ViewMode() const { return view_; }
  // Switches the view; `firstVisibleRow` (0-based data row) sets TopAddress first.
  void SetViewMode(View v, int firstVisibleRow);
  void SetViewMode(View v);
  // Combo index k = 0..8 stands for 2^(k+8) bytes.
  int SizeIndex() const;
  void SetSizeIndex(int k);
  static std::vector<std::string> SizeItems();

  // ---- the grid ----
  int RowCount() const;
  // The data row the first visible row should be (from TopAddress).
  int TopRow() const;
  std::string HeaderText(int column) const;
  std::string CellText(int row, int column) const;
  // Checks and stores a cell: true with the normalised text in `shown`, or false with the warning
  // box's caption and text (the cell keeps the focus).
  bool SetCell(int row, int column, const std::string& text, std::string& shown,
               std::string& caption, std::string& message);
  // Binary view: a double click toggles the bit and stores the row's byte at once.
  void ToggleBit(int row, int column);

  // ---- commands ----
  // Every byte of Size := value; TopAddress := 0.
  void Fill(uint8_t value);
  static std::string FillQuestionCaption();
  static std::string FillQuestionText();
  // Loads the first Size bytes (the rest of them 0); TopAddress := 0. Returns false with `error`
  // when the file cannot be read.
  bool Load(const std::string& storedName, int& count, std::string& error);
  // "Es wurden 12 Bytes eingelesen." in the current language.
  static std::string LoadedText(int count);
  bool Save(const std::string& storedName, std::string& error) const;
  static std::string FileFilter();

  // Called after the grid's contents changed as a whole (view, size, fill, load).
  std::function<void()> OnReset;

private:
  int AddressOfCell(int row, int column) const;
  void Reset();
  View view_ = Hex;
};

// Runs the desktop's dialog for THexEditorModel (services/Desktop.h): the widget dialog in the
// application, a script in tests. Returns the modal result (1 = OK); without a dialog it cannot be
// shown (0).
int RunHexEditor(THexEditorModel& model);
