/*
 * Shows one picture at a time from a list of slide files, stretched over the element's inner area.
 * `PictureIndex` counts from 1, and 0 or less means that no slide is shown. `SetPictureIndex`
 * finds the file, fills `SlideImage` and fits the width; `Paint` only draws what is ready there.
 */
#include "panel/controls/FP_Projektor.h"

#include <algorithm>

#include "core/Geometry.h"
#include "panel/controls/DLG_Projektor.h"
#include "panel/framework/Decorations.h"  // ReadPictureSize
#include "platform/Paths.h"
#include "services/Desktop.h"
#include "services/Helpers.h"

namespace {
[[noreturn]] void Invalid() { throw EReadError(kInvalidValueMsg); }
}  // namespace

TProjektor::TProjektor() : TFP_Element(Row) {
  BackgroundFollowsPanel = true;
  SetHintergrundFarbe(ProgramSettings().PanelColor);
  SetBounds(Left(), Top(), 128, 96);
}

void TProjektor::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, std::max(16, width), std::max(16, height));
}

void TProjektor::HideSlide() {
  SlideImageVisible = false;
  SlideImage.Clear();
  Invalidate();
}

// An index past the end becomes the last slide; the second comparison then avoids loading it
// again. The index is kept even when its file cannot be shown.
void TProjektor::SetPictureIndex(int n) {
  if (n == PictureIndex) return;
  const int count = (int)Slides.size();
  if (n > count) {
    n = count;
    if (n == PictureIndex) return;
  }
  PictureIndex = n;
  if (n <= 0) {
    HideSlide();
    return;
  }
  std::string file = FindDataFile(Slides[(size_t)n - 1]);
  int w = 0, h = 0;
  // A slide that is missing or no picture the program reads is left out without a message.
  if (file.empty() || !paths::FileExists(file) || !ReadPictureSize(paths::ToNative(file), w, h)) {
    HideSlide();
    return;
  }
  SlideImage.Clear();
  SlideImage.Kind = TPicture::File;
  SlideImage.NativePath = paths::ToNative(file);
  SlideImage.Width = w;
  SlideImage.Height = h;
  SlideImageVisible = true;
  // The height stays; the width follows the picture's aspect ratio (within what an element may
  // measure).
  int width = (int)std::clamp<int64_t>(RoundHalfEven((long double)w / h * Height()), 16, 32767);
  // A 1600 x 900 picture at height 96 gives 170.67, so width 171. If that size is not allowed, the
  // old width stays and the picture is stretched to it.
  if (ElementSizeAllowed(width, Height())) SetBounds(Left(), Top(), width, Height());
  Invalidate();
}

void TProjektor::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  bool transparent = GetBisteTransparent();
  if (!transparent || userEdit)
    PaintMediaFrame(*this, canvas, transparent ? nullptr : &HintergrundFarbe);
  if (!SlideImageVisible) return;
  TRect r = InnerRect();
  if (r.IsEmpty()) return;
  if (TCanvasExtras* x = CanvasExtras(canvas)) x->StretchDraw(r, SlideImage);
}

void TProjektor::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int32_t w = Width(), h = Height();
  f.Integer("Width", w, TRange::Check(0, 32767));
  f.Integer("Height", h, TRange::Check(0, 32767));
  CheckElementSize(f, w, h);
  // The record holds the last index, so an empty list is -1.
  int32_t last = (int32_t)Slides.size() - 1;
  f.Integer("Slides.Count - 1", last);
  std::vector<std::string> slides;
  if (f.Reading()) {
    // Every slide takes at least its tag and length byte.
    if (last < -1 || (int64_t)last + 1 > f.Reader().BytesLeft() / 2) Invalid();
    // Sized only after the check, so an impossible count throws before memory is taken for it.
    slides.resize((size_t)(last + 1));
  } else {
    slides = Slides;
  }
  for (size_t i = 0; i < slides.size(); ++i)
    f.String(f.Listing() ? "Slides[" + std::to_string(i) + "]" : std::string(), slides[i]);
  if (!f.Reading()) return;
  SetBounds(Left(), Top(), w, h);
  for (std::string& s : slides) s = FindDataFile(s);
  // `Slides` is replaced only here, so a failed read leaves the old list.
  Slides = std::move(slides);
  PictureIndex = 0;
  HideSlide();
}

int TProjektor::EditProperties() {
  TProjektor_Dlg d;
  d.Slides = Slides;
  d.Editable = RuntimeEditable;
  d.ShowEditable = userEdit;
  d.Hint = Hint();
  d.Caption = Hint();
  d.HelpContext = HelpContext();
  d.Show();
  int result = Desktop().RunDialog(d, mrCancel);
  if (result == mrOk) {
    SetHint(d.Hint);
    RuntimeEditable = d.Editable;
    Slides = d.Slides;
  }
  // The current slide is loaded again (it may have moved or gone).
  int shown = PictureIndex;
  // Without this, `SetPictureIndex` would see the same index and return at once. If slide 5 was
  // shown and 3 remain, slide 3 appears.
  PictureIndex = -1;
  SetPictureIndex(shown);
  Invalidate();
  return result;
}
