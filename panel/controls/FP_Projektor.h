#pragma once
// The slide projector: shows picture n of its slide tray, n being the index its block sets.
#include <string>
#include <vector>

#include "panel/controls/FP_MediaPlayer.h"

class TProjektor : public TFP_Element {
public:
  static const TElementClass Row;
  // 128 x 96 (at least 16 x 16), background of the panel's colour, an empty tray.
  TProjektor();

  int PictureIndex = 0;             // the slide shown (0: none); set through SetPictureIndex
  TPicture SlideImage;              // the picture of the slide shown, stretched over the inner area
  bool SlideImageVisible = false;   // whether it is shown
  std::vector<std::string> Slides;  // the tray: slide n is entry n - 1 (stored paths)

  // 0 or less hides the picture; beyond the tray the last slide. A slide shown takes the width
  // that gives the element its picture's aspect ratio at the element's height; a slide file that
  // is missing or no readable picture hides the picture.
  void SetPictureIndex(int n);

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  std::vector<std::string> DataFiles() const override { return Slides; }
  void RecordFields(TRecordFields& f) override;

private:
  void HideSlide();
};
