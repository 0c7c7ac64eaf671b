/*
 * Takes whole projects through saving, opening, emptying and failing, and checks what remains on
 * the board, on the front panel and in the window record. The fixture tests join a board, a design
 * and a small window record in one MainProject and drive it through ProjectSession, with a
 * scripted prompt in place of the user. Opening reads into the same board and design that were
 * saved, so a test changes or relies on clearing that state before it compares. Damaged input is
 * built by hand or by cutting a saved file. The headless tests use the ready-made project object
 * instead and need none of the fixture's classes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "AppFixtures.h"
#include "app/ClassRegistration.h"
#include "app/HeadlessProject.h"
#include "app/MainProject.h"
#include "app/ProjectSession.h"
#include "blocks/logic/BT_Gates.h"
#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "panel/framework/Decorations.h"
#include "panel/framework/Design.h"
#include "panel/framework/ElementClasses.h"
#include "services/Globals.h"
#include "services/Translate.h"
#include "support/RegistryScope.h"

namespace {

// An element with a text of its own behind the common record.
class TTestLamp : public TFP_Element {
public:
  std::string_view ClassName() const override { return "TTestLamp"; }
  std::string Text = "aus";
  // The common record goes first and the text behind it. ReadElementData must take them in the
  // same order, or everything after this element in the stream is read out of step.
  void WriteElementData(TStream& s, TWriter& w) override {
    TFP_Element::WriteElementData(s, w);
    w.WriteString(Text);
  }
  void ReadElementData(TStream& s, TReader& r, uint8_t v) override {
    TFP_Element::ReadElementData(s, r, v);
    Text = r.ReadString();
  }
};

// A block that wants a lamp as its front-panel element.
class TLabelBlock : public TGrundBT {
public:
  TLabelBlock() {
    SetOutputCount(1);
    DesignatorPrefix = "LBL";
    // Must match the name the lamp is registered under in SetUp, since the element is created from
    // this string.
    ElementClassName = "TTestLamp";
  }
  // As every block with an element does (TBTFront): going first, it cuts the element's link.
  ~TLabelBlock() override {
    // Cuts only a link that still points to this block; an element linked to another block keeps
    // its link.
    if (Element && Element->Block == this) Element->Block = nullptr;
  }
  std::string_view ClassName() const override { return "TLabelBlock"; }
  std::string GetTypeName() override { return "Label block"; }
};

// The window's record: a marker and the title.
class FakeWindow : public PanelWindowRecord {
public:
  std::string Title = "Frontplatte";
  int Resets = 0;
  void WriteToProject(TStream&, TWriter& w) override {
    w.WriteInteger(4711);
    w.WriteString(Title);
  }
  void ReadFromProject(TStream&, TReader& r, uint8_t) override {
    // A reader that has lost its place finds another number here, so the read fails instead of
    // taking stray bytes as the title.
    if (r.ReadInteger() != 4711) throw EReadError(kStreamReadMsg);
    Title = r.ReadString();
  }
  void ResetForNewProject() override {
    ++Resets;
    Title = "Frontplatte";
  }
};

// A label block that counts how often it was renumbered.
class TCountingBlock : public TLabelBlock {
public:
  // Shared by all instances, so a test sets it to 0 just before the step it measures.
  static inline int renumbered = 0;
  std::string_view ClassName() const override { return "TCountingBlock"; }
  void Renumbered() override {
    ++renumbered;
    TLabelBlock::Renumbered();
  }
};

// Members are built in the order they are declared and destroyed in reverse: board and design
// exist before the project that refers to them, and project and prompt before the session. The
// registry scopes stand first and so end last, after the board and design are gone.
class MainProjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The program's classes go in before the scopes open, so only what is registered below counts
    // as the test's own.
    RegisterAllClasses();
    // The test's own classes leave the registries with the test: the class sweeps see the
    // program's classes only.
    ownBlocks_.emplace(CircuitClasses());
    ownElements_.emplace(ElementClasses());
    CircuitClasses().Register("TLabelBlock", &Construct<TLabelBlock>);
    // Static, so the row outlives this call for as long as a registry may refer to it.
    static const TElementClass kLampRow{.Name = "TTestLamp", .Create = &MakeElement<TTestLamp>};
    ElementClasses().Register(kLampRow);
    project.Window = &window;
  }
  std::optional<RegistryScope<TCircuitClassRegistry>> ownBlocks_;
  std::optional<RegistryScope<TElementClassRegistry>> ownElements_;

  template <class T>
  T& Place(int x, int y) {
    return PlaceBlock(board, new T, x, y);
  }
  // A block placed as the main window places it: with its element on the current design.
  TLabelBlock& PlaceWithElement(int x, int y) {
    TLabelBlock& b = Place<TLabelBlock>(x, y);
    TFP_Element& e = project.CurrentDesign->CreateElement(b.ElementClassName);
    // The prefix and the block's number make the name: the first label block gives "LBL1", the
    // second "LBL2".
    e.ElementName = b.DesignatorPrefix + std::to_string(b.Number);
    e.Design = project.CurrentDesign;
    // The link is set from both ends: the element finds its block through Block, and the block
    // finds its element through SetElement.
    e.Block = &b;
    b.SetElement(&e);
    return b;
  }
  int CountBlocks() {
    int n = 0;
    // The board's items also hold pin stubs and wires, so Items.size() would be larger than the
    // number of blocks placed.
    for (TBauteil* i : board.Items) n += dynamic_cast<TIOBauteil*>(i) != nullptr;
    return n;
  }

  TempDir dir;
  TPlatine board;
  TDesign design;
  FakeWindow window;
  MainProject project{board, design};
  ScriptedPrompt prompt;
  ProjectSession session{project, prompt};
};

}  // namespace

TEST_F(MainProjectTest, GatesDecorationsAndWindowRoundTrip) {
  Place<TBTAnd>(200, 300);
  Place<TBTOr>(600, 300);
  Place<TBTInverter>(1000, 300);
  auto& label = static_cast<TBeschriftung&>(design.CreateElement("TBeschriftung"));
  label.SetLabelText("Anlage 1");
  window.Title = "Meine Anlage";
  board.PrintHeadline = "Kopfzeile";
  board.PrintLines = {"Zeile 1"};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("p.prj"))) << prompt.Errors.at(0);
  // Emptied after saving, so the values checked at the end can only come from the file.
  board.PrintHeadline.clear();
  board.PrintLines.clear();

  // A question asked while the board still holds the placed blocks gets a No.
  prompt.Answers = {TPromptAnswer::No};
  ASSERT_TRUE(session.OpenProjectFile(dir.File("p.prj")));
  EXPECT_EQ(CountBlocks(), 3);
  auto* andGate = dynamic_cast<TBTAnd*>(board.Items.at(0));
  ASSERT_NE(andGate, nullptr);
  EXPECT_EQ(andGate->X, 200);
  EXPECT_EQ(andGate->Number, 1);
  ASSERT_EQ(design.Elements().size(), 1u);
  EXPECT_EQ(static_cast<TBeschriftung*>(design.Elements()[0])->LabelText, "Anlage 1");
  // A reset puts the title back to "Frontplatte", so the saved title must have been read after any
  // reset during opening.
  EXPECT_EQ(window.Title, "Meine Anlage");
  EXPECT_GE(window.Resets, 1);
  // A project file carries the board's print settings behind its items.
  EXPECT_EQ(board.PrintHeadline, "Kopfzeile");
  EXPECT_EQ(board.PrintLines, std::vector<std::string>{"Zeile 1"});
}

TEST_F(MainProjectTest, BlockElementsAreCreatedLinkedAndPlacedOnRead) {
  TLabelBlock& b = PlaceWithElement(100, 100);
  b.Element->SetBounds(40, 50, 80, 25);
  static_cast<TTestLamp*>(b.Element)->Text = "Pumpe";
  ASSERT_TRUE(session.SaveProjectFile(dir.File("e.prj")));

  prompt.Answers = {TPromptAnswer::No};
  ASSERT_TRUE(session.OpenProjectFile(dir.File("e.prj")));
  ASSERT_EQ(CountBlocks(), 1);
  auto* back = dynamic_cast<TLabelBlock*>(board.Items[0]);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->Element, nullptr);
  EXPECT_EQ(back->Element->Block, back);
  EXPECT_EQ(back->Element->Design, &design);
  EXPECT_EQ(back->Element->ElementName, "LBL1");
  EXPECT_EQ(design.ElementPos(*back->Element).X, 40);
  EXPECT_EQ(static_cast<TTestLamp*>(back->Element)->Text, "Pumpe");
  // Exactly one: the element from before the opening is gone, and the block's record made a single
  // new one.
  ASSERT_EQ(design.Elements().size(), 1u);
}

TEST_F(MainProjectTest, DeletingABlockTakesItsElement) {
  TLabelBlock& b = PlaceWithElement(100, 100);
  // Gets number 2 and the element name "LBL2", so finding "LBL1" after the deletion shows a real
  // rename.
  PlaceWithElement(300, 100);
  ASSERT_EQ(design.Elements().size(), 2u);
  board.DeleteItem(&b);
  ASSERT_EQ(design.Elements().size(), 1u);
  // The survivor was renumbered, and its element renamed with it.
  EXPECT_EQ(design.Elements()[0]->ElementName, "LBL1");
}

TEST_F(MainProjectTest, NewProjectClearsBoardPanelAndWindow) {
  PlaceWithElement(100, 100);
  Place<TBTAnd>(300, 300);
  // This element is given no block, so clearing has to empty the design itself and not just follow
  // the blocks' links.
  design.CreateElement("TRahmen");
  design.SetColor(0x123456);
  design.SetBevelOuter(bvRaised);
  // Colour, bevel and setting are all moved off their defaults first; otherwise the checks below
  // would pass even if Clear left them alone.
  ProgramSettings().PanelColor = 0x111111;
  project.Clear();
  EXPECT_TRUE(board.Items.empty());
  EXPECT_TRUE(design.Elements().empty());
  EXPECT_EQ(window.Resets, 1);
  EXPECT_EQ(ProgramSettings().PanelColor, 14215660);
  EXPECT_EQ(design.Color(), 14215660);
  EXPECT_EQ(design.BevelOuter(), bvNone);
  EXPECT_EQ(design.BevelWidth(), 1);
  EXPECT_TRUE(design.FrameFollowsPanel);
  EXPECT_TRUE(design.BackgroundFollowsPanel);
  EXPECT_TRUE(project.IsEmpty());
}

TEST_F(MainProjectTest, AnElementRecordWithoutElementClassIsARejectedFile) {
  // One gate record followed by True: an element placement nobody asked for.
  TPlatine other;
  TBTAnd* gate = new TBTAnd;
  other.AddItem(gate);
  TMemoryStream s;
  {
    // The inner block ends the writer before the stream is rewound, so nothing is left in its
    // buffer when the reader starts.
    TWriter w(s);
    w.WriteInteger(1);
    w.WriteString("TBTAnd");
    gate->SaveToStream(s, w);
    // True announces an element placement, and the two integers follow as its data. A gate without
    // an element has False here, as in a pick stream.
    w.WriteBoolean(true);
    w.WriteInteger(0);
    w.WriteInteger(0);
  }
  s.Seek(0);
  TReader r(s);
  EXPECT_THROW(board.LoadCircuit(s, r, 44), EReadError);
}

TEST_F(MainProjectTest, AProjectThatFailsHalfWayLeavesNothingBehind) {
  PlaceWithElement(100, 100);
  Place<TBTAnd>(300, 300);
  ASSERT_TRUE(session.SaveProjectFile(dir.File("h.prj")));
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(dir.File("h.prj"), bytes, error));
  // Multiplied before dividing, so the integer division loses less than one byte: 1000 bytes
  // become 666.
  bytes.resize(bytes.size() * 2 / 3);  // cut in the middle of the circuit
  ASSERT_TRUE(WriteBytesAtomic(dir.File("cut.prj"), bytes, error));
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_FALSE(session.OpenProjectFile(dir.File("cut.prj")));
  // Neither the blocks from before the opening nor those read ahead of the cut may remain, and the
  // session must name neither h.prj nor cut.prj.
  EXPECT_TRUE(board.Items.empty());
  EXPECT_TRUE(design.Elements().empty());
  EXPECT_TRUE(session.ProjectFile.empty());
  EXPECT_EQ(prompt.Errors.size(), 1u);
}

TEST_F(MainProjectTest, AProjectNamingAnUnknownClassFailsWithItsName) {
  TPlatine other;
  TMemoryStream s;
  {
    TWriter w(s, kProjectBufferSize);
    WriteFileHeader(w, false);
    w.WriteInteger(1);
    // The data stops right after the name, with no record behind it. The error has to come from
    // looking up the class, or the message would not carry its name.
    w.WriteString("TBTNoSuchBlock");
  }
  std::string error;
  ASSERT_TRUE(WriteBytesAtomic(dir.File("u.prj"), s.Bytes(), error));
  EXPECT_FALSE(session.OpenProjectFile(dir.File("u.prj")));
  // Stops the test when there is no message, because the next line reads the first one.
  ASSERT_EQ(prompt.Errors.size(), 1u);
  EXPECT_NE(prompt.Errors[0].find("TBTNoSuchBlock"), std::string::npos) << prompt.Errors[0];
}

TEST(HeadlessProjectTest, AStoredProjectReadsAndWritesBackByteForByte) {
  // A std::string must not be made from a null pointer, so an unset variable counts as empty. The
  // path is then "/app/gates.prj", and if that cannot be read the test stops at the first check.
  std::string fixture =
      std::string(getenv("QD_TEST_DATA") ? getenv("QD_TEST_DATA") : "") + "/app/gates.prj";
  TempDir dir;
  std::vector<uint8_t> original, again;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(fixture, original, error)) << error;
  HeadlessProject p;
  ASSERT_TRUE(p.Open(fixture)) << p.Error;
  EXPECT_EQ(p.Board.Items.size(), 3u + 15u + 4u);  // blocks, their pin stubs, wires
  ASSERT_TRUE(p.Save(dir.File("again.prj"))) << p.Error;
  ASSERT_TRUE(ReadFileBytes(dir.File("again.prj"), again, error));
  // Compares whole files, so a field lost, added or written in another order shows up even if no
  // other check looks at it.
  EXPECT_EQ(again, original);
}

TEST(HeadlessProjectTest, TheFrontPanelIsKeptOnTheScreen) {
  HeadlessProject p;
  p.Panel.ScreenSize = TSize{1024, 768};
  int changes = 0;
  p.Panel.OnGeometryChanged = [&] { ++changes; };
  // Bounds are left, top, width and height. A negative corner moves to 0. In the second case 900 +
  // 300 passes 1024, so left becomes 1024 - 300 = 724, and 700 + 200 passes 768, so top becomes
  // 768 - 200 = 568. The size stays the same.
  struct Case {
    TWindowBounds in, out;
  } cases[] = {
      {{-5, -7, 300, 200}, {0, 0, 300, 200}},
      {{900, 700, 300, 200}, {724, 568, 300, 200}},
      {{10, 10, 300, 200}, {10, 10, 300, 200}},
  };
  for (const Case& c : cases) {
    p.Panel.WindowBounds = c.in;
    KeepFrontPanelOnScreen(p.Panel);
    EXPECT_EQ(p.Panel.WindowBounds, c.out);
  }
  // The third window already fits, so it is not moved and reports no change.
  EXPECT_EQ(changes, 2);
}

TEST(HeadlessProjectTest, ANewProjectResetsTheFrontPanelInTheCurrentLanguage) {
  HeadlessProject p;
  struct Case {
    uint8_t language;
    const char* title;
  } cases[] = {
      {0, "Frontplatte"}, {1, "Front panel"}, {2, "Panneau de contr\xF4le"}, {7, "Frontplatte"}};
  // Language 7 has no title of its own and falls back to the one for 0. Each round first puts the
  // panel out of its fresh state, so every reset has something to undo.
  for (const Case& c : cases) {
    ProgramSettings().CurrentLanguage = c.language;
    p.Panel.SetTitle("Anlage");
    p.Panel.AutoSave = false;
    p.Panel.NewPage();
    p.Panel.SetWebPublishMode(2);
    p.Session.NewProject();
    EXPECT_EQ(p.Panel.Title, c.title) << int(c.language);
    EXPECT_EQ(p.Panel.Tabs.Count(), 1);
    EXPECT_EQ(p.Panel.Tabs.Tabs[0], std::string(c.title) + " 1");
    EXPECT_TRUE(p.Panel.AutoSave);
    EXPECT_FALSE(p.Panel.RunMode);
    EXPECT_EQ(p.Panel.WebPublishMode, 0);
    EXPECT_EQ(p.Session.ProjectFile, "");
  }
  // The settings are global and outlive this test. The checks above are EXPECTs, which carry on
  // after a failure, so this line is still reached.
  ProgramSettings().CurrentLanguage = 0;
}

TEST_F(MainProjectTest, EmptyingAProjectTakesEveryBlockAndElementAtOnceWithoutRenumbering) {
  // Emptying walks the board once: a block's deletion renumbering the rest of its class made
  // closing or replacing a big project quadratic.
  for (int i = 0; i < 300; ++i) {
    // Lays the blocks out in 30 columns and 10 rows, 200 apart: i = 31 lands at (300, 300), i =
    // 299 at (5900, 1900). The gate placed later at y = 7000 lies clear of them.
    TCountingBlock& b = Place<TCountingBlock>(100 + i % 30 * 200, 100 + i / 30 * 200);
    TFP_Element& e = project.CurrentDesign->CreateElement(b.ElementClassName);
    e.Design = project.CurrentDesign;
    e.Block = &b;
    b.SetElement(&e);
    // Mixes wire pieces in among the blocks, so the walk that empties the board also meets items
    // that are not blocks.
    if (i > 0) board.AddSegment({b.X - 40, b.Y}, {b.X - 60, b.Y + 20});
  }
  Place<TBTAnd>(100, 7000);
  // Placing the blocks may have counted already; from here on only the emptying does.
  TCountingBlock::renumbered = 0;
  session.NewProject();
  EXPECT_TRUE(board.Items.empty());
  EXPECT_TRUE(design.Elements().empty());
  EXPECT_EQ(TCountingBlock::renumbered, 0);
}
