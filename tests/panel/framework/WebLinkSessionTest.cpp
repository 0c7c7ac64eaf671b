// The program's side of the web link line by line: the server's requests in, the answers out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/ScriptedDesktop.h"
#include "DesignTestSupport.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/WebLink.h"
#include "weblink/WebLinkProtocol.h"
#include "support/TempDir.h"
#include "support/StateScope.h"

namespace {

// Runs a web link session without any connection: Feed passes request lines in one at a time, and
// the bytes the session sends are collected by a line splitter that Answer drains. The model is
// built before the session that works on it and outlives it in TearDown. Each page answer leaves
// the session waiting for an acknowledgement, so a test has to feed "OK" or another such line
// before its next request. Reading an answer removes it, which lets a test compare only what the
// latest lines produced.
class WebLinkSessionTest : public DesignGlobalsFixture {
protected:
  TScriptedDesktop desk;
  void SetUp() override {
    DesignGlobalsFixture::SetUp();
    ProgramSettings().StandaloneMode = false;
    w = std::make_unique<TFrontplatteModel>();
    w->SetTitle("Anlage");
    session = std::make_unique<TWebLinkSession>(*w);
    session->Send = [this](const std::string& bytes) { received.Feed(bytes); };
    // The icon request is answered here: the handler notes the target path and returns 1, so tests
    // check the path and not a picture file.
    desk.SetDialog<TWindowIconSnapshot>([this](TWindowIconSnapshot& icon) {
      icons.push_back(icon.NativePath);
      return 1;
    });
  }
  // The session was given a reference to the model, so it has to go first.
  void TearDown() override {
    session.reset();
    w.reset();
    DesignGlobalsFixture::TearDown();
  }
  // Feeds the lines; every result must be Going.
  void Feed(std::initializer_list<std::string> lines) {
    // A failed ASSERT leaves only this helper, not the calling test, so later expectations still
    // run and may fail as a consequence.
    for (const std::string& l : lines)
      ASSERT_EQ(session->Line(l), TWebLinkSession::TResult::Going) << l;
  }
  std::vector<std::string> Answer() {
    std::vector<std::string> out;
    while (received.HasLine()) out.push_back(received.TakeLine());
    return out;
  }
  // The lines of one page answer (count line first), checked against the count.
  std::vector<std::string> PageAnswer() {
    std::vector<std::string> all = Answer();
    EXPECT_FALSE(all.empty());
    if (all.empty()) return all;
    // The count line does not count itself: an answer of "3" is followed by three lines. The empty
    // case has returned above, because size() - 1 would wrap around and begin() + 1 would be out
    // of range.
    EXPECT_EQ(std::to_string(all.size() - 1), all[0]);
    return std::vector<std::string>(all.begin() + 1, all.end());
  }
  // The cast is unchecked: it relies on the class name "TTestElement" creating a TestElement.
  TestElement& Add(const char* name) {
    auto& e = static_cast<TestElement&>(w->RootDesign->CreateElement("TTestElement"));
    e.ElementName = name;
    return e;
  }
  std::unique_ptr<TFrontplatteModel> w;
  std::unique_ptr<TWebLinkSession> session;
  weblink::TLineSplitter received;
  std::vector<std::string> icons;
  StateScope state_;
};

TEST_F(WebLinkSessionTest, NameExchangeSetsTheClientNumberAndWritesTheIcon) {
  TempDir dir;
  Add("SW1");
  // The line after "Name?" is the server's base directory. Title and current number are sent
  // before the new number arrives, hence "0" here.
  Feed({"Name?", dir.Path()});
  EXPECT_EQ(Answer(), (std::vector<std::string>{"Anlage", "0"}));
  Feed({"", "7"});  // the number is a required line: empty lines are skipped
  EXPECT_EQ(RunState().WebClientNo, 7);
  EXPECT_EQ(icons, (std::vector<std::string>{dir.Path() + "/TempFiles/7.JPG"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/TempFiles"));
  // The empty line stands for the element name and means the whole panel.
  Feed({"FPL=0", ""});
  std::vector<std::string> page = PageAnswer();
  bool linked = false;
  for (const auto& l : page)
    linked |= l.find("/Details?ClientNo=7&FPLNo=0&Control=MainModul.SW1") != std::string::npos;
  EXPECT_TRUE(linked);
  // A second exchange answers with the number in use.
  Feed({weblink::kWebLinkPageAck.data(), "Name?", dir.Path()});
  EXPECT_EQ(Answer(), (std::vector<std::string>{"Anlage", "7"}));
}

TEST_F(WebLinkSessionTest, TheHelpFileIsCopiedOnceIntoTheTempFiles) {
  TempDir dir, base;
  std::string help = dir.Path() + "/anlage.chm";
  std::ofstream(help) << "help";
  w->HelpBtnOption = true;
  w->HelpFile = help;
  std::filesystem::create_directories(base.Path() + "/TempFiles");
  // The existing copy has other content than the source ("kept" against "help"), so overwriting it
  // would show. The temporary stream closes at the end of the statement, which puts the text on
  // disk before the session looks.
  std::ofstream(base.Path() + "/TempFiles/anlage.chm") << "kept";
  // The base directory ends in a slash here and has none below; both must lead to the same
  // TempFiles folder.
  Feed({"Name?", base.Path() + "/", "1"});
  std::ifstream in(base.Path() + "/TempFiles/anlage.chm");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "kept");
  std::filesystem::remove(base.Path() + "/TempFiles/anlage.chm");
  // With the copy gone, another exchange in the same session copies the file, so the earlier
  // exchange does not block it.
  Feed({"Name?", base.Path(), "1"});
  EXPECT_TRUE(std::filesystem::exists(base.Path() + "/TempFiles/anlage.chm"));
}

TEST_F(WebLinkSessionTest, AnActionIsDecodedDispatchedAndMakesTheNextPageRefreshSoon) {
  struct Sub : TestElement {
    std::vector<std::string> Texts;
    void ApplyWebSubmit(const std::string& t) override { Texts.push_back(t); }
  };
  auto& e = static_cast<Sub&>(w->RootDesign->AddElement(std::make_unique<Sub>()));
  e.ElementName = "TXT1";
  ProgramSettings().WebRefreshSeconds = 0;
  Feed({"FPL=0", ""});
  std::vector<std::string> page = PageAnswer();
  ASSERT_GE(page.size(), 3u);
  EXPECT_EQ(page[0], "<head>");
  EXPECT_EQ(page[1],
            "<meta http-equiv=\"cache-control\" content=\"no-cache\">");  // no refresh at 0

  // "OK" ends the page before. The query is split at "&" before it is decoded, so the %26 stays
  // inside the text: "+" and %20 become blanks, %2B a plus, %26 an ampersand. The second pair has
  // an empty value and still arrives as an empty text. The empty line before "12" is skipped.
  Feed({"OK", "Action!",
        "Client0.FPL0.MainModul.TXT1=a+b%20c%2Bd%26e&Client0.FPL0.MainModul.TXT1=", "", "12"});
  EXPECT_EQ(e.Texts, (std::vector<std::string>{"a b c+d&e", ""}));
  EXPECT_TRUE(Answer().empty());
  // No "OK" is needed this time, since the action sent no page.
  Feed({"FPL=0", ""});
  page = PageAnswer();
  // The setting is still 0, so the 5 seconds come from the action alone.
  EXPECT_EQ(page[1], "<meta http-equiv=\"refresh\" content=\"5\">");
  Feed({"OK", "FPL=0", ""});
  page = PageAnswer();
  EXPECT_EQ(page[1], "<meta http-equiv=\"cache-control\" content=\"no-cache\">");  // once only
  ProgramSettings().WebRefreshSeconds = 9;
  Feed({"OK", "FPL=0", ""});
  page = PageAnswer();
  EXPECT_EQ(page[1], "<head><meta http-equiv=\"refresh\" content=\"9\">");
}

TEST_F(WebLinkSessionTest, PagesOfOnePanelOneElementAndOfNothing) {
  w->NewPage();
  auto& e = Add("SW1");
  e.SetFrontplattenNR(1);
  Feed({"FPL=1", ""});
  std::vector<std::string> whole = PageAnswer();
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(whole.front(), "<head>");
  // Position 0 means that the line starts with this text; what follows it is left open.
  EXPECT_EQ(
      whole.back().find("<A HREF=\"/Details?ClientNo=0&FPLNo=1&Control=MainModul.SW1&Action=1\">"),
      0u);

  Feed({"OK", "FPL=1", "MainModul.SW1"});
  std::vector<std::string> one = PageAnswer();
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one.front(), "<BASEFONT SIZE=\"2\">");  // no page head
  EXPECT_EQ(
      one.back().find(
          "<meta http-equiv=\"refresh\" content=\"3\"><img src=\"/TempFiles/MainModul.SW1.jpg\""),
      0u);

  // Unknown pages and elements: no lines at all.
  for (auto req : {std::pair<const char*, const char*>{"FPL=2", ""},
                   {"FPL=0", "MainModul.SW1"},
                   {"FPL=1", "MainModul.XX"},
                   {"FPL=-1", ""}}) {
    // Even the empty answer "0" has to be acknowledged, which the "OK" of the next round does.
    Feed({"OK", req.first, req.second});
    EXPECT_EQ(Answer(), (std::vector<std::string>{"0"})) << req.first << " " << req.second;
  }
  // The acknowledgement ends the page; until it comes a request line is not taken as one.
  Feed({"", "Name?"});
  EXPECT_TRUE(Answer().empty());
  // Had "Name?" been read as a request, the session would now be waiting for the directory line.
  EXPECT_EQ(session->State(), TWebLinkSession::TState::Request);
}

TEST_F(WebLinkSessionTest, GarbageIsIgnoredBadNumbersEndTheLinkTimeOutsFillOptionalLines) {
  Feed({"hello", "", "name?", "FPL"});
  EXPECT_TRUE(Answer().empty());
  EXPECT_EQ(session->Line("ShutDown!"), TWebLinkSession::TResult::ShutDown);
  // Each row ends in the line that must fail, so only the last result counts. "12a" shows that a
  // number with trailing characters is refused as a whole.
  for (auto bad :
       {std::vector<std::string>{"FPL=x"}, {"Action!", "q", "12a"}, {"Name?", "/tmp", "-"}}) {
    session->Reset();
    TWebLinkSession::TResult r = TWebLinkSession::TResult::Going;
    for (const auto& l : bad) r = session->Line(l);
    EXPECT_EQ(r, TWebLinkSession::TResult::Failed) << bad.front();
    // Drops what was sent before the failure, so that it does not mix with the next answer.
    Answer();
  }
  // A request that never gets its name line: after the time-out the whole panel is sent.
  session->Reset();
  Feed({"FPL=0"});
  EXPECT_TRUE(session->AwaitsOptionalLine());
  // The time-out acts like an empty name line.
  EXPECT_EQ(session->TimedOut(), TWebLinkSession::TResult::Going);
  EXPECT_EQ(PageAnswer().front(), "<head>");
  // A time-out while a required line is awaited changes nothing.
  EXPECT_FALSE(session->AwaitsOptionalLine());
  session->TimedOut();
  EXPECT_EQ(session->State(), TWebLinkSession::TState::PageAck);
}

}  // namespace
