// The media elements' views offscreen: the player on Qt Multimedia learns a generated sound
// file's length from the player's signals and then shows its middle, the video sits where the
// element puts it, the projector paints its slide, and without WebEngine set up the browser
// element stays without a browser.
#include <QSignalSpy>
#include <QMediaPlayer>
#include <QVideoWidget>

#include <cmath>
#include <cstdio>

#include "ControlViewFixture.h"
#include "panel/controls/FP_MediaPlayer.h"
#include "panel/controls/FP_Projektor.h"
#include "panel/controls/FP_WebBrowser.h"
#include "panel/controls/ui/MediaViews.h"
#include "support/FakeMedia.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace {

// A mono 16-bit WAV of `ms` milliseconds at 8 kHz: a quiet tone.
void WriteWav(const std::string& path, int ms) {
  const uint32_t samples = (uint32_t)ms * 8, data = samples * 2;
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back((uint8_t)(v >> (8 * i)));
  };
  for (char c : std::string("RIFF")) b.push_back((uint8_t)c);
  put(36 + data, 4);
  for (char c : std::string("WAVEfmt ")) b.push_back((uint8_t)c);
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(8000, 4);
  put(16000, 4);
  put(2, 2);
  put(16, 2);
  for (char c : std::string("data")) b.push_back((uint8_t)c);
  put(data, 4);
  for (uint32_t i = 0; i < samples; ++i) put((uint32_t)(int16_t)(2000 * std::sin(i * 0.3)), 2);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// The player's back end is the one the program's desktop makes.
class MediaViewsTest : public ControlViewFixture {
protected:
  TempDir dir;
  TScriptedDesktop desk;
  void SetUp() override {
    ControlViewFixture::SetUp();
    AddControlDialogs(desk);
  }
};

TEST_F(MediaViewsTest, PlayerLearnsTheLengthFromItsSignalsAndShowsTheMiddle) {
  TMediPlayer m;
  m.SetBevelOuter(bvRaised);  // a frame of 1 pixel
  auto* view = static_cast<TMediPlayerView*>(Place(m));
  ASSERT_NE(view, nullptr);
  // A missing file: nothing open, no video shown.
  m.Player.FileName = dir.File("none.wav");
  m.OpenMedia();
  EXPECT_FALSE(m.Player.IsOpen());
  EXPECT_FALSE(view->Video()->isVisible());

  WriteWav(dir.File("tone.wav"), 2000);
  m.Player.FileName = dir.File("tone.wav");
  m.OpenMedia();
  auto* backend = dynamic_cast<TQtMediaBackend*>(m.Player.Backend());
  ASSERT_NE(backend, nullptr);
  EXPECT_TRUE(view->Video()->isVisible());
  EXPECT_EQ(view->Video()->geometry(), QRect(1, 1, 126, 94));
  QSignalSpy duration(&backend->Player(), &QMediaPlayer::durationChanged);
  if (m.Player.Length() == 0) {
    ASSERT_TRUE(duration.wait(20000)) << "no length from the media back end";
  }
  EXPECT_NEAR((double)m.Player.Length(), 2000, 5);
  // Opened before the length was known: the seek to the middle followed it.
  EXPECT_NEAR((double)m.Player.Position(), 1000, 5);
  // Sized again, the element opens the file again and the video follows.
  m.SetBounds(m.Left(), m.Top(), 200, 150);
  EXPECT_EQ(view->Video()->geometry(), QRect(1, 1, 198, 148));
  m.Player.Close();
  EXPECT_FALSE(view->Video()->isVisible());
}

TEST_F(MediaViewsTest, ProjectorPaintsItsSlideOverTheInnerArea) {
  TProjektor p;
  std::string slide = dir.File("red.bmp");
  WriteBmp(slide, 40, 30, 0x0000FF);  // red
  p.Slides = {slide};
  TControlView* view = Place(p);
  p.SetPictureIndex(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(At(view, 64, 48), QColor(255, 0, 0));
  p.SetPictureIndex(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(At(view, 64, 48), ToQColor(ProgramSettings().PanelColor));
}

TEST_F(MediaViewsTest, WithoutWebEngineSetUpTheBrowserElementHasNoBrowser) {
  ASSERT_FALSE(TFP_BrowserView::Enabled);
  TFP_Browser b;
  b.HomeURL = "http://127.0.0.1/";
  TControlView* view = Place(b);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(b.Browser, nullptr);
  EXPECT_TRUE(b.CurrentURL.empty());
}

}  // namespace
