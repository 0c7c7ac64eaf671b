#pragma once
// What every element writes for the panel's web pages: its names there, the links of its image
// maps, its grey title row and its snapshot. The web link sets the globals before it asks for a
// page; element classes add their image maps and forms on top of these helpers.
#include <functional>
#include <string>
#include <vector>

#include "core/Canvas.h"

class TFP_Element;

// The current web client's number and the web server's base folder (with a trailing separator).
extern int WebClientNo;
extern std::string WebBaseDir;
// Put before "/Front" and "/Submit" in links; empty.
extern std::string WebLinkPrefix;

using THtmlLines = std::vector<std::string>;

// The element's qualified name without the root design's name and its point.
std::string GetWebName(const TFP_Element& e);
// The web name with every ":" made a blank.
std::string SnapshotName(const TFP_Element& e);
// "Client" + client + ".FPL" + panel + "." + web name: the name of the element's form fields.
std::string FormFieldName(const TFP_Element& e);
std::string DetailsQuery(const TFP_Element& e, int action);
std::string DetailsHref(const TFP_Element& e, int action);
std::string HtmlAreaRect(const TFP_Element& e, int action, const TRect& r, const std::string& title);
std::string HtmlAreaPoly(const TFP_Element& e, int action, const TPoint (&p)[3], const std::string& title);
// The grey row with the element's name, its block's label and its hint.
void WriteHtmlTitleRow(const TFP_Element& e, THtmlLines& lines);
// The snapshot picture, then an image map of the given areas (lines made by HtmlAreaRect/Poly).
void WriteHtmlImageMap(TFP_Element& e, THtmlLines& lines, const THtmlLines& areas);
// A detail page of a picture with its map: title row, the header lines, a refresh every three
// seconds, the map, the footer lines.
void WriteHtmlMapPage(TFP_Element& e, THtmlLines& lines, const THtmlLines& extra);

// Writes the element's picture as a JPEG file (native path). The widget side installs it;
// without it no snapshot is written.
extern std::function<void(TFP_Element& e, const std::string& nativePath)> SaveElementJpeg;
// Saves the snapshot into the "TempFiles" folder of `WebBaseDir`.
void SaveSnapshot(TFP_Element& e);
