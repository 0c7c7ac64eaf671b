// The recorder file of the y(t) recorder: plain text, one item per line, CR LF. Floating values in
// the fixed scientific form of 23 characters with a point as decimal separator.
//
// A file is read and checked completely before anything on the chart changes, so a corrupt or
// truncated file gives a message and leaves the recording as it was. Writing is atomic.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Geometry.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "panel/recorders/GrfFile.h"
#include "platform/Paths.h"
#include "services/Formats.h"
#include "services/Translate.h"
#include "services/Desktop.h"

namespace {
constexpr const char* kVersionMarker = "#FileVersion";
constexpr int kWriterVersion = 40;
}  // namespace

// Formats the magnitude and puts the sign in front afterwards, so negative zero keeps its minus
// and every finite value comes out equally wide: 1234.5 gives " 1.23450000000000E+0003". NaN and
// the infinities become four-character words that ParseGrfFloat recognises.
std::string GrfFloat(double v) {
  if (std::isnan(v)) return " NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : " INF";
  char buf[64];
  // std::to_chars ignores the locale, so the separator is a point whatever the system settings
  // are.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string s(buf, r.ptr);  // "1.23456789012345e+03"
  size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  // std::to_chars writes an exponent as short as two digits; it is read back as a number, sign
  // included, and padded to four, so "e+03" becomes "E+0003".
  int exp = std::atoi(s.c_str() + e + 1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return std::string(v < 0 || (v == 0 && std::signbit(v)) ? "-" : " ") + mant + tail;
}

// Tolerates blanks around the number, a comma as separator and a leading plus. The rest of the
// line must be one number: "12 kg" fails. `out` is written only on success.
bool ParseGrfFloat(const std::string& line, double& out) {
  size_t b = line.find_first_not_of(" \t");
  size_t e = line.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string s = line.substr(b, e - b + 1);
  for (char& c : s)
    if (c == ',') c = '.';
  if (s == "NAN") return out = std::nan(""), true;
  if (s == "INF" || s == "+INF") return out = INFINITY, true;
  if (s == "-INF") return out = -INFINITY, true;
  const char* p = s.c_str();
  // std::from_chars does not accept a leading plus.
  if (*p == '+') ++p;
  const char* end = s.c_str() + s.size();
  double v = 0;
  auto r = std::from_chars(p, end, v);
  // Tested before the range error because std::from_chars also moves ptr past a number it cannot
  // represent; trailing text is thus refused in both cases.
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Fifteen digits round the largest values up past the double range (the largest one is
    // written " 1.79769313486232E+0308"): such a value is the largest double of its sign, one
    // too small for a double is zero.
    size_t e = s.find_first_of("eE");
    // The sign of the exponent tells overflow from underflow: "1E-0400" becomes 0,
    // "-1.79769313486232E+0308" the negative of the largest double.
    bool tiny = e != std::string::npos && e + 1 < s.size() && s[e + 1] == '-';
    bool negative = *p == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::max();
    out = negative ? -v : v;
    return true;
  }
  if (r.ec != std::errc()) return false;
  out = v;
  return true;
}

// Unlike ParseGrfFloat this parses straight into `out`, so "12x" returns false but leaves 12
// behind; use the value only after true. Numbers beyond 64 bits fail.
bool ParseGrfInt(const std::string& line, int64_t& out) {
  size_t b = line.find_first_not_of(" \t");
  size_t e = line.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string s = line.substr(b, e - b + 1);
  const char* p = s.c_str();
  if (*p == '+') ++p;
  auto r = std::from_chars(p, s.c_str() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.c_str() + s.size();
}

// A line end closes a line and does not open another: "a\r\nb\r\n" gives two lines, "a\r\n\r\n"
// gives "a" and an empty one. Empty text gives no lines, and a last line without a line end still
// counts.
std::vector<std::string> SplitGrfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    size_t cut = end > pos && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(pos, cut - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// ============================================================================ reading

namespace {

// Hands out the lines in order and turns each failure into a message with its line number. It
// keeps a reference to the vector, which must outlive the reader.
class LineReader {
public:
  explicit LineReader(const std::vector<std::string>& lines) : lines_(lines) {}
  bool Next(std::string& s) {
    if (i_ >= lines_.size()) return Fail("the file ends too early");
    s = lines_[i_++];
    return true;
  }
  bool Float(double& v) {
    std::string s;
    if (!Next(s)) return false;
    return ParseGrfFloat(s, v) || Fail("a number was expected");
  }
  bool Int(int64_t& v, int64_t lo, int64_t hi) {
    std::string s;
    if (!Next(s)) return false;
    if (!ParseGrfInt(s, v)) return Fail("a whole number was expected");
    return (v >= lo && v <= hi) || Fail("a count is out of range");
  }
  size_t Left() const { return lines_.size() - i_; }
  // i_ is the index of the next line and therefore the 1-based number of the line just read, which
  // is the one reported. Only the first reason is kept; later calls still return false.
  bool Fail(const char* why) {
    if (error.empty()) error = std::string(why) + " (line " + std::to_string(i_) + ")";
    return false;
  }
  std::string error;

private:
  const std::vector<std::string>& lines_;
  size_t i_ = 0;
};

}  // namespace

bool ParseGrf(const std::string& text, TGrfData& d, std::string& error) {
  std::vector<std::string> lines = SplitGrfLines(text);
  LineReader r(lines);
  auto fail = [&] {
    error = r.error;
    return false;
  };
  std::string first;
  if (!r.Next(first)) return fail();
  // Files of the earliest layout begin with the x unit instead of the timebase index.
  std::string trimmed = first;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
  long double idx = TextToFloat(first);
  int64_t index = RoundHalfEven(idx);
  // A first line that rounds to 0 without being a plain "0" is itself the x unit; the timebase
  // index is then set to 6 and no further line is read for the unit. Trailing blanks after the 0
  // are allowed.
  if (index == 0 && trimmed != "0") {
    d.TimebaseIndex = 6;
    d.XUnit = first;
  } else {
    if (index < -32768 || index > 32767)
      return r.Fail("the timebase index is out of range"), fail();
    d.TimebaseIndex = (int)index;
    if (!r.Next(d.XUnit)) return fail();
  }
  if (!r.Next(d.YUnit)) return fail();
  for (double* v : {&d.XLow, &d.XHigh, &d.YLow, &d.YHigh, &d.XLimitLow, &d.XLimitHigh, &d.YLimitLow,
                    &d.YLimitHigh})
    if (!r.Float(*v)) return fail();
  std::string head;
  if (!r.Next(head)) return fail();
  // Headline and version share a line: "Test#FileVersion40" gives the headline "Test" and version
  // 40. Without the marker the whole line is the headline and the version stays 0.
  size_t mark = head.find(kVersionMarker);
  d.Version = 0;
  d.Headline = head;
  if (mark != std::string::npos) {
    d.Headline = head.substr(0, mark);
    int64_t v = 0;
    if (!ParseGrfInt(head.substr(mark + std::strlen(kVersionMarker), 10), v) || v < 0 ||
        v > 1000000)
      return r.Fail("the file version is not a number"), fail();
    d.Version = (int)v;
  }
  // Only files from version 40 on have the two lines for time mode and start time. For older ones
  // HasTime stays false and the next line is already the comment count.
  if (d.Version >= 40) {
    int64_t mode = 0;
    if (!r.Int(mode, 0, 2)) return fail();
    d.TimeMode = (TTimeMode)mode;
    if (!r.Float(d.StartZeit)) return fail();
    d.HasTime = true;
  }
  int64_t n = 0;
  // A comment takes one line, so a count above the lines left must be wrong. Checking this before
  // resize keeps a corrupt count from allocating a huge vector. Left() is taken before the count
  // line itself is read, so the bound is one too generous, and the loop below still fails if lines
  // run out.
  if (!r.Int(n, 0, (int64_t)r.Left())) return fail();
  d.CommentLines.resize((size_t)n);
  for (auto& l : d.CommentLines)
    if (!r.Next(l)) return fail();
  int64_t curves = 0;
  if (!r.Int(curves, 0, TFPGraf::kChannels))
    return r.Fail("more curves than the recorder has"), fail();
  d.Curves.resize((size_t)curves);
  for (auto& c : d.Curves) {
    int64_t color = 0, m = 0;
    if (!r.Next(c.Note) || !r.Next(c.Name) || !r.Int(color, INT32_MIN, INT32_MAX)) return fail();
    c.Color = (TColor)color;
    // Each point takes two lines, X then Y, hence half of the lines left as the bound.
    if (!r.Int(m, 0, (int64_t)r.Left() / 2)) return fail();
    c.Points.resize((size_t)m);
    for (ChartPoint& p : c.Points)
      if (!r.Float(p.X) || !r.Float(p.Y)) return fail();
  }
  int64_t a = 0;
  // An annotation takes five lines: its text and four coordinates.
  if (!r.Int(a, 0, (int64_t)r.Left() / 5)) return fail();
  d.Annotations.resize((size_t)a);
  for (auto& k : d.Annotations)
    if (!r.Next(k.Text) || !r.Float(k.LabelX) || !r.Float(k.LabelY) || !r.Float(k.PointX) ||
        !r.Float(k.PointY))
      return fail();
  return true;
}

// ============================================================================ the element's side

std::string TFPGraf::GrfText() const {
  // The order of the lines is the format: ParseGrf reads them by position, so a line added or
  // moved here needs the same change there, and a raised kWriterVersion if older files are to stay
  // readable.
  std::string s;
  auto line = [&s](const std::string& l) {
    s += l;
    s += "\r\n";
  };
  line(std::to_string(TimebaseIndex));
  line(Chart.XUnitLabel.Caption());
  line(Chart.YUnitLabel.Caption());
  for (long double v :
       {Chart.Raster.XLow, Chart.Raster.XHigh, Chart.Raster.YLow, Chart.Raster.YHigh})
    line(GrfFloat((double)v));
  for (double v : {Chart.XLimitLow, Chart.XLimitHigh, Chart.YLimitLow, Chart.YLimitHigh})
    line(GrfFloat(v));
  // The number written here makes ParseGrf expect the time mode and start time that follow.
  line(Chart.Headline + kVersionMarker + std::to_string(kWriterVersion));
  line(std::to_string((int)Chart.TimeMode));
  line(GrfFloat(Chart.StartZeit));
  line(std::to_string(Chart.CommentLines.size()));
  for (const auto& l : Chart.CommentLines) line(l);
  // All channels are written, also those without points, which get a count of 0. The position in
  // the file is therefore the channel number on import.
  line(std::to_string(kChannels));
  for (int c = 0; c < kChannels; ++c) {
    const TKurve& k = *Chart.Curves[(size_t)c];
    line(k.Note);
    line(k.Name);
    line(std::to_string(k.Color));
    line(std::to_string(Channels[(size_t)c].size()));
    for (const ChartPoint& p : Channels[(size_t)c]) {
      line(GrfFloat(p.X));
      line(GrfFloat(p.Y));
    }
  }
  line(std::to_string(Chart.Raster.Annotations.size()));
  for (const auto& a : Chart.Raster.Annotations) {
    line(a->Caption());
    for (long double v : {a->LabelX, a->LabelY, a->PointX, a->PointY}) line(GrfFloat((double)v));
  }
  return s;
}

// Writes GrfText() in one go. On failure the message is kept in LastFileError as well as shown,
// with the file name as the caller gave it, not the native path.
bool TFPGraf::ExportGrf(const std::string& fileName) {
  std::string native = paths::ToNative(fileName);
  std::string text = GrfText();
  paths::CreateParentFolders(native);
  int err = paths::ReplaceFileAtomic(native, text.data(), text.size());
  if (err == 0) {
    LastFileError.clear();
    return true;
  }
  // The French text is split after \xE9 because a hex escape takes in all hex digits that follow,
  // and the "c" of "crire" is one.
  LastFileError =
      ByLanguage("Die Datei kann nicht geschrieben werden: ", "The file cannot be written: ",
                 "Impossible d'\xE9"
                 "crire le fichier : ") +
      fileName + " (" + paths::FileErrorText(err) + ")";
  ShowUserError(LastFileError);
  return false;
}

// Everything is parsed into the local `d` first; the chart is touched only after the error exit,
// so a failed import returns with the old recording in place.
bool TFPGraf::ImportGrf(const std::string& fileName) {
  std::string text;
  int err = paths::ReadRegularFile(paths::ToNative(fileName), text, 512u << 20);
  TGrfData d;
  std::string why;
  if (err != 0) {
    why = paths::FileErrorText(err);
  } else if (!ParseGrf(text, d, why)) {
    why = ByLanguage("keine g\xFCltige Schreiberdatei: ", "not a valid recorder file: ",
                     "fichier d'enregistreur invalide : ") +
          why;
  }
  // An empty `why` stands for success; both the read error and the parse error put their reason
  // there.
  if (!why.empty()) {
    LastFileError = ByLanguage("Die Datei kann nicht gelesen werden: ", "The file cannot be read: ",
                               "Impossible de lire le fichier : ") +
                    fileName + " (" + why + ")";
    ShowUserError(LastFileError);
    return false;
  }
  LastFileError.clear();
  // The old recording goes first, then the timebase is applied, and only then are units, limits
  // and zoom range set, so the values from the file have the last word over anything ApplyTimebase
  // sets.
  ClearRecording();
  TimebaseIndex = d.TimebaseIndex;
  ApplyTimebase();
  Chart.XUnitLabel.SetCaption(d.XUnit);
  Chart.YUnitLabel.SetCaption(d.YUnit);
  Chart.XLimitLow = d.XLimitLow;
  Chart.XLimitHigh = d.XLimitHigh;
  Chart.YLimitLow = d.YLimitLow;
  Chart.YLimitHigh = d.YLimitHigh;
  Chart.Headline = d.Headline;
  if (d.HasTime) {
    Chart.SetTimeMode(d.TimeMode);
    Chart.SetStartZeit(d.StartZeit);
  }
  Chart.SetZoomRange(d.XLow, d.XHigh, d.YLow, d.YHigh);
  Chart.CommentLines = d.CommentLines;
  // ParseGrf has limited the number of curves to kChannels, so `c` is a valid channel. With fewer
  // curves in the file, this loop leaves the note, name and colour of the remaining ones alone.
  for (size_t c = 0; c < d.Curves.size(); ++c) {
    TKurve& k = *Chart.Curves[c];
    k.Note = d.Curves[c].Note;
    k.Name = d.Curves[c].Name;
    k.Color = d.Curves[c].Color;
    for (const ChartPoint& p : d.Curves[c].Points) AddPoint((int)c, p.X, p.Y);
  }
  for (const auto& a : d.Annotations) {
    // Created at a dummy position; the coordinates from the file are then written straight into
    // the fields, and RasterChanged follows once after the last annotation.
    TKommentar& k = Chart.Raster.AddAnnotationAt(0, 0);
    k.SetCaption(a.Text);
    k.LabelX = a.LabelX;
    k.LabelY = a.LabelY;
    k.PointX = a.PointX;
    k.PointY = a.PointY;
  }
  Chart.RasterChanged();
  return true;
}
