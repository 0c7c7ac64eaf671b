#pragma once
// The text form of recorder files: numbers, lines and the parsed content of a file.
#include <string>
#include <vector>

#include "panel/recorders/Schreiber_Axes.h"
#include "panel/recorders/Schreiber_Kurve.h"

// " 1.23456789012345E+0003": sign or blank, one digit, point, 14 digits, E, sign, 4 digits.
std::string GrfFloat(double v);
bool ParseGrfFloat(const std::string& line, double& out);
bool ParseGrfInt(const std::string& line, int64_t& out);
// Lines ending in CR LF (a lone LF is accepted too).
std::vector<std::string> SplitGrfLines(const std::string& text);

struct TGrfData {
  int TimebaseIndex = 0;
  std::string XUnit, YUnit;
  double XLow = 0, XHigh = 0, YLow = 0, YHigh = 0;
  double XLimitLow = 0, XLimitHigh = 0, YLimitLow = 0, YLimitHigh = 0;
  std::string Headline;
  int Version = 0;
  bool HasTime = false;
  TTimeMode TimeMode = tmZeit;
  double StartZeit = 0;
  std::vector<std::string> CommentLines;
  struct Curve {
    std::string Note, Name;
    TColor Color = 0;
    std::vector<ChartPoint> Points;
  };
  std::vector<Curve> Curves;
  struct Annotation {
    std::string Text;
    double LabelX = 0, LabelY = 0, PointX = 0, PointY = 0;
  };
  std::vector<Annotation> Annotations;
};

// The whole file; false with the reason (and the line) when it is not a complete recorder file.
bool ParseGrf(const std::string& text, TGrfData& data, std::string& error);
