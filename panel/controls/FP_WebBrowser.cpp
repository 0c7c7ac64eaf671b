/*
 * Shows one web address in a browser control that is handed in from outside and owned by the
 * element. CreateBrowser replaces the control and starts the navigation, and FreeBrowser drops it
 * together with the page picture. A record read into the element sets its size and then asks
 * through RemakeBrowser for a new control. Without a control the element still paints its frame
 * and writes its link.
 */
#include "panel/controls/FP_WebBrowser.h"

#include "panel/framework/ElementDialog.h"

#include <algorithm>

#include "services/FieldBinding.h"
#include "services/Props.h"

// One pass over the input, so the "&" of an inserted entity is not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c".
std::string HtmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

TFP_Browser::TFP_Browser() : TFP_Element(Row) {
  BackgroundFollowsPanel = true;
  SetHintergrundFarbe(ProgramSettings().PanelColor);
  SetBounds(Left(), Top(), 200, 200);
}

TFP_Browser::~TFP_Browser() { FreeBrowser(); }

void TFP_Browser::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, std::max(16, width), std::max(16, height));
}

void TFP_Browser::FreeBrowser() {
  Browser.reset();
  page_.Clear();
}

void TFP_Browser::CreateBrowser(std::unique_ptr<TBrowserControl> control) {
  // The old control goes even when `control` is null, so a null call leaves the element without a
  // browser.
  FreeBrowser();
  if (!control) return;
  if (CurrentURL.empty()) CurrentURL = HomeURL;
  // Taken once here; Paint places the page picture by this rectangle, not by the current inner
  // area.
  BrowserRect = InnerRect();
  Browser = std::move(control);
  // Must come before Navigate, so that the first page's script errors are silenced too.
  Browser->SetSilent(true);
  if (!CurrentURL.empty()) Browser->Navigate(CurrentURL, 0);
}

void TFP_Browser::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  bool transparent = GetBisteTransparent();
  // A transparent element gets its frame only while userEdit is set, and then without a background
  // colour.
  if (!transparent || userEdit)
    PaintMediaFrame(*this, canvas, transparent ? nullptr : &HintergrundFarbe);
  // The page's picture, so that pictures of the element show the page.
  if (Browser && Browser->Picture(page_) && page_.Width > 0 && page_.Height > 0)
    if (TCanvasExtras* x = CanvasExtras(canvas))
      x->StretchDraw(TRect{BrowserRect.Left, BrowserRect.Top, BrowserRect.Left + page_.Width,
                           BrowserRect.Top + page_.Height},
                     page_);
}

void TFP_Browser::WriteHtmlBody(THtmlLines& lines) {
  std::string title = Browser ? Browser->LocationName() : std::string();
  // With no browser or an untitled page the address serves as the link text as well.
  if (title.empty()) title = CurrentURL;
  lines.push_back("<A HREF=\"" + HtmlEscaped(CurrentURL) + "\"" + ">" + HtmlEscaped(title) +
                  "</A>");
}

const TFieldTable<TFP_Browser>& TFP_Browser::Fields() {
  using F = TFieldOf<TFP_Browser>;
  static const TFieldTable<TFP_Browser> table{
      {
          F::Integer("Width", [](const TFP_Browser& b) { return b.Width(); }),
          F::Integer("Height", [](const TFP_Browser& b) { return b.Height(); }),
          F::String("HomeURL", &TFP_Browser::HomeURL).TextRow("URL", 0, 200).Verbatim(),
          F::String("CurrentURL", &TFP_Browser::CurrentURL),
      },
      CheckStagedElementSize,
      [](TFP_Browser& b, const TStagedFields& s) {
        // The size comes first because CreateBrowser takes its rectangle from the inner area at
        // that moment. RemakeBrowser is empty until a view has set it.
        b.SetBounds(b.Left(), b.Top(), (int)s.Int("Width"), (int)s.Int("Height"));
        if (b.RemakeBrowser) b.RemakeBrowser();
      }};
  return table;
}

const TElementFields* TFP_Browser::ClassFields() const { return ElementFields<TFP_Browser>(); }

int TFP_Browser::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TFP_Browser> rows(*this, Fields());
  s.AddCaptionProp("HOME");
  rows.Add(s, "HomeURL");
  int result = d.ShowModal();
  // The browser goes to the new address the next time it is made.
  if (result == mrOk && rows.Commit()) CurrentURL = HomeURL;
  Invalidate();
  return result;
}
