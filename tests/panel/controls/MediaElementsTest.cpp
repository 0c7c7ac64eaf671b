// The media player, slide projector and web browser elements headless, on the stand-in media
// back end and browser control: records, the projector's slides and tray dialog, opening media,
// hotkeys, the browser's creation and its web line.
#include <gtest/gtest.h>

#include <filesystem>

#include "panel/controls/DLG_Projektor.h"
#include "panel/controls/FP_MediaPlayer.h"
#include "panel/controls/FP_Projektor.h"
#include "panel/controls/FP_WebBrowser.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/FakeMedia.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"
#include "support/StateScope.h"

namespace {

template <class E>
std::vector<uint8_t> Record(E& e) {
  TMemoryStream ms;
  TWriter w(ms);
  e.WriteElementData(ms, w);
  w.FlushBuffer();
  return ms.Bytes();
}

template <class E>
void Read(E& e, const std::vector<uint8_t>& bytes) {
  TMemoryStream in(bytes);
  TReader r(in);
  e.ReadElementData(in, r, kNewestRecordVersion);
}

// A desktop that counts whatever the user would be told.
struct CountingDesktop : TScriptedDesktop {
  int told = 0;
  CountingDesktop() {
    OnPrompt = [this](const std::string&, TUserPromptKind) { return ++told, false; };
    OnWarning = [this](const std::string&, const std::string&) { ++told; };
    OnMessage = [this](const std::string&, const std::string&, TPromptIcon, TPromptButtons) {
      return ++told, 0;
    };
    OnStatus = [this](const std::string&) { ++told; };
  }
};

class MediaElementsTest : public ::testing::Test {
protected:
  TempDir dir;
  StateScope state;
  void SetUp() override {
    ProgramSettings().ProgramDir = dir.Path() + "/";
    ProgramSettings().ProjectDir = dir.Path() + "/";
  }
  void TearDown() override { ProgramSettings().CurrentLanguage = 0; }
  // Slides of the given sizes, as files in the project folder.
  std::vector<std::string> Slides(std::initializer_list<std::pair<int, int>> sizes) {
    std::vector<std::string> out;
    int i = 0;
    for (auto [w, h] : sizes) {
      std::string path = dir.File("slide" + std::to_string(++i) + ".bmp");
      WriteBmp(path, w, h);
      out.push_back(path);
    }
    return out;
  }
};

// ---- slide projector ----

TEST_F(MediaElementsTest, ProjectorShowsTheAskedSlideWithinTheTrayAtItsAspectRatio) {
  TProjektor p;
  EXPECT_EQ(p.Width(), 128);
  EXPECT_EQ(p.Height(), 96);
  p.Slides = Slides({{40, 30}, {20, 10}, {30, 30}});
  struct Case {
    int ask, shown;
    bool visible;
    int width;
  };
  for (Case c : {Case{7, 3, true, 96},                          // beyond the tray: the last slide
                 Case{0, 0, false, 96}, Case{1, 1, true, 128},  // 4:3 at height 96
                 Case{2, 2, true, 192}, Case{-4, -4, false, 192}}) {
    p.SetPictureIndex(c.ask);
    EXPECT_EQ(p.PictureIndex, c.shown) << c.ask;
    EXPECT_EQ(p.SlideImageVisible, c.visible) << c.ask;
    EXPECT_EQ(p.Width(), c.width) << c.ask;
    EXPECT_EQ(p.Height(), 96);
  }
  p.SetPictureIndex(3);
  EXPECT_EQ(p.SlideImage.NativePath, p.Slides[2]);
  // The same index again changes nothing, even when the file has gone meanwhile.
  std::filesystem::remove(p.Slides[2]);
  p.SetPictureIndex(3);
  EXPECT_TRUE(p.SlideImageVisible);
  // A missing slide or one that is no picture hides the picture, without a message.
  CountingDesktop desk;
  p.SetPictureIndex(1);
  p.SetPictureIndex(3);
  EXPECT_FALSE(p.SlideImageVisible);
  EXPECT_EQ(desk.told, 0);
  EXPECT_EQ(p.PictureIndex, 3);
  p.Slides[1] = dir.Touch("text.bmp", "not a picture");
  p.SetPictureIndex(2);
  EXPECT_FALSE(p.SlideImageVisible);
  EXPECT_EQ(p.Width(), 128);  // a hidden picture leaves the width
  // An empty tray shows nothing whatever is asked.
  TProjektor empty;
  empty.SetPictureIndex(5);
  EXPECT_EQ(empty.PictureIndex, 0);
  EXPECT_FALSE(empty.SlideImageVisible);
}

TEST_F(MediaElementsTest, ProjectorRecordStoresTheLastSlideNumberAndResolvesNames) {
  TProjektor empty;
  empty.SetBounds(0, 0, 150, 60);
  std::vector<uint8_t> bytes = Record(empty);
  // Width, Height, then -1 for an empty tray (tagged integers: the small ones take one byte).
  std::vector<uint8_t> tail(bytes.end() - 2, bytes.end());
  EXPECT_EQ(tail[1], 0xFF);
  TProjektor back;
  back.Slides = {"old"};
  Read(back, bytes);
  EXPECT_TRUE(back.Slides.empty());
  EXPECT_EQ(back.Width(), 150);
  EXPECT_EQ(back.Height(), 60);

  TProjektor full;
  dir.Touch("a.bmp");
  full.Slides = {"C:\\Pictures\\A.BMP", "elsewhere\\b.bmp"};
  full.SetPictureIndex(1);
  TProjektor read;
  Read(read, Record(full));
  // Names are looked up beside the project; one found nowhere goes to the program's "Data".
  ASSERT_EQ(read.Slides.size(), 2u);
  EXPECT_EQ(read.Slides[0], dir.Path() + "/a.bmp");
  EXPECT_EQ(read.Slides[1], dir.Path() + "/Data/b.bmp");
  EXPECT_EQ(read.PictureIndex, 0);
  EXPECT_EQ(read.DataFiles(), read.Slides);

  // A count beyond the bytes left or below -1 is a read error.
  for (int32_t count : {40, -2}) {
    TProjektor broken;
    broken.Slides = {"x"};
    std::vector<uint8_t> b = Record(empty);
    b.resize(b.size() - 1);
    TMemoryStream ms;
    TWriter w(ms);
    w.WriteInteger(count);
    w.FlushBuffer();
    for (uint8_t c : ms.Bytes()) b.push_back(c);
    EXPECT_THROW(Read(broken, b), EReadError) << count;
  }
}

TEST_F(MediaElementsTest, TrayDialogEditsACopyAndTheProjectorTakesItOnOk) {
  ProgramSettings().CurrentLanguage = 1;
  TProjektor_Dlg d;
  EXPECT_EQ(d.Caption, "Slide projector");
  EXPECT_EQ(d.AddCaption, "&Add slide");
  d.Show();
  EXPECT_EQ(d.Cells,
            (std::vector<std::vector<std::string>>{{"Slide", "File"}, {"", "No slides loaded"}}));
  EXPECT_FALSE(d.DeleteEnabled);
  EXPECT_FALSE(d.PreviewVisible);
  d.AddSlide("C:\\Pics\\One.JPG");
  d.AddSlide("");  // the open dialog cancelled
  d.AddSlide("/home/u/Two.bmp");
  d.AddSlide("three.gif");
  EXPECT_EQ(d.Cells[1], (std::vector<std::string>{"1", "one.jpg"}));
  EXPECT_EQ(d.Cells[2], (std::vector<std::string>{"2", "two.bmp"}));
  EXPECT_EQ(d.Row, 3);
  EXPECT_EQ(d.PreviewFile, "three.gif");
  EXPECT_TRUE(d.UpEnabled);
  EXPECT_FALSE(d.DownEnabled);
  d.MoveUp();
  EXPECT_EQ(d.Slides,
            (std::vector<std::string>{"C:\\Pics\\One.JPG", "three.gif", "/home/u/Two.bmp"}));
  EXPECT_EQ(d.Row, 2);
  d.SelectRow(1);
  EXPECT_FALSE(d.UpEnabled);
  d.MoveUp();  // the first stays first
  d.MoveDown();
  EXPECT_EQ(d.Slides[1], "C:\\Pics\\One.JPG");
  EXPECT_EQ(d.Row, 2);
  d.SelectRow(3);
  d.DeleteSlide();  // the last row: the one before it is selected
  EXPECT_EQ(d.Row, 2);
  EXPECT_EQ(d.PreviewFile, "C:\\Pics\\One.JPG");
  d.SelectRow(1);
  d.DeleteSlide();
  EXPECT_EQ(d.PreviewFile, "C:\\Pics\\One.JPG");
  d.DeleteSlide();
  EXPECT_TRUE(d.Slides.empty());
  EXPECT_EQ(d.PreviewFile, "");
  ProgramSettings().CurrentLanguage = 2;
  TProjektor_Dlg fr;
  fr.Show();
  EXPECT_EQ(fr.Cells[1][1],
            "Aucune image charg\xE9"
            "e");

  ProgramSettings().CurrentLanguage = 1;
  TScriptedDesktop desk;
  TProjektor p;
  p.userEdit = true;
  std::vector<std::string> files = Slides({{40, 30}, {20, 10}});
  p.Slides = files;
  p.SetPictureIndex(2);
  int shown = 0;
  desk.SetDialog<TProjektor_Dlg>([&](TProjektor_Dlg& dlg) {
    ++shown;
    EXPECT_TRUE(dlg.ShowEditable);
    EXPECT_EQ(dlg.Cells.size(), 3u);
    dlg.SelectRow(1);
    dlg.MoveDown();
    dlg.Hint = "Slides";
    dlg.Editable = true;
    return shown == 1 ? mrCancel : mrOk;
  });
  EXPECT_EQ(p.EditProperties(), mrCancel);
  EXPECT_EQ(p.Slides, files);
  EXPECT_EQ(p.Hint(), "Projector");
  EXPECT_EQ(p.EditProperties(), mrOk);
  EXPECT_EQ(p.Slides, (std::vector<std::string>{files[1], files[0]}));
  EXPECT_EQ(p.Hint(), "Slides");
  EXPECT_TRUE(p.RuntimeEditable);
  // Slide 2 is shown again, now the 4:3 picture.
  EXPECT_EQ(p.PictureIndex, 2);
  EXPECT_EQ(p.Width(), 128);
}

// ---- media player ----

TEST_F(MediaElementsTest, MediaPlayerOpensItsFileAtTheMiddleAndIgnoresEveryFailure) {
  FakeMediaBackend* backend = nullptr;
  CountingDesktop desk;
  desk.SetMaker<TMediaBackend>([&] {
    auto b = std::make_unique<FakeMediaBackend>();
    backend = b.get();
    return b;
  });
  TMediPlayer m;
  EXPECT_FALSE(m.IsPublished());
  EXPECT_FALSE(m.TabStop);
  EXPECT_EQ(m.Hint(), "Media");
  // A file that does not exist opens nothing and says nothing.
  m.Player.FileName = dir.File("missing.mp4");
  m.OpenMedia();
  EXPECT_FALSE(m.Player.IsOpen());
  EXPECT_EQ(m.Player.Length(), 0);
  m.Player.Play();
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->Log, std::vector<std::string>{"rect 0,0,0,0"});
  // A file the back end refuses likewise.
  m.Player.FileName = dir.Touch("clip.mp4");
  backend->Openable = false;
  m.OpenMedia();
  EXPECT_FALSE(m.Player.IsOpen());
  backend->Openable = true;
  backend->Log.clear();
  m.SetBounds(0, 0, 160, 120);
  EXPECT_EQ(backend->Log, (std::vector<std::string>{"open", "rect 0,0,160,120", "seek 5000"}));
  EXPECT_EQ(backend->OpenedFile, m.Player.FileName);
  // The hotkeys play, stop and call the reset of the block.
  int resets = 0;
  m.OnReset = [&] { ++resets; };
  m.Hotkeys[0]->Key = 'P';
  m.Hotkeys[0]->Action = 1;
  m.Hotkeys[1]->Key = 'S';
  m.Hotkeys[1]->Action = 2;
  m.Hotkeys[2]->Key = 'R';
  m.Hotkeys[2]->Action = 3;
  backend->Log.clear();
  for (uint16_t key : {'P', 'S', 'R'}) {
    m.HotkeyDown(key, 0);
    m.HotkeyUp(key, 0);
  }
  EXPECT_EQ(backend->Log, (std::vector<std::string>{"play", "stop"}));
  EXPECT_EQ(resets, 1);
  // Clearing the contents opens the file again and disables the element.
  m.ResetContents();
  EXPECT_FALSE(m.Enabled());
  EXPECT_TRUE(m.Player.IsOpen());
  EXPECT_EQ(desk.told, 0);
}

TEST_F(MediaElementsTest, MediaPlayerRecordAndDialogOpenTheFileAgain) {
  auto backend = std::make_unique<FakeMediaBackend>();
  FakeMediaBackend& fake = *backend;
  TMediPlayer a;
  a.Player.FileName = "D:\\Videos\\Clip.MP4";
  EXPECT_EQ(a.DataFiles(), std::vector<std::string>{"D:\\Videos\\Clip.MP4"});
  std::string file = dir.Touch("Clip.MP4");
  TMediPlayer b;
  b.Player.SetBackend(std::move(backend));
  Read(b, Record(a));
  EXPECT_EQ(b.Player.FileName, file);
  EXPECT_TRUE(b.Player.IsOpen());
  EXPECT_EQ(fake.Log.back(), "seek 5000");

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  fake.Log.clear();
  dlg.SetText("Datei [*.*]", dir.File("other.mp4")).Cancel();
  EXPECT_EQ(b.EditProperties(), mrCancel);
  EXPECT_EQ(b.Player.FileName, file);
  EXPECT_EQ(fake.Log.front(), "close");  // opened again, whatever the result
  EXPECT_EQ(fake.Log[1], "open");
  dlg.SetText("Datei [*.*]", dir.File("other.mp4")).Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  EXPECT_EQ(b.Player.FileName, dir.File("other.mp4"));
  EXPECT_FALSE(b.Player.IsOpen());
  EXPECT_EQ(dlg.LastShown().Caption, "Media");
}

// ---- web browser ----

TEST_F(MediaElementsTest, BrowserGoesToANewAddressOnlyWhenItIsMadeAgain) {
  TFP_Browser b;
  EXPECT_EQ(b.Width(), 200);
  EXPECT_EQ(b.Height(), 200);
  EXPECT_EQ(b.Browser, nullptr);
  b.HomeURL = "http://127.0.0.1/home.html";
  auto first = std::make_unique<FakeBrowserControl>();
  FakeBrowserControl& one = *first;
  b.CreateBrowser(std::move(first));
  EXPECT_TRUE(one.Silent);
  EXPECT_EQ(b.CurrentURL, b.HomeURL);
  EXPECT_EQ(one.Log, std::vector<std::string>{"navigate http://127.0.0.1/home.html 0"});
  EXPECT_EQ(b.BrowserRect, b.InnerRect());

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetText("URL", "http://127.0.0.1/new.html").Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  EXPECT_EQ(dlg.LastShown().Caption, "Browser");
  EXPECT_EQ(b.HomeURL, "http://127.0.0.1/new.html");
  EXPECT_EQ(b.CurrentURL, b.HomeURL);
  b.SetBounds(0, 0, 400, 300);
  // The browser keeps its page and size until it is made again.
  EXPECT_EQ(one.Log.size(), 1u);
  EXPECT_EQ(b.BrowserRect, (TRect{0, 0, 200, 200}));
  dlg.SetText("URL", "http://127.0.0.1/cancelled.html").Cancel();
  b.EditProperties();
  EXPECT_EQ(b.HomeURL, "http://127.0.0.1/new.html");

  auto second = std::make_unique<FakeBrowserControl>();
  FakeBrowserControl& two = *second;
  b.CreateBrowser(std::move(second));
  EXPECT_EQ(two.Log, std::vector<std::string>{"navigate http://127.0.0.1/new.html 0"});
  EXPECT_EQ(b.BrowserRect, (TRect{0, 0, 400, 300}));

  // The record keeps size and both addresses; neither address makes no navigation.
  TFP_Browser read;
  int remade = 0;
  read.RemakeBrowser = [&] { ++remade; };
  Read(read, Record(b));
  EXPECT_EQ(remade, 1);  // a view makes the browser anew for the record read
  EXPECT_EQ(read.Width(), 400);
  EXPECT_EQ(read.HomeURL, b.HomeURL);
  EXPECT_EQ(read.CurrentURL, b.CurrentURL);
  TFP_Browser blank;
  auto third = std::make_unique<FakeBrowserControl>();
  FakeBrowserControl& three = *third;
  blank.CreateBrowser(std::move(third));
  EXPECT_TRUE(three.Log.empty());
}

TEST_F(MediaElementsTest, BrowserWebLineLinksThePageUnderItsTitle) {
  TFP_Browser b;
  b.CurrentURL = "http://127.0.0.1/a?x=1&y=\"2\"";
  THtmlLines lines;
  b.WriteHtmlBody(lines);
  auto control = std::make_unique<FakeBrowserControl>();
  FakeBrowserControl& c = *control;
  b.CreateBrowser(std::move(control));
  c.Title = "<Start>";
  b.WriteHtmlBody(lines);
  c.Title.clear();
  b.WriteHtmlBody(lines);
  const std::string href = "<A HREF=\"http://127.0.0.1/a?x=1&amp;y=&quot;2&quot;\">";
  EXPECT_EQ(lines, (THtmlLines{href + "http://127.0.0.1/a?x=1&amp;y=&quot;2&quot;</A>",
                               href + "&lt;Start&gt;</A>",
                               href + "http://127.0.0.1/a?x=1&amp;y=&quot;2&quot;</A>"}));
}

}  // namespace
