/*
 * Drives the two byte-notation dialogs, one for a frame's prefix and suffix and one for sync
 * bytes, and checks their texts, live previews and results. A notation is a space-separated list
 * of decimal numbers, $ hex values and quoted text, which the preview shows as hex pairs. Some
 * tests build a dialog and read its widgets directly. The others go through EditFrame or EditSync,
 * which block until the dialog closes, so the WhenModal callback that plays the user has to be
 * registered before that call. Texts follow the global CurrentLanguage, which is therefore set
 * before a dialog is constructed.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/Cp1252.h"
#include "services/ByteNotationDlgs.h"
#include "services/Translate.h"
#include "services/ui/FrameDlg.h"
#include "services/ui/QtApp.h"
#include "services/ui/SyncDlg.h"
#include "support/StateScope.h"

namespace {

// Expected strings are Windows-1252 bytes, while Qt compares Unicode, so they go through UTF-8
// first.
QString U(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }

// Joins with a newline between lines and none at the end, the form in which toPlainText returns a
// memo's lines.
QString Lines(const std::vector<std::string>& l) {
  QStringList q;
  for (const auto& s : l) q << U(s);
  return q.join('\n');
}

class ByteDlgsTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureQApp(); }
  StateScope state_;
};

TEST_F(ByteDlgsTest, FrameDialogTextsInThreeLanguages) {
  // A literal is split after a hex escape when the next letter is itself a hex digit: "\xDC"
  // followed directly by "b" would be read as one oversized escape.
  struct Row {
    uint8_t lang;
    std::string caption, label1, label2, monitor, cancel, memoLine3;
  } rows[] = {
      {0,
       "\xDC"
       "bertragung einrahmen",
       "Pr\xE4"
       "fix (wird vor dem Wert gesendet)",
       "Suffix (wird nach dem Wert gesendet)",
       "\xDC"
       "bertragungsvorschau (HEX):",
       "&Abbrechen", "  - Textkonstanten in Anf\xFChrungszeichen z.B.\"HALLO\""},
      {1, "Frame parameters", "Prefix (send before data)", "Suffix (send after data)",
       "Preview [HEX]", "&Cancel", "- Text constants in quotation marks: \"Hello\""},
      {2, "Param\xE8tres trame",
       "Pr\xE9"
       "fixe (envoy\xE9 apr\xE8s la donn\xE9"
       "e)",
       "Suffixe (envoy\xE9 avant la donn\xE9"
       "e)",
       "Vue-p\xE9liminaire [HEX]", "&Annuler", "- Texte entre parenth\xE8ses: \"Hello\""},
  };
  for (const Row& r : rows) {
    ProgramSettings().CurrentLanguage = r.lang;
    // The captions are read straight after construction, so the constructor alone has to choose
    // them by language.
    TFrame_Dlg d;
    EXPECT_EQ(d.windowTitle(), U(r.caption));
    EXPECT_EQ(d.Label1->text(), U(r.label1));
    EXPECT_EQ(d.Label2->text(), U(r.label2));
    EXPECT_EQ(d.Monitor->text(), U(r.monitor));
    EXPECT_EQ(d.Button1->text(), U(r.cancel));
    EXPECT_EQ(d.Button2->text(), "&OK");
    QStringList memo = d.Memo1->toPlainText().split('\n');
    // Stops the test on a wrong line count, because the indexing below would otherwise run past
    // the end of the list.
    ASSERT_EQ(memo.size(), 7);
    EXPECT_EQ(memo[2], U(r.memoLine3));
    EXPECT_EQ(memo[1], "");
  }
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(
      TFrame_Dlg().Memo1->toPlainText(),
      Lines({"F\xFCr Pre-/Suffix k\xF6nnen Sie verwenden:", "",
             "  - Textkonstanten in Anf\xFChrungszeichen z.B.\"HALLO\"",
             "  - Bytewerte als Zahl z.B. 127", "  - Bytewerte in Hexdarstellung z.B. $0D $10", "",
             "Trennen Sie Werte mit Leerzeichen."}));
}

TEST_F(ByteDlgsTest, SyncDialogTextsInThreeLanguages) {
  struct Row {
    uint8_t lang;
    std::string caption, label1, monitor, cancel, line4, line5;
  } rows[] = {
      {0, "Synchronzeichen definieren",
       "Definition der Synchronzeichenkette::", "Synchronzeichen (HEX):", "&Abbrechen",
       "F\xFCr die Definition der Synchronzeichenkette ", "k\xF6nnen Sie verwenden:"},
      {1, "Define sync. bytes", "Sync. bytes definition:", "Preview sync. bytes [HEX]", "&Cancel",
       "", "Enter the sync. bytes in the folling format:"},
      {2, "Definir octets sync.",
       "D\xE9"
       "finition octets sync.:",
       "Vue-pr\xE9liminaire octets sync. [HEX]", "&Annuler", "",
       "Entrez les octets de sync. aux formats suivants:"},
  };
  for (const Row& r : rows) {
    ProgramSettings().CurrentLanguage = r.lang;
    TSync_Dlg d;
    EXPECT_EQ(d.windowTitle(), U(r.caption));
    EXPECT_EQ(d.Label1->text(), U(r.label1));
    EXPECT_EQ(d.Monitor->text(), U(r.monitor));
    EXPECT_EQ(d.Button1->text(), U(r.cancel));
    QStringList memo = d.Memo1->toPlainText().split('\n');
    ASSERT_EQ(memo.size(), 11);
    EXPECT_EQ(memo[3], U(r.line4));
    EXPECT_EQ(memo[4], U(r.line5));
  }
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(Lines(SyncDlgTexts().Memo).split('\n').last(),
            U("S\xE9parez les valeur avec un ESPACE."));
  ProgramSettings().CurrentLanguage = 9;  // unknown language: German
  EXPECT_EQ(TSync_Dlg().windowTitle(), "Synchronzeichen definieren");
}

TEST_F(ByteDlgsTest, FramePreviewFollowsTyping) {
  ProgramSettings().CurrentLanguage = 1;
  TFrame_Dlg d;
  d.SetNotations("$02", "13 $0A");
  d.show();
  // The preview is already filled by SetNotations, before any typing. Here $02 gives 02, and the
  // suffix "13 $0A" gives 0D for decimal 13 and then 0A, with the data placeholder between them.
  EXPECT_EQ(d.MonitorMemo->toPlainText(), " 02 <Data> 0D 0A");
  d.PrefixEdit->setFocus();
  // The keys land behind the existing "$02". Quoted text becomes its character codes, so A and B
  // add 41 and 42.
  QTest::keyClicks(d.PrefixEdit, " \"AB\"");
  EXPECT_EQ(d.MonitorMemo->toPlainText(), " 02 41 42 <Data> 0D 0A");
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(FramePreviewLine("", ""),
            " <Donn\xE9"
            "e>");
}

TEST_F(ByteDlgsTest, FramePreviewIsCutAt255Characters) {
  std::string many;
  // One "1 " becomes the three characters " 01", so 200 of them would need 600. The cut at 255
  // leaves 85 bytes, and the placeholder and suffix are lost.
  for (int i = 0; i < 200; ++i) many += "1 ";
  std::string line = FramePreviewLine(many, "2");
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 6), " 01 01");
  EXPECT_EQ(SyncPreviewLine("\"OK\" 13"), " 4F 4B 0D");
  EXPECT_EQ(SyncPreviewLine(""), "");
}

TEST_F(ByteDlgsTest, FrameOkStoresTheNotationsCancelKeepsThem) {
  std::string prefix = "$02", suffix = "$03";
  WhenModal<TFrame_Dlg>([](TFrame_Dlg* d) {
    EXPECT_EQ(d->windowTitle(), "Rahmen");
    d->SuffixEdit->setFocus();
    QTest::keyClicks(d->SuffixEdit, " 13");
    Click(d->Button1);  // cancel
  });
  // The callback has typed into the suffix before cancelling, so this shows that edits stay in the
  // dialog until OK.
  EXPECT_FALSE(EditFrame(prefix, suffix, "Rahmen"));
  EXPECT_EQ(prefix, "$02");
  EXPECT_EQ(suffix, "$03");

  WhenModal<TFrame_Dlg>([](TFrame_Dlg* d) {
    d->SuffixEdit->setFocus();
    QTest::keyClicks(d->SuffixEdit, " 13");
    Click(d->Button2);  // OK
  });
  EXPECT_TRUE(EditFrame(prefix, suffix, "Rahmen"));
  EXPECT_EQ(prefix, "$02");
  // Typing appended to the suffix that was loaded, and the prefix, which nobody touched, comes
  // back as it went in.
  EXPECT_EQ(suffix, "$03 13");
}

TEST_F(ByteDlgsTest, UntouchedNotationsStayExact) {
  // Longer than the edits take: only an edit by the user may shorten it.
  std::string prefix(250, '1'), suffix = "\"\x81\"";
  // The edit shows only 200 of the 250 characters, yet OK must not write that shortened text back.
  // The suffix tests the same rule with byte 81, which Windows-1252 leaves unassigned, so a trip
  // through the display text could change it.
  WhenModal<TFrame_Dlg>([](TFrame_Dlg* d) {
    EXPECT_EQ(d->PrefixEdit->text().size(), 200);
    Click(d->Button2);
  });
  ASSERT_TRUE(EditFrame(prefix, suffix, "x"));
  EXPECT_EQ(prefix, std::string(250, '1'));
  EXPECT_EQ(suffix, "\"\x81\"");

  std::string sync(230, '9');
  WhenModal<TSync_Dlg>([](TSync_Dlg* d) { Click(d->Button2); });
  ASSERT_TRUE(EditSync(sync, "x"));
  EXPECT_EQ(sync, std::string(230, '9'));
}

TEST_F(ByteDlgsTest, SyncOkAndCancel) {
  std::string sync = "13 10";
  WhenModal<TSync_Dlg>([](TSync_Dlg* d) {
    EXPECT_EQ(d->MonitorMemo->toPlainText(), " 0D 0A");
    d->SynchronEdit->setFocus();
    // With the old text selected, typing replaces "13 10" instead of adding to it.
    d->SynchronEdit->selectAll();
    QTest::keyClicks(d->SynchronEdit, "$FF");
    EXPECT_EQ(d->MonitorMemo->toPlainText(), " FF");
    Click(d->Button1);
  });
  EXPECT_FALSE(EditSync(sync, "Sync"));
  EXPECT_EQ(sync, "13 10");
  WhenModal<TSync_Dlg>([](TSync_Dlg* d) {
    d->SynchronEdit->setFocus();
    d->SynchronEdit->selectAll();
    QTest::keyClicks(d->SynchronEdit, "$FF");
    Click(d->Button2);
  });
  EXPECT_TRUE(EditSync(sync, "Sync"));
  EXPECT_EQ(sync, "$FF");
}

}  // namespace
