#pragma once
// The web browser element: a browser control of the widget library (panel/controls/ui) inside
// the element, showing one web address. The element's view makes the control when the element
// gets a window and hands it over with `CreateBrowser`; headless, the element has none.
#include <functional>
#include <memory>
#include <string>

#include "panel/controls/FP_MediaPlayer.h"

class TBrowserControl {
public:
  virtual ~TBrowserControl() = default;
  // Whether a page is loading.
  virtual bool Busy() const = 0;
  // The address and title of the page shown (empty before the first page).
  virtual std::string LocationURL() const = 0;
  virtual std::string LocationName() const = 0;
  // Flag of Navigate: do not take the page from the cache.
  static constexpr int kNoReadFromCache = 4;
  virtual void Navigate(const std::string& url, int flags) = 0;
  virtual void Refresh() = 0;
  virtual void GoForward() = 0;
  virtual void GoBack() = 0;
  // Script errors of pages raise no dialog.
  virtual void SetSilent(bool silent) = 0;
  // Runs `call` on the GUI thread at a later turn of its event loop.
  virtual void Post(std::function<void()> call) = 0;
  // The page as last drawn, for the element's own picture; false when there is none.
  virtual bool Picture(TPicture& out) { return false; }
};

class TFP_Browser : public TFP_Element {
public:
  static const TElementClass Row;
  // 200 x 200 (at least 16 x 16), background of the panel's colour, no address.
  TFP_Browser();
  ~TFP_Browser() override;

  std::unique_ptr<TBrowserControl> Browser;  // null while the element has no window
  std::string HomeURL;                       // the address edited in the dialog ("URL")
  std::string CurrentURL;                    // navigated to when the browser is made
  // Where the browser was put when it was made: the inner area of that moment.
  TRect BrowserRect{};

  // Frees the browser the element had; then takes `control` (null: none), switches its script
  // error dialogs off and navigates to CurrentURL (HomeURL when empty; nothing when both are).
  void CreateBrowser(std::unique_ptr<TBrowserControl> control);
  void FreeBrowser();
  // Set by the element's view: makes the browser anew in the element's window. A record read
  // into the element calls it, so a loaded element shows its own page at its own size.
  std::function<void()> RemakeBrowser;

  // The page's link: "<A HREF=\"" + CurrentURL + "\">" + the page's title (CurrentURL when it
  // has none) + "</A>", the texts escaped for HTML.
  void WriteHtmlBody(THtmlLines& lines);

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TFP_Browser>& Fields();

private:
  TPicture page_;
};

// `text` with "&", "<", ">" and '"' written as entities.
std::string HtmlEscaped(const std::string& text);
