#pragma once
// What every element writes for the panel's web pages: its names there, the links of its image
// maps, its snapshot, and the pages the design and the window build from them. The web link
// (panel/framework/WebLink.h) sets the globals before it asks for a page; element classes add
// their image maps and forms on top of these helpers (the virtual hooks are on TFP_Element).
// Texts inserted into the HTML are escaped; the header and footer lines of an element are HTML
// the user wrote and go out as they are.
#include <functional>
#include <string>
#include <vector>

#include "core/Canvas.h"
#include "services/Globals.h"

class TFP_Element;
class TDesign;

using THtmlLines = std::vector<std::string>;

// Text put into HTML: &, <, >, " escaped, CR and LF removed.
std::string HtmlEscape(const std::string& text);

// The element's qualified name without the root design's name and its point.
std::string GetWebName(const TFP_Element& e);
// The web name with every ":" made a blank (and "/" and "\" too, so that the file stays inside
// the snapshot folder).
std::string SnapshotName(const TFP_Element& e);
// "Client" + client + ".FPL" + panel + "." + web name: the name of the element's form fields.
std::string FormFieldName(const TFP_Element& e);
std::string DetailsQuery(const TFP_Element& e, int action);
// HREF="/Details?..." (escaped for the attribute).
std::string DetailsHref(const TFP_Element& e, int action);
// The image linked to the details of `action`.
std::string HtmlImageLink(const TFP_Element& e, const std::string& image, const std::string& alt,
                          int action);
std::string HtmlAreaRect(const TFP_Element& e, int action, const TRect& r,
                         const std::string& title);
std::string HtmlAreaPoly(const TFP_Element& e, int action, const TPoint (&p)[3],
                         const std::string& title);
// The grey row with the element's name, its block's label and its hint (the base's).
void WriteHtmlTitleRow(const TFP_Element& e, THtmlLines& lines);
// Saves the snapshot, then the picture with an image map of the given areas (lines made by
// HtmlAreaRect/Poly).
void WriteHtmlImageMap(TFP_Element& e, THtmlLines& lines, const THtmlLines& areas);
// A detail page of a picture with its map: title row, the header lines, a refresh every three
// seconds, the map, the footer lines.
void WriteHtmlMapPage(TFP_Element& e, THtmlLines& lines, const THtmlLines& extra);

// Whether the element is published, or would be with its `WebPublish` set (the dialog's test
// whether to offer the web entry at all).
bool CanBePublished(TFP_Element& e);

// A request to the desktop: paint the element as its view shows it and write it as a JPEG file
// (native path). The widget side takes it as a dialog of the desktop; headless no snapshot is
// written.
struct TElementSnapshot {
  TFP_Element& Element;
  std::string NativePath;
};
// Saves the snapshot as "TempFiles/<snapshot name>.JPG" in `WebBaseDir`.
void SaveSnapshot(TFP_Element& e);
