/*
 * Writes the HTML of panel pages and single elements, and passes web actions to the elements they
 * name. For a page, BuildPanelPage refreshes the names, writes the header and lets the root
 * design's BuildWebPage walk its elements and nested designs, gathering either the blocks of the
 * published ones or the page of the one asked for. The name from GetWebName ties both directions
 * together: links and form fields carry it out, and DispatchWebPart compares it with what comes
 * back. Pictures are saved as files under TempFiles, and the HTML refers to them by SnapshotName.
 */
#include "panel/framework/WebPublish.h"

#include <algorithm>
#include <cstdio>

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "panel/framework/Design.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/FrontplModel.h"
#include "platform/Paths.h"
#include "services/Desktop.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Translate.h"

namespace {
// The search goes on behind the inserted text, so a replacement that contains `what` cannot loop;
// an empty `what` would match at every position.
std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
  if (what.empty()) return s;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

// A name put into a link: the characters that would end the attribute, cut the address or change
// the query's parts are percent-encoded; the web server decodes them again.
std::string UrlPart(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // "A&B" becomes "A%26B". Bytes from 0x80 up pass unchanged; read as signed they would count as
  // below 0x20 and give a negative index.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F || c == '%' || c == '&' || c == '+' || c == '#' || c == '"' ||
        c == '<' || c == '>' || c == '\'' || c == '?') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += (char)c;
    }
  }
  return out;
}

const char* kCell = "<th><div align=\"left\"><FONT SIZE=\"2\">";
const char* kWhiteCell = "<th><div align=\"left\"><FONT SIZE=\"2\"><FONT COLOR=#FFFFFF>";

void AddLines(THtmlLines& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}
}  // namespace

// Line breaks are dropped because each entry of a page is sent as one line. Single quotes stay, so
// the result belongs in text or in double-quoted attributes.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r':
      case '\n': break;
      default: out += c;
    }
  }
  return out;
}

// With the root design "Main", "MainModul.Main.Pump" becomes "MainModul.Pump". Without the early
// return the search text would be a lone dot and all separators would vanish.
std::string GetWebName(const TFP_Element& e) {
  // An untitled root design adds no name to the qualified names: then there is nothing to take out.
  if (ProgramSettings().RootDesignName.empty()) return e.QualifiedName;
  return ReplaceAll(e.QualifiedName, ProgramSettings().RootDesignName + ".", "");
}

// The characters replaced would act as path separators or a drive mark in a file name. File and
// link must both take their name from here to match.
std::string SnapshotName(const TFP_Element& e) {
  std::string n = GetWebName(e);
  std::replace_if(
      n.begin(), n.end(), [](char c) { return c == ':' || c == '/' || c == '\\'; }, ' ');
  return n;
}

// Gives for example "Client2.FPL0.MainModul.Pump"; DispatchWebQueryPart later cuts off everything
// before "MainModul".
std::string FormFieldName(const TFP_Element& e) {
  return "Client" + std::to_string(RunState().WebClientNo) + ".FPL" +
         std::to_string(e.FrontplattenNR) + "." + GetWebName(e);
}

// For example "ClientNo=2&FPLNo=0&Control=MainModul.Pump&Action=1"; the name is encoded so that an
// "&" in it does not start a new part.
std::string DetailsQuery(const TFP_Element& e, int action) {
  return "ClientNo=" + std::to_string(RunState().WebClientNo) +
         "&FPLNo=" + std::to_string(e.FrontplattenNR) + "&Control=" + UrlPart(GetWebName(e)) +
         "&Action=" + std::to_string(action);
}

std::string DetailsHref(const TFP_Element& e, int action) {
  return "HREF=\"" + ProgramSettings().WebLinkPrefix + "/Details?" + DetailsQuery(e, action) + "\"";
}

std::string HtmlImageLink(const TFP_Element& e, const std::string& image, const std::string& alt,
                          int action) {
  return "<A " + DetailsHref(e, action) + "><IMG BORDER=\"0\" SRC=\"" + UrlPart(image) +
         "\" Alt=\"" + HtmlEscape(alt) + "\"></A> ";
}

std::string HtmlAreaRect(const TFP_Element& e, int action, const TRect& r,
                         const std::string& title) {
  // Four ints of up to 11 characters, three commas and the terminator need 48 bytes.
  char coords[64];
  std::snprintf(coords, sizeof coords, "%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
  std::string t = HtmlEscape(title);
  return std::string("<area shape=\"rect\" coords=\"") + coords + "\" " + DetailsHref(e, action) +
         "alt=\"" + t + "\" title=\"" + t + "\">";
}

std::string HtmlAreaPoly(const TFP_Element& e, int action, const TPoint (&p)[3],
                         const std::string& title) {
  char coords[96];
  std::snprintf(coords, sizeof coords, "%d,%d,%d,%d,%d,%d", p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X,
                p[2].Y);
  std::string t = HtmlEscape(title);
  return std::string("<area shape=\"poly\" coords=\"") + coords + "\" " + DetailsHref(e, action) +
         "alt=\"" + t + "\" title=\"" + t + "\">";
}

void WriteHtmlTitleRow(const TFP_Element& e, THtmlLines& lines) {
  lines.push_back(
      "</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC><colgroup><col width=\"40\"><col "
      "width=\"100\"><col width=\"150\"></colgroup><tr>");
  if (RunState().SimRunning) {
    lines.push_back(std::string(kCell) + "</div></th>");
    lines.push_back(std::string(kCell) + "</div></th>");
  } else {
    lines.push_back(kCell + HtmlEscape(e.ElementName) + "</div></th>");
    if (e.Block) lines.push_back(kCell + HtmlEscape(e.Block->GetLabel()) + "</div></th>");
  }
  lines.push_back(kCell + HtmlEscape(e.Hint()) + "</div></th>");
  lines.push_back("</tr></table></BR>");
}

void SaveSnapshot(TFP_Element& e) {
  // Without a base folder there is nowhere to save; TWebLinkSession sets it from the line the
  // server sends.
  if (ProgramSettings().WebBaseDir.empty()) return;
  TElementSnapshot shot{
      e, paths::ToNative(ProgramSettings().WebBaseDir + "TempFiles\\" + SnapshotName(e) + ".JPG")};
  Desktop().RunDialog(shot, 0);
}

void WriteHtmlImageMap(TFP_Element& e, THtmlLines& lines, const THtmlLines& areas) {
  // Saved first, so the picture is there when the browser asks for it. The usemap reference and
  // the map's name must stay the same text, or the areas lose their effect.
  SaveSnapshot(e);
  std::string n = SnapshotName(e);
  lines.push_back("<img src=\"\\TempFiles\\" + UrlPart(n) + ".jpg" + "\" border=\"0\" alt=\"" +
                  HtmlEscape(e.Hint()) + "\" usemap=\"#" + HtmlEscape(n) + "\">");
  lines.push_back("<map name=\"" + HtmlEscape(n) + "\">");
  AddLines(lines, areas);
  lines.push_back("</map>");
}

void WriteHtmlMapPage(TFP_Element& e, THtmlLines& lines, const THtmlLines& extra) {
  e.WriteHtmlTitleRow(lines);
  AddLines(lines, e.HtmlHeader);
  lines.push_back("<meta http-equiv=\"refresh\" content=\"3\">");
  AddLines(lines, extra);
  AddLines(lines, e.HtmlFooter);
}

// Asks whether the element would be published if its own flag were set, by setting it for the one
// question and putting the old value back.
bool CanBePublished(TFP_Element& e) {
  if (e.IsPublished()) return true;
  bool was = e.WebPublish;
  e.WebPublish = true;
  bool can = e.IsPublished();
  e.WebPublish = was;
  return can;
}

// ---- the element base's hooks ----------------------------------------------------------------

void TFP_Element::WriteHtmlBlock(THtmlLines& lines) {
  if (WebTitle) WriteHtmlTitleRow(lines);
  AddLines(lines, HtmlHeader);
  WriteHtmlBody(lines);
  AddLines(lines, HtmlFooter);
}

void TFP_Element::WriteHtmlPage(THtmlLines& lines) {
  // Written whatever WebTitle says; that flag counts in WriteHtmlBlock.
  WriteHtmlTitleRow(lines);
  AddLines(lines, HtmlHeader);
  // No picture is taken here: the page shows the file last saved, which HandleWebAction renews on
  // code 1. The page reloads itself every 3 seconds.
  lines.push_back("<meta http-equiv=\"refresh\" content=\"3\"><img src=\"/TempFiles/" +
                  UrlPart(SnapshotName(*this)) + ".jpg\" Alt=\"" + HtmlEscape(Hint()) + "\"> ");
  WriteHtmlExtra(lines);
  AddLines(lines, HtmlFooter);
}

void TFP_Element::WriteHtmlBody(THtmlLines& lines) {
  SaveSnapshot(*this);
  lines.push_back(HtmlImageLink(*this, "\\TempFiles\\" + SnapshotName(*this) + ".jpg", Hint(), 1));
  WriteHtmlExtra(lines);
}

// The leading :: picks the free function; without it the name would mean this method, which takes
// one argument.
void TFP_Element::WriteHtmlTitleRow(THtmlLines& lines) { ::WriteHtmlTitleRow(*this, lines); }

void TFP_Element::HandleWebAction(int code) {
  if (code == 1) SaveSnapshot(*this);
}

int TFP_Element::ShowWebDialog() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(Hint());
  dlg.SetHelpContext(48100);
  TPropSheet& sheet = dlg.Sheet();
  // The rows edit staged copies; OK takes them over.
  TFieldRows<TFP_Element> rows(*this, WebFields());
  sheet.AddCaptionProp("Web");
  for (const char* name : {"Publish", "WebTitle", "WebSortOrder", "HtmlHeader", "HtmlFooter"})
    rows.Add(sheet, name);
  int result = dlg.ShowModal();
  if (result == mrOk) rows.Commit();
  return result;
}

// ---- the design's page building and request dispatch -----------------------------------------

bool TDesign::IsPublished() const {
  // One published element inside is enough: BuildWebPage skips unpublished designs and would
  // otherwise not reach it. With OnProperties set the answer is yes regardless.
  if (OnProperties) return true;
  for (const TFP_Element* e : elements_)
    if (e->IsPublished()) return true;
  return false;
}

void TDesign::WriteHtmlTitleRow(THtmlLines& lines) {
  if (WebTitle) lines.push_back("</BR></BR>");
  lines.push_back(
      "<table border=\"0\" width=\"100%\" bgcolor=#666666><colgroup><col width=\"40\"><col "
      "width=\"100\"><col "
      "width=\"150\"></colgroup><tr>");
  const std::string end = "</div></th>";
  if (RunState().SimRunning) {
    lines.push_back(kWhiteCell + end);
    lines.push_back(kWhiteCell + end);
    lines.push_back(kWhiteCell + HtmlEscape(ElementName) + end);
  } else {
    lines.push_back(kWhiteCell + end);
    lines.push_back(kWhiteCell + HtmlEscape(GetWebName(*this)) + end);
    lines.push_back(kWhiteCell + HtmlEscape(ElementName) + end);
  }
  lines.push_back("</tr></table>");
}

void TDesign::WriteHtmlPage(THtmlLines& lines) {
  TFP_Element::WriteHtmlPage(lines);
  BuildWebPage(-1, std::string(), lines);
}

void TDesign::BuildWebPage(int panel, const std::string& webName, THtmlLines& lines) {
  // Sorting a copy leaves the design's own order alone. The sort is stable, so elements with equal
  // WebSortOrder keep the order they have in the design.
  std::vector<TFP_Element*> order = elements_;
  std::stable_sort(order.begin(), order.end(), [](const TFP_Element* a, const TFP_Element* b) {
    return a->WebSortOrder < b->WebSortOrder;
  });
  for (TFP_Element* e : order) {
    if ((panel >= 0 && e->FrontplattenNR != panel) || !e->IsPublished()) continue;
    TDesign* d = dynamic_cast<TDesign*>(e);
    if (!webName.empty()) {
      if (GetWebName(*e) == webName) e->WriteHtmlPage(lines);
      if (d) d->BuildWebPage(panel, webName, lines);
    } else if (d) {
      if (d->WebTitle) d->WriteHtmlTitleRow(lines);
      AddLines(lines, d->HtmlHeader);
      // The panel number is dropped: once the design belongs to the page, its published contents
      // come along whatever their own number.
      d->BuildWebPage(-1, std::string(), lines);
      AddLines(lines, d->HtmlFooter);
      if (d->WebTitle) lines.push_back("<HR>");
    } else {
      if (e->WebTitle) lines.push_back("</BR>");
      e->WriteHtmlBlock(lines);
    }
  }
}

// Applies the same panel and published filters as the named search in BuildWebPage, so that a page
// is promised just when an element will be found for it. Change both together.
bool TDesign::HasWebElement(int panel, const std::string& webName) const {
  for (const TFP_Element* e : elements_) {
    if ((panel >= 0 && e->FrontplattenNR != panel) || !e->IsPublished()) continue;
    if (GetWebName(*e) == webName) return true;
    if (auto* d = dynamic_cast<const TDesign*>(e); d && d->HasWebElement(panel, webName))
      return true;
  }
  return false;
}

void TDesign::DispatchWebRequest(const std::string& query, int code) {
  constexpr size_t kPartLimit = 1000;
  size_t from = 0;
  bool first = true;
  while (true) {
    size_t amp = query.find('&', from);
    std::string part =
        query.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
    if (!first && part.size() > kPartLimit) part.resize(kPartLimit);
    first = false;
    DispatchWebQueryPart(part, code);
    if (amp == std::string::npos) break;
    from = amp + 1;
  }
}

// "Client2.FPL0.MainModul.Pump=5" gives the key "MainModul.Pump" and the value "5". The split is
// at the first "=", so "a=b=c" has the value "b=c"; a part without one is all key, with an empty
// value.
void TDesign::DispatchWebQueryPart(std::string part, int code) {
  if (size_t at = part.find("MainModul"); at != std::string::npos) part = part.substr(at, 1000);
  size_t eq = part.find('=');
  DispatchWebPart(part.substr(0, eq), eq == std::string::npos ? std::string() : part.substr(eq + 1),
                  code);
}

void TDesign::DispatchWebPart(const std::string& key, const std::string& value, int code) {
  // By index: an action may not add or remove elements, but the list is not trusted to stay put.
  for (size_t i = 0; i < elements_.size(); ++i) {
    TFP_Element* e = elements_[i];
    if (GetWebName(*e) == key && e->IsPublished()) {
      // Code 12 carries a submitted value; other codes reach the element without it.
      if (code == 12) e->ApplyWebSubmit(value);
      else e->HandleWebAction(code);
    }
    // The entry is compared by pointer before e is used again, since the action may have removed
    // it.
    if (i < elements_.size() && elements_[i] == e)
      if (auto* d = dynamic_cast<TDesign*>(e)) d->DispatchWebPart(key, value, code);
  }
}

// ---- the window's panel page ------------------------------------------------------------------

void TFrontplatteModel::RefreshWebNames() {
  if (!RootDesign) return;
  // GetWebName takes RootDesignName out of the qualified names, so both must be renewed together
  // after a rename.
  ProgramSettings().RootDesignName = RootDesign->ElementName;
  RootDesign->SetQualifiedName("MainModul", std::string());
}

bool TFrontplatteModel::PublishesPage(int panel, const std::string& webName) {
  // Without tabs there is still one page, number 0.
  if (!RootDesign || panel < 0 || panel >= std::max(1, Tabs.Count())) return false;
  RefreshWebNames();
  return webName.empty() || RootDesign->HasWebElement(panel, webName);
}

void TFrontplatteModel::BuildPanelPage(int panel, const std::string& webName, THtmlLines& lines) {
  if (!RootDesign) return;
  RefreshWebNames();
  WritePageHeader(panel, lines);
  RootDesign->BuildWebPage(panel, webName, lines);
}

void TFrontplatteModel::WritePageHeader(int panel, THtmlLines& lines) {
  lines.push_back("<BASEFONT SIZE=\"2\">");
  TColor back = !RootDesign || RootDesign->BackgroundFollowsPanel ? ProgramSettings().PanelColor
                                                                  : RootDesign->HintergrundFarbe;
  lines.push_back("<BODY BGCOLOR=" + ColorToHtml(back) + ">");
  const bool tabs = Tabs.Count() > 1;
  std::string title = HtmlEscape(Caption);
  if (tabs && panel >= 0 && panel < Tabs.Count())
    title += " - " + HtmlEscape(Tabs.Tabs[(size_t)panel]);
  lines.push_back("<TITLE>" + title + "</TITLE>");
  lines.push_back("<FONT Size=\"5\">" + HtmlEscape(Caption) + "</FONT></BR></BR>");
  if (tabs) {
    lines.push_back(" | ");
    for (int i = 0; i < Tabs.Count(); ++i) {
      lines.push_back(i == panel ? "<span style=\"font-weight:bold\">"
                                 : "<span style=\"font-weight:normal\">");
      lines.push_back("<A HREF=\"" + ProgramSettings().WebLinkPrefix + "/Front?ClientNo=" +
                      std::to_string(RunState().WebClientNo) + "&FPLNo=" + std::to_string(i) +
                      "\">" + HtmlEscape(Tabs.Tabs[(size_t)i]) + "</A>");
      lines.push_back("</span> | ");
    }
  }
  // Refers to the copy of the help file that TWebLinkSession::FinishName puts into TempFiles.
  if (HelpBtnOption)
    lines.push_back("<a href=\"\\TempFiles\\" + UrlPart(paths::ExtractFileName(HelpFile)) +
                    "\">Help</a>");
  lines.push_back("</BR>");
}
