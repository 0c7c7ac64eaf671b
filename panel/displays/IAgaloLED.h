#pragma once
// A moulded plastic lamp set into a panel: a shaded face in one of six shapes, an optional gap
// ring, inner and outer bevels, any rotation in tenths of a degree, optional textures and a glow
// around it while lit. It is a part of other elements (the lamp element, the switch's lamp
// face), never an element of its own, and has no record: each owner stores its settings.
//
// Both faces (lit and dark) are composed when they are next shown after a setting or the size
// changed (never while a record is read: a large lamp costs its pixels only once it is painted);
// painting copies one of them.
// The control is shaped: its view clips it to `OuterPoints`, so nothing outside the outer bevel
// is drawn or clickable.
#include <cstdint>
#include <vector>

#include "panel/framework/Bitmap.h"
#include "panel/framework/FP_Element.h"

enum TIALedClass : uint8_t {
  ialcRect = 0,
  ialcRound = 1,
  ialcRomb = 2,
  ialcHalfCircle = 3,
  ialcTriangle = 4,
  ialcTrapezium = 5
};
enum TIABorderLedStyle : uint8_t { iablsUp = 0, iablsDown = 1, iablsNone = 2 };
enum TIAglSubstanceMode : uint8_t { iasmTile = 0, iasmStretch = 1 };

using TIAglPoly = std::vector<TPoint>;
using TIAxyPoly = std::vector<TPointF>;

// The outer bevel as records store it: the dialogs set 0..6 (lamp) or 0..8 (switch face); the
// lamp renders its frame that wide, so a stored value beyond 255 is taken for corruption.
inline constexpr TRange kStoredBorderDepth = TRange::Check(0, 255);

class TIAgaloLED : public TPanelControl {
public:
  // 24 x 14, a red 22 x 12 rectangle face, outer bevel sunken 2 pixels, dark.
  TIAgaloLED();
  std::string_view ClassName() const override { return "TIAgaloLED"; }

  // ---- properties ----
  TIALedClass LedClass() const { return ledClass_; }
  int LedPlasticDepth() const { return plasticDepth_; }
  int Gap() const { return gap_; }
  TColor GapColor() const { return gapColor_; }
  int Angle() const { return angle_; }
  TIABorderLedStyle InnerBorderStyle() const { return innerStyle_; }
  TIABorderLedStyle OuterBorderStyle() const { return outerStyle_; }
  int InnerBorderDepth() const { return innerDepth_; }
  int OuterBorderDepth() const { return outerDepth_; }
  TColor BorderColor() const { return borderColor_; }
  TColor LedPlasticColor() const { return plasticColor_; }
  bool LedOn() const { return ledOn_; }
  int LedWidth() const { return ledWidth_; }
  int LedHeight() const { return ledHeight_; }
  TIAglSubstanceMode LedPlasticSubsMode() const { return plasticMode_; }
  TIAglSubstanceMode BorderSubsMode() const { return borderMode_; }
  bool GaloON() const { return galoOn_; }
  int GaloSize() const { return galoSize_; }
  int GaloIntensity() const { return galoIntensity_; }
  bool GlowErasePending() const { return glowErasePending_; }
  int BoxWidth() const { return boxWidth_; }
  int BoxHeight() const { return boxHeight_; }

  // Each returns at once when the value is the current one; range-tested ones ignore values
  // outside their range.
  void SetLedClass(TIALedClass v);
  void SetInnerBorderStyle(TIABorderLedStyle v);
  void SetOuterBorderStyle(TIABorderLedStyle v);
  // Brought into -1799..1800.
  void SetAngle(int v);
  void SetGap(int v);               // >= 0
  void SetInnerBorderDepth(int v);  // >= 0
  void SetOuterBorderDepth(int v);  // >= 0
  void SetLedWidth(int v);          // >= 0
  void SetLedHeight(int v);         // >= 0
  void SetBorderColor(TColor v);
  void SetGapColor(TColor v);
  void SetLedPlasticColor(TColor v);
  void SetLedPlasticSubsMode(TIAglSubstanceMode v);
  void SetBorderSubsMode(TIAglSubstanceMode v);
  void SetLedOn(bool v);
  void SetLedPlasticDepth(int v);  // 1..10
  void SetGaloON(bool v);
  void SetGaloSize(int v);       // 0..49
  void SetGaloIntensity(int v);  // 1..10
  // A non-empty bitmap is copied (with lighter and darker copies for the bevels); an empty one
  // removes the texture.
  void SetBorderSubstance(const TBitmap& bmp);
  void SetLedPlasticSubstance(const TBitmap& bmp);
  // Owners switch the face without composing again (both faces exist) and repaint.
  void StoreLedOn(bool v) { ledOn_ = v; }

  // What the owner lets show under the lamp (not owned; null for none); drawn first into every
  // composed face.
  const TBitmap* BackgroundBitmap = nullptr;

  // ---- sizing ----
  // A new size is taken only at multiples of 90 degrees (the face follows it) or when it is the
  // size of the rotated frame; at other angles the control keeps its box size.
  void SetBounds(int left, int top, int width, int height) override;
  // Gap + the bevel widths of the bevels that are shown.
  int FrameMargin() const;

  // ---- geometry and faces ----
  const TIAglPoly& FacePoints() const { return facePoints_; }
  const TIAglPoly& GapPoints() const { return gapPoints_; }
  const TIAglPoly& InnerPoints() const { return innerPoints_; }
  const TIAglPoly& OuterPoints() const { return outerPoints_; }
  // The faces, composed first when a change is pending.
  const TBitmap& OnImage() const;
  const TBitmap& OffImage() const;
  // How many times a change called for new faces.
  int RenderCount() const { return renderCount_; }
  // How many times the faces were composed (each composition makes both).
  int ComposeCount() const { return composeCount_; }

  // Box size from the rotated frame, then the geometry.
  void FitBounds();
  void BuildGeometry();
  // Composes both faces now.
  void RenderImages();

  // The face of the current state, the glow's halo lies around it (views add it).
  void Paint(TCanvas& canvas) override;
  // Adds the halo to `area`, a copy of what lies around the control: (Width + 2s) x
  // (Height + 2s) pixels, s = GaloSize, the control in its middle.
  void ApplyGlow(TBitmap& area) const;
  // Dark edge of a bevel running in direction `d` (tenths of a degree).
  static bool IsShadowAngle(int d);
  // Direction of the edge from `a` to `b` for a bevel of `style`.
  static int EdgeDirection(TPoint a, TPoint b, TIABorderLedStyle style);

private:
  void Changed(bool fit);
  void RenderImage(TBitmap& img, bool on);
  TIAxyPoly MakeFacePoly() const;
  TIAxyPoly Offset(const TIAxyPoly& poly, double d) const;
  void RotatePolygon(TIAxyPoly& poly) const;
  static TIAglPoly RoundPolygon(const TIAxyPoly& poly);
  void PaintTexture(TBitmap& img, const std::vector<uint8_t>& mask, const TBitmap& tex,
                    TIAglSubstanceMode mode) const;
  void PaintBevel(TBitmap& img, const TIAglPoly& inner, const TIAglPoly& outer,
                  const TIAglPoly& dirEdges, TIABorderLedStyle style) const;
  double Theta() const;
  bool RightAngle() const;

  TIALedClass ledClass_ = ialcRect;
  int plasticDepth_ = 5;
  int innerDepth_ = 0;
  int angle_ = 0;
  int gap_ = 0;
  int outerDepth_ = 2;
  TBitmap borderSubstance_, lightBorderSubstance_, darkBorderSubstance_, plasticSubstance_;
  TColor borderColor_ = RGB(128, 128, 128);
  TColor plasticColor_ = RGB(255, 0, 0);
  TIABorderLedStyle outerStyle_ = iablsDown;
  TIABorderLedStyle innerStyle_ = iablsNone;
  int ledHeight_ = 12, ledWidth_ = 22;
  int boxHeight_ = 14, boxWidth_ = 24;
  TIAglPoly facePoints_, gapPoints_, innerPoints_, outerPoints_;
  TIAxyPoly facePoly_, gapPoly_, innerPoly_, outerPoly_;
  TColor gapColor_ = RGB(128, 128, 128);
  TIAglSubstanceMode plasticMode_ = iasmTile, borderMode_ = iasmTile;
  bool galoOn_ = false;
  bool glowErasePending_ = false;
  int galoSize_ = 10;
  int galoIntensity_ = 5;
  bool ledOn_ = false;
  void FacesChanged();
  void EnsureFaces() const;
  TBitmap onImage_, offImage_;
  bool facesStale_ = true;
  int renderCount_ = 0;
  int composeCount_ = 0;
  bool building_ = false;
};

// Each RGB channel +32 (at most 255) / -32 (at least 0).
TColor LightenColor32(TColor c);
TColor DarkenColor32(TColor c);
