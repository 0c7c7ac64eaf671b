#pragma once
// The LCD device's own configuration dialog without its widgets: the port address, the display
// type, the 256 screens with their inserts, the live preview of the selected screen, and the
// pin editor behind the "erweitert >>>" button; and the format dialog of one insert. The
// desktop's dialogs for TLCDDlg and TLCDFormatDLG show them (services/Desktop.h); without one a
// dialog counts as cancelled. The widgets call the handlers below and show the fields.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "hardware/LCD_Screens.h"
#include "services/Props.h"

class TLCDFormatDLG {
public:
  TLCDFormatDLG();
  std::string Caption;
  // Captions by language.
  std::string GroupCaption = "Format", StellenLabel, NachkommaLabel, VorzeichenCaption,
              NullenCaption, RechtsCaption,
              HTextLabel = "High:", LTextLabel = "Low:", OKCaption = "&OK", CancelCaption;
  int StellenMax = 8;
  int Stellen = 5, Nachkomma = 2;
  bool Vorzeichen = true, Nullen = true, Rechtsbuendig = true;
  std::string HText, LText;  // at most 40 characters
  // Which editors are enabled (each label with its editor).
  bool StellenEnabled = true, NachkommaEnabled = true, TextsEnabled = true,
       VorzeichenEnabled = true, NullenEnabled = true, RechtsEnabled = true;

  // The editors for `insert` of a display with `columns` characters.
  void Load(const TInsert& insert, int columns);
  // The editors written back (the insert's LeadingZeros := not Nullen).
  void Store(TInsert& insert) const;
  int ShowModal();
};

class TLCDDlg : public TPropDialog {
public:
  static constexpr int kScreens = 256;
  enum TPortButton { LPT1Btn, LPT2Btn, AndereBtn, NoneBtn };

  TLCDDlg();  // the form's creation: captions, 256 screens

  // ---- captions (current language) ----
  std::string FeldTitel, LPT1Caption = "LPT1 ($378)", LPT2Caption = "LPT2 ($278)", AndereCaption,
                         NoneCaption, LcdCaption = "LCD", ScreenGroupCaption, DisplayCaption,
                         ProgramCaption, ZeileCaption, SpalteCaption, ParamCaption,
                         FormatCaption = "Format...", ClearOnStopCaption, RuntimeEditCaption,
                         OptionsCaption, OKCaption = "&OK", CancelCaption;
  std::vector<std::string> ScreenItems;      // cbScreen
  std::vector<std::string> KanalItems;       // cbKanal
  std::vector<std::string> TypeItems;        // TypeCombo
  std::vector<std::string> InsertTypeItems;  // lbInsertType

  // ---- component state ----
  std::string PortEdit;
  bool PortEditEnabled = true;
  TPortButton PortButton = AndereBtn;
  int TypeIndex = 11;
  int ScreenIndex = 0;                    // cbScreen
  int InsertTypeIndex = -1;               // lbInsertType
  std::vector<std::string> ProgramItems;  // lbProgramm
  int ProgramIndex = -1;
  int Zeile = 1, Spalte = 1;  // seZeile 1..4, seSpalte 1..40
  std::string TextEdit;       // at most 40 characters
  int KanalIndex = 0;
  bool KanalVisible = false, FormatEnabled = false, AddEnabled = false;
  bool ClearOnStop = false;
  bool RuntimeEditVisible = false, RuntimeEdit = false;
  uint8_t Expanded = 0;
  uint8_t DisplayType = 11;
  // The Display panel's size for the display type (columns x 8 + 8, lines x 16 + 4).
  int DisplayWidth = 0, DisplayHeight = 0;

  std::array<std::unique_ptr<TLCDScreen>, kScreens> Screens;

  // ---- handlers ----
  void FormShow();
  void OptionsBtnClick();
  void PortButtonClick(TPortButton b);
  void TypeComboChange(int index);
  void cbScreenChange(int index);
  void lbProgrammClick(int index);
  void lbInsertTypeClick(int index);
  void seZeileChange(int row, int column);  // also for seSpalte
  void TextEditChange(const std::string& text);
  void cbKanalChange(int index);
  void AddBtnClick();
  void DelBtnClick();
  // The format dialog of the selected insert; true when it was closed with OK.
  bool FormatBtnClick();
  void RefreshScreen();
  void ShowInsert();

  TLCDScreen* SelectedScreen() const;
  TInsert* SelectedInsert() const;

  // The preview: every character drawn, at (x, y) in the display panel, bold for the selected
  // insert. Background $82FDC2, font "Courier New" of height -13.
  struct TPreviewChar {
    int X, Y;
    char C;
    bool Bold;
  };
  std::vector<TPreviewChar> Preview() const;
  static constexpr uint32_t kPreviewColour = 0x82FDC2;

  // The widgets repaint the preview and reload the fields.
  std::function<void()> OnChanged;

protected:
  int Execute() override;

private:
  void Changed() const {
    if (OnChanged) OnChanged();
  }
};
