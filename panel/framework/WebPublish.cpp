#include "panel/framework/WebPublish.h"

#include <cstdio>

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/FrontplModel.h"
#include "platform/Paths.h"
#include "services/Globals.h"

int WebClientNo = 0;
std::string WebBaseDir;
std::string WebLinkPrefix;
std::function<void(TFP_Element& e, const std::string& nativePath)> SaveElementJpeg;

namespace {
std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
  if (what.empty()) return s;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}
const char* kCell = "<th><div align=\"left\"><FONT SIZE=\"2\">";
}  // namespace

std::string GetWebName(const TFP_Element& e) { return ReplaceAll(e.QualifiedName, RootDesignName + ".", ""); }

std::string SnapshotName(const TFP_Element& e) { return ReplaceAll(GetWebName(e), ":", " "); }

std::string FormFieldName(const TFP_Element& e) {
  return "Client" + std::to_string(WebClientNo) + ".FPL" + std::to_string(e.FrontplattenNR) + "." + GetWebName(e);
}

std::string DetailsQuery(const TFP_Element& e, int action) {
  return "ClientNo=" + std::to_string(WebClientNo) + "&FPLNo=" + std::to_string(e.FrontplattenNR) +
         "&Control=" + GetWebName(e) + "&Action=" + std::to_string(action);
}

std::string DetailsHref(const TFP_Element& e, int action) {
  return "HREF=\"/Details?" + DetailsQuery(e, action) + "\"";
}

std::string HtmlAreaRect(const TFP_Element& e, int action, const TRect& r, const std::string& title) {
  char coords[64];
  std::snprintf(coords, sizeof coords, "%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
  return std::string("<area shape=\"rect\" coords=\"") + coords + "\" " + DetailsHref(e, action) + "alt=\"" +
         title + "\" title=\"" + title + "\">";
}

std::string HtmlAreaPoly(const TFP_Element& e, int action, const TPoint (&p)[3], const std::string& title) {
  char coords[96];
  std::snprintf(coords, sizeof coords, "%d,%d,%d,%d,%d,%d", p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
  return std::string("<area shape=\"poly\" coords=\"") + coords + "\" " + DetailsHref(e, action) + "alt=\"" +
         title + "\" title=\"" + title + "\">";
}

void WriteHtmlTitleRow(const TFP_Element& e, THtmlLines& lines) {
  lines.push_back(
      "</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC><colgroup><col width=\"40\"><col "
      "width=\"100\"><col width=\"150\"></colgroup><tr>");
  if (SimRunning) {
    lines.push_back(std::string(kCell) + "</div></th>");
    lines.push_back(std::string(kCell) + "</div></th>");
  } else {
    lines.push_back(kCell + e.ElementName + "</div></th>");
    if (e.Block) lines.push_back(kCell + e.Block->GetLabel() + "</div></th>");
  }
  lines.push_back(kCell + e.Hint() + "</div></th>");
  lines.push_back("</tr></table></BR>");
}

void SaveSnapshot(TFP_Element& e) {
  if (!SaveElementJpeg || WebBaseDir.empty()) return;
  std::string path = paths::ToNative(WebBaseDir + "TempFiles\\" + SnapshotName(e) + ".JPG");
  SaveElementJpeg(e, path);
}

void WriteHtmlImageMap(TFP_Element& e, THtmlLines& lines, const THtmlLines& areas) {
  SaveSnapshot(e);
  std::string n = SnapshotName(e);
  lines.push_back("<img src=\"\\TempFiles\\" + n + ".jpg" + "\" border=\"0\" alt=\"" + e.Hint() + "\" usemap=\"#" +
                  n + "\">");
  lines.push_back("<map name=\"" + n + "\">");
  lines.insert(lines.end(), areas.begin(), areas.end());
  lines.push_back("</map>");
}

void WriteHtmlMapPage(TFP_Element& e, THtmlLines& lines, const THtmlLines& extra) {
  WriteHtmlTitleRow(e, lines);
  lines.insert(lines.end(), e.HtmlHeader.begin(), e.HtmlHeader.end());
  lines.push_back("<meta http-equiv=\"refresh\" content=\"3\">");
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.insert(lines.end(), e.HtmlFooter.begin(), e.HtmlFooter.end());
}
