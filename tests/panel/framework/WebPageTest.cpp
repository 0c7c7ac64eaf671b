// The panel's web pages as the window builds them from its elements, and browser requests coming
// back to the elements: order, titles, pages, sub-panels, unknown names, escaping, the dialog.
#include <gtest/gtest.h>

#include "support/ScriptedDesktop.h"
#include "DesignTestSupport.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/WebPublish.h"
#include "services/Helpers.h"
#include "support/ScriptedPropDialog.h"
#include "support/StateScope.h"

namespace {

// An element that notes what the browser sent it.
class WebElement : public TestElement {
public:
  std::vector<int> Actions;
  std::vector<std::string> Submits;
  // Notes the code, then runs the handling of TFP_Element, so that action 1 still makes its
  // snapshot.
  void HandleWebAction(int code) override {
    Actions.push_back(code);
    TFP_Element::HandleWebAction(code);
  }
  // The base class is not called: the text is only noted, in order of arrival.
  void ApplyWebSubmit(const std::string& text) override { Submits.push_back(text); }
};

class WebPageTest : public DesignGlobalsFixture {
protected:
  StateScope state_;
  TScriptedDesktop desk;
  void SetUp() override {
    DesignGlobalsFixture::SetUp();
    ProgramSettings().StandaloneMode = false;
    w = std::make_unique<TFrontplatteModel>();
    w->ClientResized(600, 400);
    w->SetTitle("Anlage");
    RunState().WebClientNo = 3;
    // Expected snapshot paths start with this directory, and the client number above reappears in
    // the links as ClientNo=3.
    ProgramSettings().WebBaseDir = "/srv/web/";
    // Snapshots are answered here: the path is noted and 1 returned. The list therefore shows
    // which snapshots a page asked for, and in which order.
    desk.SetDialog<TElementSnapshot>([this](TElementSnapshot& shot) {
      snapshots.push_back(shot.NativePath);
      return 1;
    });
  }
  void TearDown() override {
    w.reset();
    DesignGlobalsFixture::TearDown();
  }
  // Puts the element on the root design, or on the sub-panel passed as `on`. The design takes
  // ownership, so the returned reference is valid only as long as the design keeps the element.
  WebElement& Add(const char* name, int panel = 0, TDesign* on = nullptr) {
    auto e = std::make_unique<WebElement>();
    e->ElementName = name;
    e->SetHint(std::string("hint ") + name);
    auto& added = static_cast<WebElement&>((on ? *on : *w->RootDesign).AddElement(std::move(e)));
    added.SetFrontplattenNR(panel);
    return added;
  }
  // An empty name asks for the whole panel, a full name for the page of that one element.
  THtmlLines Page(int panel, const std::string& name = "") {
    THtmlLines lines;
    w->BuildPanelPage(panel, name, lines);
    return lines;
  }
  // Gives the index of the first line at or after `from` that contains the part, or -1. Tests that
  // expect a result above 0 thus also rule out the very first line.
  static int Find(const THtmlLines& lines, const std::string& part, int from = 0) {
    for (int i = from; i < (int)lines.size(); ++i)
      if (lines[(size_t)i].find(part) != std::string::npos) return i;
    return -1;
  }
  std::unique_ptr<TFrontplatteModel> w;
  std::vector<std::string> snapshots;
};

const std::string kTitleRowStart = "</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC>";

TEST_F(WebPageTest, AWholePanelIsItsHeaderThenTheBlocksInWebOrder) {
  auto& a = Add("SW1");
  auto& b = Add("SW2");
  a.WebSortOrder = 2;  // stacked first, shown second
  b.WebSortOrder = 1;
  a.HtmlHeader = {"<h2>Pumpe</h2>"};
  a.HtmlFooter = {"<hr>"};
  THtmlLines page = Page(0);
  // The header of a panel with one page: no " - " in the title, no page links.
  ASSERT_GE(page.size(), 5u);
  EXPECT_EQ(page[0], "<BASEFONT SIZE=\"2\">");
  EXPECT_EQ(page[1], "<BODY BGCOLOR=" + ColorToHtml(ProgramSettings().PanelColor) + ">");
  EXPECT_EQ(page[2], "<TITLE>Anlage</TITLE>");
  EXPECT_EQ(page[3], "<FONT Size=\"5\">Anlage</FONT></BR></BR>");
  EXPECT_EQ(page[4], "</BR>");
  EXPECT_EQ(Find(page, "/Front?"), -1);
  // Each block: "</BR>", title row, header lines, the linked snapshot, footer lines.
  int second = Find(page, "Control=MainModul.SW1&Action=1");
  // The link lines serve as anchors: the other lines of a block are checked by their distance from
  // them.
  int first = Find(page, "Control=MainModul.SW2&Action=1");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  EXPECT_EQ(
      page[(size_t)second],
      "<A HREF=\"/Details?ClientNo=3&FPLNo=0&Control=MainModul.SW1&Action=1\"><IMG BORDER=\"0\" "
      "SRC=\"\\TempFiles\\MainModul.SW1.jpg\" Alt=\"hint SW1\"></A> ");
  EXPECT_EQ(page[(size_t)second - 1], "<h2>Pumpe</h2>");
  EXPECT_EQ(page[(size_t)second + 1], "<hr>");
  // SW1's block from its link at 0: "</BR>" at -6, the title row from -5 to -2, the one header
  // line at -1, the footer line at +1. A second header line would shift everything above it.
  EXPECT_EQ(page[(size_t)second - 6], "</BR>");  // title row without a block: no label cell
  EXPECT_EQ(page[(size_t)second - 5], kTitleRowStart +
                                          "<colgroup><col width=\"40\"><col width=\"100\"><col "
                                          "width=\"150\"></colgroup><tr>");
  // Snapshots are requested in the order of the page, SW2 first, and not in the order the elements
  // were added.
  EXPECT_EQ(snapshots, (std::vector<std::string>{"/srv/web/TempFiles/MainModul.SW2.JPG",
                                                 "/srv/web/TempFiles/MainModul.SW1.JPG"}));
}

TEST_F(WebPageTest, UntitledAndUnpublishedElements) {
  auto& plain = Add("SW1");
  plain.WebTitle = false;
  auto& hidden = Add("SW2");
  hidden.WebPublish = false;
  THtmlLines page = Page(0);
  EXPECT_EQ(Find(page, kTitleRowStart), -1);  // no title row, and no "</BR>" before the block
  int link = Find(page, "Control=MainModul.SW1&Action=1");
  ASSERT_EQ(link, 5);
  EXPECT_EQ(Find(page, "MainModul.SW2"), -1);
  EXPECT_FALSE(w->PublishesPage(0, "MainModul.SW2"));

  // Requests to the unpublished element are not delivered.
  w->RootDesign->DispatchWebRequest("Control=MainModul.SW2&Action=1", 2);
  // Both request forms are tried: the one above names the element in Control= and carries an
  // action, this one uses the element's name as the field and carries a text.
  w->RootDesign->DispatchWebRequest("Client3.FPL0.MainModul.SW2=1", 12);
  EXPECT_TRUE(hidden.Actions.empty());
  EXPECT_TRUE(hidden.Submits.empty());
}

TEST_F(WebPageTest, PagesOfSeveralTabsAndTheDetailPageOfOneElement) {
  w->NewPage();
  // The ampersand must come out as &amp; in the title and in the page link alike.
  w->Tabs.SetText(1, "Kessel & Co");
  Add("SW1", 0);
  auto& e = Add("SW2", 1);
  THtmlLines page = Page(1);
  EXPECT_EQ(page[2], "<TITLE>Anlage - Kessel &amp; Co</TITLE>");
  int links = Find(page, " | ");
  ASSERT_GT(links, 0);
  EXPECT_EQ(page[(size_t)links + 1], "<span style=\"font-weight:normal\">");
  EXPECT_EQ(page[(size_t)links + 2],
            "<A HREF=\"/Front?ClientNo=3&FPLNo=0\">" + w->Tabs.Tabs[0] + "</A>");
  // Each page link takes three lines, so the second begins at links + 4. Bold marks the page being
  // shown, normal weight the others.
  EXPECT_EQ(page[(size_t)links + 4], "<span style=\"font-weight:bold\">");
  EXPECT_EQ(page[(size_t)links + 5], "<A HREF=\"/Front?ClientNo=3&FPLNo=1\">Kessel &amp; Co</A>");
  EXPECT_EQ(Find(page, "MainModul.SW1"), -1);  // the other page's element
  EXPECT_GT(Find(page, "MainModul.SW2"), 0);

  // One element's page: the header and its detail page, which saves no snapshot.
  snapshots.clear();
  e.HtmlHeader = {"<p>"};
  page = Page(1, "MainModul.SW2");
  int title = Find(page, kTitleRowStart);
  ASSERT_GT(title, 0);
  // The title row takes four lines, title to title + 3, and the header line follows.
  EXPECT_EQ(page[(size_t)title + 4], "<p>");
  EXPECT_EQ(page[(size_t)title + 5],
            "<meta http-equiv=\"refresh\" content=\"3\"><img src=\"/TempFiles/MainModul.SW2.jpg\" "
            "Alt=\"hint "
            "SW2\"> ");
  // The picture at title + 5 is the last line of the page.
  EXPECT_EQ(page.size(), (size_t)title + 6);
  EXPECT_TRUE(snapshots.empty());

  // What exists and what does not: the server answers 404 for these.
  EXPECT_TRUE(w->PublishesPage(1, ""));
  EXPECT_TRUE(w->PublishesPage(1, "MainModul.SW2"));
  // The element exists, but on page 1: page and name have to fit together.
  EXPECT_FALSE(w->PublishesPage(0, "MainModul.SW2"));
  EXPECT_FALSE(w->PublishesPage(2, ""));
  EXPECT_FALSE(w->PublishesPage(-1, ""));
  EXPECT_FALSE(w->PublishesPage(0, "MainModul.NONE"));
}

TEST_F(WebPageTest, SubPanelsAreBlocksOfTheirOwnAndReachedByTheirNames) {
  auto sub = std::make_unique<TDesign>();
  // The name has a colon and blanks, which stay as they are in page texts and requests but not
  // entirely in file names.
  sub->ElementName = "Makro 1: Kessel";
  TDesign& s = static_cast<TDesign&>(w->RootDesign->AddElement(std::move(sub)));
  auto& inner = Add("SW1", 0, &s);
  THtmlLines page = Page(0);
  // A sub-panel's own title row is told apart from an element's by its darker colour, #666666
  // instead of #CCCCCC.
  int dark = Find(page, "bgcolor=#666666");
  ASSERT_GT(dark, 0);
  EXPECT_EQ(page[(size_t)dark - 1], "</BR></BR>");
  EXPECT_EQ(page[(size_t)dark + 2],
            "<th><div align=\"left\"><FONT SIZE=\"2\"><FONT COLOR=#FFFFFF>MainModul.Makro 1: "
            "Kessel</div></th>");
  // The full name is the chain of designs down to the element, joined by dots.
  int link = Find(page, "Control=MainModul.Makro 1: Kessel.SW1&Action=1");
  ASSERT_GT(link, dark);
  // The snapshot's file has blanks for the colons.
  EXPECT_NE(page[(size_t)link].find("SRC=\"\\TempFiles\\MainModul.Makro 1  Kessel.SW1.jpg\""),
            std::string::npos);
  // The colon becomes a blank next to the one already there, hence two blanks between "1" and
  // "Kessel".
  EXPECT_EQ(snapshots.back(), "/srv/web/TempFiles/MainModul.Makro 1  Kessel.SW1.JPG");
  EXPECT_EQ(page.back(), "<HR>");

  EXPECT_TRUE(w->PublishesPage(0, "MainModul.Makro 1: Kessel.SW1"));
  w->RootDesign->DispatchWebRequest(
      "ClientNo=3&FPLNo=0&Control=MainModul.Makro 1: Kessel.SW1&Action=7", 7);
  EXPECT_EQ(inner.Actions, (std::vector<int>{7}));
  // A sub-panel without published elements is left out.
  inner.WebPublish = false;
  // The page is built anew, as lines built earlier do not follow the change.
  EXPECT_EQ(Find(Page(0), "bgcolor=#666666"), -1);
}

TEST_F(WebPageTest, RequestsReachTheElementTheyName) {
  auto& a = Add("SW1");
  auto& b = Add("NE1");
  // No page is built in this test, so the web names are brought up to date explicitly before
  // requests are dispatched.
  w->RefreshWebNames();
  // Code 12 goes with submitted text and the other codes with actions. Each row lists what both
  // elements must have received, so a delivery to the wrong one shows as well.
  struct Case {
    std::string query;
    int code;
    std::vector<std::string> submitsB;
    std::vector<int> actionsA;
  } cases[] = {
      {"Client3.FPL0.MainModul.NE1=42", 12, {"42"}, {}},
      {"Client3.FPL0.MainModul.NE1", 12, {""}, {}},             // no "=": empty text
      {"x=1&Client3.FPL0.MainModul.NE1=a=b", 12, {"a=b"}, {}},  // the first "=" splits
      {"ClientNo=3&FPLNo=0&Control=MainModul.SW1&Action=2", 2, {}, {2}},
      {"Control=MainModul.SW1", 12, {}, {}},  // SW1 takes no text: nothing
      {"Control=MainModul.SW", 2, {}, {}},    // the whole name must match
  };
  for (const Case& c : cases) {
    // Both lists start empty in each round, so a row sees only its own request.
    a.Actions.clear();
    b.Submits.clear();
    w->RootDesign->DispatchWebRequest(c.query, c.code);
    EXPECT_EQ(b.Submits, c.submitsB) << c.query;
    EXPECT_EQ(a.Actions, c.actionsA) << c.query;
  }
  // Action 1 makes a new snapshot.
  snapshots.clear();
  // The query has no Action part: the code passed beside it decides.
  w->RootDesign->DispatchWebRequest("Control=MainModul.SW1", 1);
  EXPECT_EQ(snapshots, (std::vector<std::string>{"/srv/web/TempFiles/MainModul.SW1.JPG"}));
}

TEST_F(WebPageTest, TextsAreEscapedAndNamesCannotLeaveTheSnapshotFolder) {
  w->SetTitle("A<B>");
  auto& e = Add("SW\"1");
  e.SetHint("<script>");
  THtmlLines page = Page(0);
  // The raw texts may not appear in any line, whether title, heading, label or picture text.
  for (const std::string& l : page) {
    EXPECT_EQ(l.find("<script>"), std::string::npos) << l;
    EXPECT_EQ(l.find("A<B>"), std::string::npos) << l;
  }
  EXPECT_GT(Find(page, "&lt;script&gt;"), 0);
  // The name's quote is encoded in the link and the picture's address.
  EXPECT_GT(Find(page, "Control=MainModul.SW%221&Action=1"), 0);

  auto& sneaky = Add("X");
  // The name is replaced after the element was added, and the next page must already use the new
  // one.
  sneaky.ElementName = "..\\..\\etc/x";
  snapshots.clear();
  Page(0);
  ASSERT_FALSE(snapshots.empty());
  // rfind with position 0 tests whether the path starts with the folder.
  EXPECT_EQ(snapshots.back().rfind("/srv/web/TempFiles/", 0), 0u);
  // The folder prefix is 19 characters long, so the search covers just the file name, which may
  // not contain another slash.
  EXPECT_EQ(snapshots.back().find('/', 19), std::string::npos);
}

TEST_F(WebPageTest, TheWebDialogEditsCopiesAndOpensOnlyForElementsThatCanBePublished) {
  TScriptedPropDialog dlg;
  // Declared after the dialog it refers to, so the scope ends before the dialog is destroyed.
  TDefaultDlgScope use(dlg);
  auto& e = Add("SW1");
  e.WebPublish = false;
  // The answer depends on the kind of element and not on its current setting: WebPublish is off
  // here, and asking does not turn it on.
  EXPECT_TRUE(CanBePublished(e));
  EXPECT_FALSE(e.WebPublish);
  auto& label = w->RootDesign->CreateElement("TBeschriftung");
  EXPECT_FALSE(CanBePublished(label));

  // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
  // two letters "f" would become part of \xF6. The script changes both fields and then cancels, so
  // neither value may reach the element.
  dlg.SetChecked(Translate("Ver\xF6"
                           "ffentlichen"),
                 true)
      .SetSpin(Translate("Sortierung"), 7)
      .Cancel();
  EXPECT_EQ(e.ShowWebDialog(), mrCancel);
  EXPECT_FALSE(e.WebPublish);
  // The caption comes from the element's hint, not from its name "SW1".
  EXPECT_EQ(dlg.LastShown().Caption, "hint SW1");
  EXPECT_EQ(dlg.LastShown().HelpContext, 48100);
  // The same entries again, now confirmed: only the button differs, so it alone decides whether
  // they are taken over.
  dlg.SetChecked(Translate("Ver\xF6"
                           "ffentlichen"),
                 true)
      .SetSpin(Translate("Sortierung"), 7)
      .Ok();
  EXPECT_EQ(e.ShowWebDialog(), mrOk);
  EXPECT_TRUE(e.WebPublish);
  EXPECT_EQ(e.WebSortOrder, 7);
}

}  // namespace
