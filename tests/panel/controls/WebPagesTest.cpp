// The web page lines of the input elements: forms of the inputs and lists, image maps of the
// selectors, wheel, stick, slider and pot, the title row and the snapshot written before a map.
#include <gtest/gtest.h>

#include "support/ScriptedDesktop.h"
#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_HexInput.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_Memo.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/controls/FP_Setliste.h"
#include "panel/controls/FP_Slider.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/WebPublish.h"
#include "core/Schaltung.h"

namespace {

// Sets the program state that goes into the page text: client number 3 appears in form names and
// links, and the running flag changes the title row. TearDown puts these values back to empty,
// zero or false, so that they do not reach tests that run afterwards.
class WebPagesTest : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ProgramSettings().RootDesignName = "Frontplatte";
    RunState().WebClientNo = 3;
    ProgramSettings().WebBaseDir = "C:\\web\\";
    RunState().SimRunning = true;
  }
  void TearDown() override {
    ProgramSettings().RootDesignName.clear();
    RunState().WebClientNo = 0;
    ProgramSettings().WebBaseDir.clear();
    RunState().SimRunning = false;
  }
  // Gives an element what its web name and links are made of; the panel number shows up as FPL in
  // form names and as FPLNo in links.
  static void Name(TFP_Element& e, const char* name, int panel = 0) {
    e.ElementName = name;
    e.SetQualifiedName("MainModul.Frontplatte", "");
    e.FrontplattenNR = panel;
  }
  // Counts the lines that contain the text, not its occurrences: two matches in one line count
  // once. The expected numbers therefore rely on each tag having its own line.
  static size_t Count(const THtmlLines& lines, const std::string& part) {
    size_t n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

TEST_F(WebPagesTest, NamesLinksAndTheTitleRow) {
  TNumEingabe n;
  Name(n, "NE1", 2);
  // The qualified name contains "Frontplatte", the root design name set in SetUp, but the web name
  // leaves it out.
  EXPECT_EQ(GetWebName(n), "MainModul.NE1");
  EXPECT_EQ(FormFieldName(n), "Client3.FPL2.MainModul.NE1");
  EXPECT_EQ(
      HtmlAreaRect(n, 7, TRect{1, 2, 3, 4}, "t"),
      "<area shape=\"rect\" coords=\"1,2,3,4\" "
      "HREF=\"/Details?ClientNo=3&FPLNo=2&Control=MainModul.NE1&Action=7\"alt=\"t\" title=\"t\">");
  THtmlLines row;
  WriteHtmlTitleRow(n, row);
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[1], "<th><div align=\"left\"><FONT SIZE=\"2\"></div></th>");
  EXPECT_EQ(row[3], "<th><div align=\"left\"><FONT SIZE=\"2\">" + n.Hint() + "</div></th>");
  // While the simulation runs, the name cell is blank and the row has five cells; stopped, the
  // same cell shows the element name and the row has four.
  RunState().SimRunning = false;
  row.clear();
  WriteHtmlTitleRow(n, row);
  EXPECT_EQ(row[1], "<th><div align=\"left\"><FONT SIZE=\"2\">NE1</div></th>");
  EXPECT_EQ(row.size(), 4u);  // no block: no label cell
}

TEST_F(WebPagesTest, InputFormsAndTheAsciiDisplayPage) {
  TNumEingabe n;
  Name(n, "NE1");
  // The leading blank must come through unchanged in the Value attribute below.
  n.SetEditText(" 12.5");
  THtmlLines lines;
  n.WriteHtmlPage(lines);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[5], "</BR>");
  EXPECT_EQ(lines[6], "<form action=\"/Submit\">");
  EXPECT_EQ(
      lines[7],
      "<input style=\"width:96px;\" name=\"Client3.FPL0.MainModul.NE1\" type=\"text\" size=\"30\" "
      "maxlength=\"30\" Value=\" 12.5\">");
  EXPECT_EQ(lines[9], "</form>");
  // An input page must not reload itself, since a reload would discard what the user is typing;
  // the joystick page, by contrast, refreshes every 3 seconds.
  EXPECT_EQ(Count(lines, "refresh"), 0u);
  TASCII_Display d;
  Name(d, "ASCII1");
  // The codes are "o", "k", a carriage return and "x". The carriage return ends the first line, so
  // the page shows two lines of text.
  for (int c : {111, 107, 13, 120}) d.AddChar(c);
  lines.clear();
  d.WriteHtmlPage(lines);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"ok</BR>", "x</BR>", "</BR>"}));
}

TEST_F(WebPagesTest, MapsOfTheSelectorWheelAndStickWithTheSnapshotFirst) {
  std::vector<std::string> saved;
  TScriptedDesktop desk;
  // Catches the snapshot request that the page writer makes for the map's picture and notes its
  // path.
  desk.SetDialog<TElementSnapshot>([&](TElementSnapshot& shot) {
    saved.push_back(shot.NativePath);
    return 1;
  });
  TFPJoystick j;
  Name(j, "JST1");
  THtmlLines lines;
  j.WriteHtmlPage(lines);
  EXPECT_EQ(Count(lines, "<meta http-equiv=\"refresh\" content=\"3\">"), 1u);
  // A grid of five by five fields with actions 100 to 124. The edges fit a side of 96 pixels cut
  // into fifths and rounded: 19.2 gives 19, and 76.8 gives 77 for the last field.
  EXPECT_EQ(Count(lines, "<area shape=\"rect\""), 25u);
  EXPECT_EQ(Count(lines,
                  "coords=\"0,0,19,19\" "
                  "HREF=\"/Details?ClientNo=3&FPLNo=0&Control=MainModul.JST1&Action=100\""),
            1u);
  EXPECT_EQ(Count(lines, "coords=\"77,77,96,96\""), 1u);
  EXPECT_EQ(Count(lines, "Action=124\"alt=\"\""), 1u);
  EXPECT_EQ(Count(lines,
                  "<img src=\"\\TempFiles\\MainModul.JST1.jpg\" border=\"0\" alt=\"Joystick\" "
                  "usemap=\"#MainModul.JST1\">"),
            1u);
  // One page asks for exactly one snapshot, however many areas its map has.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NE(saved[0].find("TempFiles/MainModul.JST1.JPG"), std::string::npos);

  TFPRaendel w;
  Name(w, "RDL1");
  lines.clear();
  w.WriteHtmlExtra(lines);
  EXPECT_EQ(Count(lines,
                  "coords=\"0,0,16,16\" "
                  "HREF=\"/Details?ClientNo=3&FPLNo=0&Control=MainModul.RDL1&Action=4\"alt=\"UP\""),
            1u);
  EXPECT_EQ(Count(lines, "coords=\"0,16,16,32\""), 1u);
  // Turning the wheel swaps the axis of its two halves, so the bounds are changed from upright to
  // lying as well.
  w.Horizontal = true;
  w.SetBounds(0, 0, 32, 16);
  lines.clear();
  w.WriteHtmlExtra(lines);
  EXPECT_EQ(Count(lines, "coords=\"16,0,32,16\""), 1u);  // UP on the right

  THexInput h;
  Name(h, "HI1");
  lines.clear();
  h.WriteHtmlExtra(lines);
  // The expected corner comes from the element's own PlusRect, so the map is held to the place of
  // the button and not to fixed pixel numbers.
  TRect p = h.PlusRect();
  EXPECT_EQ(Count(lines, "coords=\"" + std::to_string(p.Left) + "," + std::to_string(p.Top) + ","),
            1u);
  EXPECT_EQ(Count(lines, "Action=0\"alt=\"" + h.Hint()), 1u);
}

TEST_F(WebPagesTest, SliderBandsAndPotTriangles) {
  TSlider s;
  Name(s, "SR1");
  THtmlLines lines;
  s.WriteHtmlExtra(lines);
  // 21 bands cover 0 % to 100 % in steps of 5 %, with actions from 100 up: 110 is 100 + 10 steps,
  // hence 50 %.
  EXPECT_EQ(Count(lines, "<area shape=\"rect\""), 21u);
  EXPECT_EQ(Count(lines, "Action=100\"alt=\"0%\""), 1u);
  EXPECT_EQ(Count(lines, "Action=110\"alt=\"50%\""), 1u);
  EXPECT_EQ(Count(lines, "Action=120\"alt=\"100%\""), 1u);
  TPoti p;
  Name(p, "PT1");
  lines.clear();
  p.WriteHtmlExtra(lines);
  // The pot has 11 positions in steps of 10 %, so action 110 means 100 % here but 50 % on the
  // slider. The rim points are rounded: 20 % of 48 is 9.6 and gives 10, 70 % is 33.6 and gives 34.
  EXPECT_EQ(Count(lines, "<area shape=\"poly\""), 11u);
  // 48 x 48: the centre (24, 24), then (20 %, 100 %) and (0 %, 70 %) of the rim.
  EXPECT_EQ(
      Count(lines,
            "coords=\"24,24,10,48,0,34\" "
            "HREF=\"/Details?ClientNo=3&FPLNo=0&Control=MainModul.PT1&Action=100\"alt=\"0%\""),
      1u);
  EXPECT_EQ(Count(lines, "Action=110\"alt=\"100%\""), 1u);
}

TEST_F(WebPagesTest, ListFormsSelectTheChosenEntry) {
  TAuswahlliste l;
  Name(l, "LI1");
  // \xFC is the single Latin-1 byte for the umlaut, and the page must carry it unchanged. The hex
  // escape ends before the "n" because that is no hex digit.
  l.Items = {"rot", "gr\xFCn"};
  l.SelectIndex(1);
  THtmlLines lines;
  l.WriteHtmlPage(lines);
  EXPECT_EQ(Count(lines, "<form style=\"display:inline;\" action=\"/Submit\"> "), 1u);
  EXPECT_EQ(Count(lines, "<select style=\"width:96px; color:"), 1u);
  // The select tag carries the text of the chosen entry, while the options are numbered by their
  // index from 0.
  EXPECT_EQ(Count(lines, "name=\"Client3.FPL0.MainModul.LI1\" Value=gr\xFCn>"), 1u);
  EXPECT_EQ(Count(lines, "<option VALUE=\"0\">rot"), 1u);
  EXPECT_EQ(Count(lines, "<option VALUE=\"1\"selected>gr\xFCn"), 1u);
  TSetliste s;
  Name(s, "SL1");
  lines.clear();
  s.WriteHtmlPage(lines);
  EXPECT_EQ(Count(lines, "<select style=\"width:144px; color:"), 1u);
  // A list without entries still gives a complete form, only with no options in it.
  EXPECT_EQ(Count(lines, "<option"), 0u);
  EXPECT_EQ(lines.back(), "</form>");
}

}  // namespace
