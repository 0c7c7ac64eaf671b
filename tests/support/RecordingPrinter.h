#pragma once
// A printer that prints each page onto a recording canvas of the test's choice (ElementCanvas,
// RecordingCanvas), so a test reads what the paint code drew; it counts the pages and keeps the
// last title. `Count`, `Page` and `Name` say what the desktop's printer list shows.
#include <functional>
#include <string>

#include "panel/framework/PreviewDlg.h"

template <class C>
class RecordingPrinter : public TPrinterSeam {
public:
  int Pages = 0;
  std::string Title;
  C Canvas;
  int index = -1, orientation = 0;
  int Count = 1;
  TSize Page{4000, 6000};
  std::string Name = "fake";

  int PrinterCount() override { return Count; }
  int PrinterIndex() override { return index; }
  void SetPrinterIndex(int i) override { index = i; }
  int Orientation() override { return orientation; }
  void SetOrientation(int o) override { orientation = o; }
  std::string PrinterName() override { return Name; }
  TSize PageSize() override { return Page; }
  bool PrintPage(const std::string& title,
                 const std::function<void(TCanvas&, TSize)>& paint) override {
    ++Pages;
    Title = title;
    paint(Canvas, PageSize());
    return true;
  }
};
