#pragma once
// Views of the recorder chart: the plot area keeps its picture (grid and curves) in an image so
// that recording scrolls the pixels and draws only the new strip, and shows the rubber band as a
// QRubberBand; the axes follow the mouse for their cursors. Also the annotation dialog.
#include <QDialog>
#include <QImage>

#include "panel/framework/ui/FP_ElementView.h"
#include "panel/recorders/Schreiber_Raster.h"

class QRubberBand;
class TDesktop;
class QLineEdit;

class TRasterView : public TControlView {
  Q_OBJECT
public:
  TRasterView(TRaster& model, QWidget* parent);
  ~TRasterView() override;
  void ControlChanged(TPanelControl& control, TControlChange change) override;
  const QImage& Picture() const { return image_; }
  bool PictureValid() const { return !dirty_; }
  QRubberBand* Band() const { return band_; }

protected:
  void PaintModel(QPainter& painter) override;

private:
  void Render();
  void Scroll(int n, const std::function<void(TCanvas&)>& drawStrip);
  void BandChanged();
  TRaster* raster_;
  QImage image_;
  bool dirty_ = true;
  QRubberBand* band_;
};

// "Beschriftung bearbeiten".
class TKommentarDlgForm : public QDialog {
  Q_OBJECT
public:
  explicit TKommentarDlgForm(TKommentarDlgValues& values, QWidget* parent = nullptr);
  QLineEdit* xEdit;
  QLineEdit* yEdit;
  QLineEdit* KommentarEdit;
  // Both edits as numbers into the values; false (and a message) when one is not a number.
  bool TakePoint();
  void DefaultText();

private:
  TKommentarDlgValues& v_;
};

// The annotation dialog of the request, made for each showing.
int RunKommentarDlg(TKommentarDlgValues& values);

// Registers the recorders' dialogs (annotations, the chart files) on `desktop`.
void AddRecorderDialogs(TDesktop& desktop);
// Registers the views and installs the Qt timers.
void RegisterRecorderViews();
