#pragma once
// A self-drawn push button: a colour gradient in one of six layouts inside a 3-D frame, with a
// caption in one of three shadings. It works as an ordinary push button (pressed look while the
// left button is held, `OnClick` on release), or with `BisteKnopf` as a display of a state its
// owner sets through `SetLatched`: the switch element uses it so as its button face.
#include <cstdint>
#include <functional>
#include <string>

#include "panel/framework/FP_Element.h"

enum TGradientStyle : uint8_t {
  gsHorizontal = 0,
  gsVertical = 1,
  gsElliptic = 2,
  gsRectangle = 3,
  gsVertCenter = 4,
  gsHorizCenter = 5
};
enum TTextStyle : uint8_t { tsNormal = 0, tsRaised = 1, tsInset = 2 };
enum TShadeType : uint8_t { stLight = 0, stHeavy = 1 };
enum class TPreset : uint8_t { None = 0, GoldCoast, LimeBox, Aluminum, SunRise, BrassedOff };
enum TJustification : uint8_t { jLeft = 0, jCenter = 1, jRight = 2 };

class TGradBtn : public TPanelControl {
public:
  // 75 x 25, navy to aqua in `gsVertCenter`, raised caption, black font, tab stop.
  TGradBtn();
  std::string_view ClassName() const override { return "TGradBtn"; }

  // ---- published properties (setters repaint on a change) ----
  TColor DisabledColor() const { return disabledColor_; }
  TColor BtnHiliteClr() const { return btnHilite_; }
  TColor BtnShadowClr() const { return btnShadow_; }
  int BtnFrameSize() const { return frameSize_; }
  TColor TxtHiliteClr() const { return txtHilite_; }
  TColor TxtShadowClr() const { return txtShadow_; }
  TColor BeginColor() const { return beginColor_; }
  TColor EndColor() const { return endColor_; }
  TGradientStyle GradientStyle() const { return gradientStyle_; }
  TTextStyle TextStyle() const { return textStyle_; }
  TShadeType TextShadeType() const { return shadeType_; }
  TJustification Justification() const { return justification_; }
  TPreset Presets() const { return preset_; }
  const std::string& Caption() const { return caption_; }
  const TFont& Font() const { return font_; }
  bool SwapColors = true;
  bool ShowFocus = false;
  bool BisteKnopf = false;
  // Set while the control is edited in a form designer (presets act only then).
  bool Designing = false;

  void SetDisabledColor(TColor c);
  void SetBtnHiliteClr(TColor c);
  void SetBtnShadowClr(TColor c);
  // Taken only when at most Width div 2 - 5 and Height div 2 - 5.
  void SetBtnFrameSize(int v);
  void SetTxtHiliteClr(TColor c);
  void SetTxtShadowClr(TColor c);
  void SetBeginColor(TColor c);
  void SetEndColor(TColor c);
  void SetGradientStyle(TGradientStyle s);
  void SetTextStyle(TTextStyle s);
  void SetTextShadeType(TShadeType s);
  void SetJustification(TJustification j);
  // Applies a colour scheme while designing; nothing at run time.
  void SetPresets(TPreset p);
  void SetCaption(const std::string& caption);
  void SetFont(const TFont& font);

  // For an owner with `BisteKnopf`: a new state exchanges the gradient colours; on shows the rest
  // look, off the pressed look.
  void SetLatched(bool state);
  bool Latched() const { return latched_; }
  bool AtRest() const { return atRest_; }
  // The caption without accelerator marks ("&&" stays one "&").
  static std::string PlainCaption(const std::string& caption);
  // The colour of gradient step k of n: per channel begin + k (end - begin) / n, truncated.
  static TColor StepColor(TColor begin, TColor end, int k, int n);

  // ---- events ----
  std::function<void()> OnClick;
  std::function<void(TMouseButton, TShiftState, int, int)> OnMouseDown;
  std::function<void(TMouseButton, TShiftState, int, int)> OnMouseUp;
  std::function<void()> OnDblClick;
  std::function<void()> OnMouseEnter, OnMouseLeave;

  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Click() override;
  void DblClick() override;
  void KeyPress(char& key) override;
  void FocusChanged(bool focused) override;
  // A typed accelerator character: clicks an enabled button and answers true.
  bool DialogChar(char c);

private:
  void Press();
  void Release();
  void Exchange();
  void PaintGradient(TCanvas& canvas, int w, int h);
  void PaintCaption(TCanvas& canvas, int w, int h, int d);

  TColor disabledColor_ = clGray;
  TColor btnHilite_ = clBtnHighlight, btnShadow_ = clBtnShadow;
  int frameSize_ = 1;
  TColor txtHilite_ = clBtnHighlight, txtShadow_ = clBtnShadow;
  TColor beginColor_ = RGB(0, 0, 128), endColor_ = RGB(0, 255, 255);
  TGradientStyle gradientStyle_ = gsVertCenter;
  TTextStyle textStyle_ = tsRaised;
  TShadeType shadeType_ = stLight;
  TJustification justification_ = jCenter;
  TPreset preset_ = TPreset::None;
  std::string caption_;
  TFont font_;
  bool atRest_ = true, latched_ = false, clickSeen_ = false;
};
