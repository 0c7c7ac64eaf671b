#pragma once
// The plot area of the recorder chart: visible range of both axes, background, grid and zero
// lines, the mapping between data and pixels, the rubber-band zoom, the position readout under
// the mouse and the annotation labels a double click places.
//
// The curves lie over it and share its range (the chart keeps them in step); the plot area paints
// them after itself (`PaintPlot`) so a view can keep the whole plot in one picture and scroll it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/recorders/Schreiber_Axes.h"
#include "panel/recorders/Schreiber_Kurve.h"
#include "services/Timer.h"

class TRaster;

// A label on the chart pointing at a data position.
class TKommentar : public TPanelControl {
public:
  TKommentar();
  std::string_view ClassName() const override { return "TKommentar"; }

  std::function<void(TKommentar&)> OnPosChange, OnDelete;
  long double LabelX = 0, LabelY = 0;  // data position of the label's top-left corner
  long double PointX = 0, PointY = 0;  // the annotated point
  bool Dragging = false;
  TPoint GrabPoint;
  bool SkipNextMove = false;
  bool Deleted = false;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);
  TFont Font;
  void SetFont(const TFont& font);
  // Width and height follow the text.
  void AutoSize();

  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseMove(TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
  // The annotation dialog.
  void DblClick() override;

private:
  std::string caption_;
};

// The dialog "Beschriftung bearbeiten", run as the desktop's dialog of what it edits: modal
// result 1 OK, 5 delete the annotation, 2 cancel; on 1 the values hold the user's input. On 2 the
// font may still have been changed (the dialog works on the label's own font). Without the
// dialog (headless) a double click on an annotation does nothing.
struct TKommentarDlgValues {
  std::string Text;
  double PointX = 0, PointY = 0;
  TFont LabelFont;
};

class TRaster : public TPanelControl {
public:
  TRaster();
  ~TRaster() override;
  std::string_view ClassName() const override { return "TRaster"; }

  std::function<void()> OnChange;  // after a rubber-band zoom
  TDateTime StartZeit = 0;
  long double XStep = 2.0, YStep = 5.0;
  long double XLow = -1.2, XHigh = 11.2, YHigh = 11.2, YLow = -1.5;
  std::vector<std::unique_ptr<TKommentar>> Annotations;
  TTimer DeleteTimer{50};
  TTimeMode TimeMode = tmZeit;
  bool Locked = false;
  bool NoZoom = false;
  TColor GridColor = 0xC0C0C0;
  TColor ZeroLineColor = clBlack;
  std::string XReadout, YReadout;
  std::function<void()> OnCursor;

  // The curves painted over the plot area (the chart's list).
  const std::vector<std::unique_ptr<TKurve>>* Curves = nullptr;

  // The rubber band: shown while the left button is held. The view draws it from these.
  bool Banding = false;
  TPoint BandAnchor, BandPoint;
  TRect BandRect() const;
  std::function<void()> OnBandChanged;

  // The soft-scroll seam: a view that keeps the plot's pixels shifts them left by N columns and
  // calls `drawStrip` on a canvas over them; without one the plot area repaints.
  std::function<void(int n, const std::function<void(TCanvas&)>& drawStrip)> ScrollSink;

  int XToPixel(long double x) const;
  int YToPixel(long double y) const;
  long double PixelToX(int column) const;
  long double PixelToY(int row) const;

  void SetRange(long double xLow, long double xHigh, long double yLow, long double yHigh);
  void ComputeGridStep();

  void Paint(TCanvas& canvas) override;
  // The plot area, then every curve.
  void PaintPlot(TCanvas& canvas);
  // Background, border, grid and zero lines of the rightmost N + 1 columns.
  void PaintScrollStrip(TCanvas& canvas, int n);
  void PrintTo(TCanvas& canvas, int left, bool background, bool mono, int top, double f) const;
  TColor ParentColor() const { return Parent() ? Parent()->Color() : Color(); }

  // The readout texts of a data position.
  void UpdateReadout(int column, int row);
  // A new annotation for the pixel position (column, row): its text, the label 10 pixels right
  // of and below the point.
  TKommentar& AddAnnotationAt(int column, int row);
  void AnnotationMoved(TKommentar& k);
  // Callback and tick: starts the timer, or frees the first marked annotation on the tick.
  void DeleteMarkedAnnotation();
  // Frees every annotation.
  void ClearAnnotations();
  // Moves every label to the pixel position of its data position.
  void PlaceAnnotations();
  // Sets width and height of the curves to the plot area's.
  void SizeCurves();

  void SetBounds(int left, int top, int width, int height) override;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseMove(TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
  void DblClick() override;

private:
  std::string XText(long double x, bool withPrefix) const;
  TPoint lastMouse_;
  bool deleting_ = false;
};
