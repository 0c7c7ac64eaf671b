#pragma once
// Renders onto a QImage through QtCanvas under the offscreen platform, and reads pixels back.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/Canvas.h"
#include "core/ui/QtCanvas.h"
#include "services/ui/EventDispatcher.h"

class PaintTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "test_core_ui";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) MakeApplication(argc, argv);
  }

  static constexpr TColor kBackground = RGB(255, 255, 246);

  // A fresh image of w x h pixels in the board background; `draw` paints on it through a
  // canvas with one logical unit per pixel unless it sets another mapping.
  QImage Render(int w, int h, const std::function<void(QtCanvas&)>& draw) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QtCanvas::ToQColor(kBackground));
    QPainter p(&img);
    QtCanvas canvas(p);
    draw(canvas);
    p.end();
    return img;
  }

  static TColor Px(const QImage& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return -1;
    QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
  }

  // Largest channel difference.
  static int Distance(TColor a, TColor b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
  }

  static std::string Hex(TColor c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "RGB(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
  }

  // Pixel (x, y) has colour `want` within `tol` per channel.
  static ::testing::AssertionResult IsColor(const QImage& img, int x, int y, TColor want,
                                            int tol = 8) {
    TColor got = Px(img, x, y);
    if (got >= 0 && Distance(got, want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << Hex(got) << ", expected " << Hex(want);
  }

  // Number of pixels in [l, r) x [t, b) within `tol` of `want`.
  static int CountColor(const QImage& img, int l, int t, int r, int b, TColor want, int tol = 24) {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        TColor c = Px(img, x, y);
        if (c >= 0 && Distance(c, want) <= tol) ++n;
      }
    return n;
  }
};
