#pragma once
// The control bar of the y(t) recorder: flat speed buttons in two rows, the timebase choice and
// the status and position labels. The buttons only report their tag; the element dispatches.
#include <functional>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/recorders/Schreiber_Graf.h"

// A flat speed button showing a caption (or a drawn symbol for record, stop and play).
class TChartButton : public TPanelControl {
public:
  TChartButton(int tag, const std::string& caption, const std::string& hint);
  std::string_view ClassName() const override { return "TChartButton"; }
  int Tag;
  std::string Caption;
  std::function<void(TChartButton&)> OnClick;
  bool Down = false;
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
  void Click() override;
};

// A drop-down list. The view shows the platform's combo box; the model keeps items and choice.
class TChartCombo : public TPanelControl {
public:
  TChartCombo();
  std::string_view ClassName() const override { return "TChartCombo"; }
  std::vector<std::string> Items;
  int ItemIndex = -1;
  TColor TextColor = 0xFFFF00;  // aqua
  std::function<void()> OnChange;
  // Selects without firing the change event (program code).
  void SetItemIndex(int index);
  // A choice of the user (or the web page): select, then the change event.
  void UserSelect(int index);
  void Paint(TCanvas& canvas) override;
};

class TYT_Control : public TPanelControl {
public:
  TYT_Control();
  std::string_view ClassName() const override { return "TYT_Control"; }
  static constexpr int kSpeedbarHeight = 45;
  static constexpr int kSpeedbarWidth = 453;

  TPanelControl P_Speedbar;
  TChartButton SB_Start{1, "", "Aufnahme"}, SB_Stop{2, "", "Stop"}, SB_Print{6, "Prt", "Drucken"},
      SB_Load{8, "", "Laden"}, SB_Save{7, "", "Speichern"},
      SB_Clipboard{10, "Clp", "Zwischenablage"};
  TChartButton SB_ZoomPlus{11, "Y+", "Zoom Y+"}, SB_ZoomMinus{12, "Y-", "Zoom Y-"},
      sb_ZoomXPlus{17, "X+", "Zoom X+"}, sb_ZoomXMinus{18, "X-", "Zoom X-"},
      SB_ZoomAll{5, "All", "Zoom Alles"}, sb_ZoomReset{14, "Rst", "Zoom Reset"},
      sb_PageMinus{15, "<", "Vorherige Seite"},
      sb_PagePlus{16, ">",
                  "N\xE4"
                  "chste Seite"},
      SB_YRange{9, "Set", "Eigenschaften"}, SB_Play{13, "", "Wiedergabe"};
  TChartLabel Label1;
  TChartCombo TB_Combo;
  TPanelControl StatusPanel;
  TChartLabel StatusLabel, xPosLabel, yPosLabel;

  // The 16 buttons in tab order (upper row, then lower row).
  std::vector<TChartButton*> Buttons();
  void SetBounds(int left, int top, int width, int height) override;
  void SetBackColor(TColor c);

private:
  void Layout();
};
