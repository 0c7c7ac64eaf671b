/*
 * Checks the circuit stream format and the rules around it on boards without macros, apart from
 * one numbering test. Some tests compare saved bytes with hand-built ones; others load or paste
 * streams and look at order, numbers, selection, pin stubs and progress calls. SaveBytes and
 * LoadBytes handle a stream directly, while CopyToClipboard and InsertCircuit add the clipboard
 * rules: only selected items are copied, and a failed paste leaves the board as it was. The file
 * variant differs by its print trailer, which plain memory streams neither write nor read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CircuitStreamTestSupport.h"
#include "core/BT_Textlabel.h"
#include "core/Segment.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes ints so that byte lists can be written without a cast for each value; only the low eight
// bits are kept.
void Append(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back((uint8_t)x);
}
// A string is stored as type byte 6, one length byte and the characters, so "Buffer" becomes 6, 6
// and six letters. With a single length byte this helper only suits texts of up to 255 characters.
void AppendString(Bytes& b, const std::string& s) {
  b.push_back(6);
  b.push_back((uint8_t)s.size());
  b.insert(b.end(), s.begin(), s.end());
}

// Keeps the item order, so comparing two results checks the sequence as well as the classes.
std::vector<std::string> ClassNames(const std::vector<TBauteil*>& items) {
  std::vector<std::string> out;
  for (TBauteil* i : items) out.emplace_back(i->ClassName());
  return out;
}

// Class names in a clipboard stream, read back onto a fresh board.
std::vector<std::string> ClassNamesIn(const Bytes& bytes) {
  TPlatine board;
  LoadBytes(board, bytes);
  return ClassNames(RealItems(board));
}

// Counts the board's notifications: tools must rise once per copy, and repaints shows whether a
// loaded label is connected to its board.
struct RepaintCounter : BoardObserver {
  int repaints = 0, tools = 0;
  void RepaintObject(TPlatine&, TBauteil&) override { ++repaints; }
  void ToolsChanged(TPlatine&) override { ++tools; }
};

class CircuitStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterStreamTestClasses();
    // The flag is global and pasting sets it, so each test starts from a known value.
    RunState().ProjectModified = false;
  }
};

// A board with blocks, wires and labels of every kind of record field: mirrored and inverted
// pins, a label with a character above 127, several outputs and inputs, text labels with fonts.
void BuildRealBoard(TPlatine& board) {
  // Has to stay the first item: the byte-for-byte test takes the copy's first real item as this
  // buffer and checks its label and inverted input.
  auto* buf = Place(board, new TBufferBlock, 200, 200);
  buf->Inputs[0].Inverted = 1;
  buf->SetLabel("Z\xE4hler 1");
  auto* script = Place(board, new TScriptBlock(2, 1), 600, 200);
  script->SetMirrored(true);
  script->Outputs[1].Inverted = 1;
  script->RuntimeEditable = 1;
  auto* probe = Place(board, new TProbeBlock(3), 1000, 400);
  Wire(board, OutTip(*buf, 0), InTip(*probe, 0));
  Wire(board, OutTip(*script, 0), InTip(*probe, 2));
  auto* t1 = new TText;
  t1->X = 40;
  t1->Y = 60;
  t1->Text = "Eingang \xB5V";
  t1->Font.Style = 3;
  t1->Font.Color = RGB(10, 20, 30);
  board.AddItem(t1);
  auto* seg = board.AddSegment({2000, 100}, {2000, 500});
  seg->DotAtEnd = 1;
  Place(board, new TBufferBlock, 1400, 800);
  // An empty text must keep its place in the stream like any other item.
  auto* t2 = new TText;
  t2->Text = "";
  board.AddItem(t2);
}

TEST_F(CircuitStreamTest, OneCopiedBlockGivesTheDocumentedBytesWithoutTrailer) {
  TPlatine board;
  auto* b = Place(board, new TBufferBlock, 300, 300);
  b->SetSelected(true);
  TMemoryStream clip;
  CopyToClipboard(board, clip);

  // Integers carry a type byte for their size: 2 is followed by one byte, so 2, 1 is a count of
  // one item.
  Bytes expected{2, 1};
  AppendString(expected, "TBufferBlock");
  // Type byte 3 announces two bytes, low byte first: 0x2C, 1 is 44 + 256 = 300, the position given
  // to Place. Each 8 is a False.
  Append(expected, {2, 0, 3, 0x2C, 1, 3, 0x2C, 1, 2, 1, 2, 1, 8, 8, 8, 8});
  AppendString(expected, "Buffer");
  Append(expected, {8});  // no element
  EXPECT_EQ(clip.Bytes(), expected);
  // Copying rewinds the stream, so a paste can read it straight away.
  EXPECT_EQ(clip.Position(), 0);
}

TEST_F(CircuitStreamTest, CopyWritesSelectedItemsInItemOrderAndNeverPinStubs) {
  TPlatine board;
  RepaintCounter obs;
  board.Observer = &obs;
  BuildRealBoard(board);
  // Pin stubs start selected; select every other real item.
  std::vector<TBauteil*> real = RealItems(board);
  std::vector<std::string> wanted;
  for (size_t i = 0; i < real.size(); ++i) {
    // This selects the items with even index. The stubs stay selected too, so their absence from
    // the stream is due to their kind and not to their selection.
    real[i]->SetSelected(i % 2 == 0);
    if (i % 2 == 0) wanted.emplace_back(real[i]->ClassName());
  }
  TMemoryStream clip;
  CopyToClipboard(board, clip);
  EXPECT_EQ(obs.tools, 1);
  ASSERT_GE(clip.Bytes().size(), 2u);
  // A small count takes the bytes 2, n, so the second byte is the count itself.
  EXPECT_EQ(clip.Bytes()[1], wanted.size());
  EXPECT_EQ(ClassNamesIn(clip.Bytes()), wanted);

  // Everything but stubs when not restricted to the selection.
  EXPECT_EQ(ClassNamesIn(SaveBytes(board)), ClassNames(real));
}

// Saves the same board twice. On a library page the stream must be exactly one byte shorter, and
// that byte is the final False which says that no element follows.
TEST_F(CircuitStreamTest, LibraryPageBlocksCarryNoElementFlag) {
  TPlatine board;
  Place(board, new TBufferBlock);
  Bytes normal = SaveBytes(board);
  board.LibraryPage = true;
  Bytes page = SaveBytes(board);
  ASSERT_EQ(page.size() + 1, normal.size());
  EXPECT_TRUE(std::equal(page.begin(), page.end(), normal.begin()));
  EXPECT_EQ(normal.back(), 8);
}

TEST_F(CircuitStreamTest, ElementRecordsTravelBehindTheirBlocks) {
  TestPanelHost host;
  TPlatine board;
  board.Host = &host;
  auto* a = Place(board, new TBufferBlock, 100, 100);
  Place(board, new TBufferBlock, 100, 300);
  host.Elements[a] = "LED record";
  Bytes bytes = SaveBytes(board);

  TPlatine copy;
  copy.Host = &host;
  LoadBytes(copy, bytes);
  // Both blocks are reported to the host, but only the first has an element; the second one's flag
  // is False and no record follows it.
  EXPECT_EQ(host.BlocksRead, 2);
  ASSERT_EQ(host.ElementRecordsRead.size(), 1u);
  EXPECT_EQ(host.ElementRecordsRead[0], "1100,1100:LED record");
  EXPECT_EQ(SaveBytes(copy), bytes);
}

TEST_F(CircuitStreamTest, HeadlessHostWritesFalseAndRejectsElementRecords) {
  TPlatine board;
  Place(board, new TBufferBlock);
  Bytes bytes = SaveBytes(board);
  EXPECT_EQ(bytes.back(), 8);
  // Turns the final False (8) into True (9). The headless host cannot read an element record, so
  // it must refuse instead of skipping the claim.
  bytes.back() = 9;  // claims an element record
  TPlatine copy;
  EXPECT_THROW(LoadBytes(copy, bytes), EReadError);
}

TEST_F(CircuitStreamTest, FileStreamsEndWithThePrintTrailer) {
  TPlatine board;
  EXPECT_EQ(SaveBytes(board), (Bytes{2, 0}));
  // The values are the print defaults: the item count, four zero offsets, the size position 120,
  // then type byte 5 for a ten-byte float holding the scale 0.5.
  Bytes expected{2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 120, 5};
  uint8_t half[10];
  ExtendedToBytes(0.5L, half);
  expected.insert(expected.end(), half, half + 10);
  // An empty headline, two True flags and a False one, printer index -1 as the single byte 0xFF,
  // orientation 0 and a line count of 0.
  Append(expected, {6, 0, 9, 9, 8, 2, 0xFF, 2, 0, 2, 0});
  EXPECT_EQ(SaveBytes(board, false, true), expected);
}

TEST_F(CircuitStreamTest, PrintSettingsRoundTripThroughFilesOnly) {
  TPlatine board;
  // Each setting here differs from its default, so a field that was skipped on writing or reading
  // would show up in the copy.
  board.PrintOffset = {120, -40};
  board.PreviewOffset = {7, 8};
  board.PrintSizePosition = 77;
  board.PrintScale = 0.75L;
  board.PrintHeadline =
      "Anlage S\xFC"
      "d";
  board.PrintBlackWhite = false;
  board.PrintCentred = false;
  board.PrintBackground = true;
  board.PrinterIndex = 2;
  board.PrintOrientation = 1;
  // The empty line in the middle must survive as a line of its own.
  board.PrintLines = {"eins", "", "dr\xEA"};
  Bytes file = SaveBytes(board, false, true);

  TPlatine copy;
  LoadBytes(copy, file, true);
  EXPECT_EQ(copy.PrintOffset, board.PrintOffset);
  EXPECT_EQ(copy.PreviewOffset, board.PreviewOffset);
  EXPECT_EQ(copy.PrintSizePosition, 77);
  EXPECT_EQ(copy.PrintScale, 0.75L);
  EXPECT_EQ(copy.PrintHeadline, board.PrintHeadline);
  EXPECT_FALSE(copy.PrintBlackWhite);
  EXPECT_FALSE(copy.PrintCentred);
  EXPECT_TRUE(copy.PrintBackground);
  EXPECT_EQ(copy.PrinterIndex, 2);
  EXPECT_EQ(copy.PrintOrientation, 1);
  EXPECT_EQ(copy.PrintLines, board.PrintLines);
  EXPECT_EQ(SaveBytes(copy, false, true), file);

  // A file older than version 40 has no trailer: the defaults stay.
  TPlatine old;
  // These two bytes hold just the count. If the version were ignored, reading a trailer would run
  // past the end and throw.
  LoadBytes(old, Bytes{2, 0}, true, 39);
  EXPECT_EQ(old.PrintSizePosition, 120);
  EXPECT_EQ(old.PrintScale, 0.5L);
  EXPECT_TRUE(old.PrintBlackWhite);
  EXPECT_EQ(old.PrinterIndex, -1);

  // A memory stream never reads one: the bytes of a file trailer are left unread.
  TPlatine mem;
  TMemoryStream s(file);
  {
    TReader r(s, kClipboardBufferSize);
    mem.LoadCircuit(s, r, kCircuitFileVersion);
  }
  // Checked once the reader is gone, because it fetches data in blocks. Position 2, right behind
  // the count, shows that the bytes read ahead were given back.
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(mem.PrintSizePosition, 120);
}

TEST_F(CircuitStreamTest, PrintLineCountBeyondTheDataIsAReadError) {
  TPlatine board;
  board.PrintLines = {"a"};
  Bytes file = SaveBytes(board, false, true);
  // The count of print lines is the second-last value before the one line (02 01 06 01 'a').
  ASSERT_EQ(file[file.size() - 4], 1);
  // The file ends with 02 01 06 01 'a', so this byte is the count's value. It now promises 100
  // lines while three bytes are left, and no line may be stored from such a trailer.
  file[file.size() - 4] = 100;
  TPlatine copy;
  EXPECT_THROW(LoadBytes(copy, file, true), EReadError);
  EXPECT_TRUE(copy.PrintLines.empty());
}

TEST_F(CircuitStreamTest, LoadingAppendsSelectsNumbersAndCreatesStubs) {
  TPlatine source;
  Place(source, new TBufferBlock, 100, 100);
  Place(source, new TBufferBlock, 100, 300);
  auto* label = new TText;
  source.AddItem(label);
  Bytes bytes = SaveBytes(source);

  TPlatine board;
  RepaintCounter obs;
  board.Observer = &obs;
  auto* existing = Place(board, new TBufferBlock, 500, 500);
  Renumber<TBufferBlock>(board);
  // Loading must leave the selection of blocks that were already there alone, so this one has to
  // be unselected beforehand.
  existing->SetSelected(false);
  size_t before = board.Items.size();
  LoadBytes(board, bytes);

  std::vector<TBufferBlock*> buffers;
  for (TBauteil* item : board.Items)
    if (auto* b = dynamic_cast<TBufferBlock*>(item)) buffers.push_back(b);
  ASSERT_EQ(buffers.size(), 3u);
  EXPECT_EQ(buffers[0], existing);
  // Blocks are numbered per class in item order: the existing buffer keeps 1 and the loaded ones
  // continue with 2 and 3.
  EXPECT_EQ(buffers[0]->Number, 1);
  EXPECT_EQ(buffers[1]->Number, 2);
  EXPECT_EQ(buffers[2]->Number, 3);
  EXPECT_FALSE(existing->IsSelected());
  for (size_t i = before; i < board.Items.size(); ++i) {
    EXPECT_TRUE(board.Items[i]->IsSelected()) << i;
    if (auto* s = dynamic_cast<TSegment*>(board.Items[i]); s && s->IsPinStub()) {
      // A stub and its pin must point at each other.
      EXPECT_EQ(s->Pin()->Stub, s);
    } else {
      EXPECT_EQ(board.Items[i]->Board, &board);
    }
  }
  // Each loaded block has one stub per pin, right behind it.
  EXPECT_EQ(board.Items.size(), before + 2 * 3 + 1);
  // Index before is the first loaded block, so its input stub has to sit at before + 1.
  EXPECT_EQ(buffers[1]->Inputs[0].Stub, board.Items[before + 1]);

  TText* loaded = dynamic_cast<TText*>(board.Items.back());
  ASSERT_NE(loaded, nullptr);
  // Loading must connect the label's repaint callback to the board; calling it has to reach the
  // observer exactly once.
  ASSERT_TRUE(loaded->OnNeuZeichnen);
  int repaints = obs.repaints;
  loaded->OnNeuZeichnen(*loaded);
  EXPECT_EQ(obs.repaints, repaints + 1);
}

namespace {
// A DDE server as the board sees it: its topic is the board name; renaming drops its items.
class TDdeServerBlock : public TGrundBT {
public:
  TDdeServerBlock() {
    SetOutputCount(1);
    DesignatorPrefix = "DDE";
  }
  std::string_view ClassName() const override { return "TDdeServerBlock"; }
  std::string Topic;
  bool Registered = false;
  // Since a new name clears Registered, the flag is only true at the end if the items were
  // refreshed after the last renaming.
  void DdeSetBoardName(const std::string& name) override {
    Topic = name;
    Registered = false;
  }
  void DdeRefreshItems() override { Registered = true; }
};

// Records each block's number and, for macros, the inner board's name when its element would be
// created.
struct NumberLog : TestPanelHost {
  std::vector<std::string> seen;
  // The entry is made before the base class does its work, so it shows what the host gets to see:
  // number and inner board name must be final by then, not just at the end of the load.
  void BlockRead(TPlatine& b, TIOBauteil& block, TStream& s, TReader& r, uint8_t v) override {
    std::string entry = std::string(block.ClassName()) + " " + std::to_string(block.Number);
    if (auto* m = dynamic_cast<MacroBlock*>(&block)) entry += " " + m->InnerBoard()->BoardName;
    seen.push_back(entry);
    TestPanelHost::BlockRead(b, block, s, r, v);
  }
};
}  // namespace

TEST_F(CircuitStreamTest, ReadBlocksAreNumberedAndNamedAsAfterEveryItem) {
  static const TCircuitClassEntry dde[] = {{"TDdeServerBlock", &Construct<TDdeServerBlock>}};
  CircuitClasses().Register(dde);
  NumberLog host;
  TPlatine source;
  source.Host = &host;
  Place(source, new TBufferBlock, 100, 100);
  Place(source, new TProbeBlock, 100, 300);
  Place(source, new TBufferBlock, 100, 500);
  TStreamMacro* sm = host.AddMacro(source, "M");
  auto* innerDde = Place(*sm->InnerBoard(), new TDdeServerBlock, 100, 100);
  Place(source, new TDdeServerBlock, 100, 700);
  Place(source, new TProbeBlock, 100, 900);
  Bytes bytes = SaveBytes(source);
  innerDde->Topic.clear();

  // The board's own blocks were never numbered: reading numbers them too.
  TPlatine board;
  board.Host = &host;
  auto* old = Place(board, new TBufferBlock, 600, 100);
  TStreamMacro* oldMacro = host.AddMacro(board, "OLD");
  auto* oldDde = Place(board, new TDdeServerBlock, 600, 500);
  host.seen.clear();
  LoadBytes(board, bytes);
  // The target already has a buffer, a macro and a DDE server, so the loaded ones continue at 2,
  // while probes start at 1. The inner circuit is read before its macro is reported, which is why
  // "TDdeServerBlock 1", numbered on its own board, comes ahead of "TStreamMacro 2".
  EXPECT_EQ(host.seen, (std::vector<std::string>{
                           "TBufferBlock 2", "TProbeBlock 1", "TBufferBlock 3", "TDdeServerBlock 1",
                           "TStreamMacro 2 MAIN_MCR2", "TDdeServerBlock 2", "TProbeBlock 2"}));
  EXPECT_EQ(old->Number, 1);
  EXPECT_EQ(oldMacro->Number, 1);
  EXPECT_EQ(oldMacro->InnerBoard()->BoardName, "MAIN_MCR1");
  EXPECT_EQ(oldDde->Number, 1);
  // Every DDE server of the tree has its board's name as topic and its items registered.
  TPlatine* newInner = host.InnerBoards.back().get();
  ASSERT_EQ(newInner->OuterBoard, &board);
  std::vector<TDdeServerBlock*> servers;
  for (TPlatine* b : {&board, newInner})
    for (TBauteil* item : b->Items)
      if (auto* d = dynamic_cast<TDdeServerBlock*>(item)) servers.push_back(d);
  // The old server, the loaded one and the one inside the loaded macro. The inner board is visited
  // second, so its server is the last entry.
  ASSERT_EQ(servers.size(), 3u);
  for (TDdeServerBlock* d : servers) {
    EXPECT_EQ(d->Topic, d->Board->BoardName);
    EXPECT_TRUE(d->Registered);
  }
  EXPECT_EQ(servers.back()->Topic, "MAIN_MCR2");
}

TEST_F(CircuitStreamTest, UnknownClassStopsTheLoadKeepingWhatWasRead) {
  TPlatine source;
  Place(source, new TBufferBlock);
  source.AddSegment({0, 0}, {100, 0});
  Bytes bytes = SaveBytes(source);
  // Rename the wire's class to a name nobody registered (same length).
  std::string from = "TSegment", to = "TSegmenX";
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(it, bytes.end());
  // With equal length the length byte in front of the name stays right, so the load fails on the
  // name itself.
  std::copy(to.begin(), to.end(), it);

  TPlatine board;
  try {
    LoadBytes(board, bytes);
    FAIL() << "no error";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.ClassName(), "TSegmenX");
    EXPECT_NE(std::string(e.what()).find("TSegmenX"), std::string::npos);
  }
  // Unlike a failed paste, a direct load is not rolled back: the buffer read before the error
  // stays on the board and is selected.
  std::vector<TBauteil*> real = RealItems(board);
  ASSERT_EQ(real.size(), 1u);
  EXPECT_TRUE(real[0]->IsSelected());
}

TEST_F(CircuitStreamTest, TinyStreamsLoadNothingAndBadCountsAreReadErrors) {
  // Streams of at most one byte count as empty, whatever that byte is. Two bytes are already read
  // as a count, as the first error case below shows.
  for (const Bytes& tiny : {Bytes{}, Bytes{9}, Bytes{2}}) {
    TPlatine board;
    EXPECT_NO_THROW(LoadBytes(board, tiny));
    EXPECT_TRUE(board.Items.empty());
  }
  // The second case claims 2147483647 items. The third promises three, but its data ends after a
  // one-letter class name.
  struct Case {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {{2, 0xFF}, kInvalidValueMsg},                  // -1 items
      {{4, 0xFF, 0xFF, 0xFF, 0x7F}, kStreamReadMsg},  // more items than bytes
      {{2, 3, 6, 1, 'T'}, kStreamReadMsg},
      {{5, 0, 0}, kInvalidValueMsg},  // a float where the count belongs
  };
  for (const Case& c : cases) {
    TPlatine board;
    try {
      LoadBytes(board, c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(board.Items.empty());
  }
}

TEST_F(CircuitStreamTest, PastingTwiceNumbersAfterTheExistingBlocks) {
  TPlatine board;
  auto* first = Place(board, new TBufferBlock, 100, 100);
  Renumber<TBufferBlock>(board);
  first->SetSelected(true);
  TMemoryStream clip;
  CopyToClipboard(board, clip);

  for (int round = 0; round < 2; ++round) {
    size_t before = board.Items.size();
    std::vector<TBauteil*> added = InsertCircuit(board, clip, kCircuitFileVersion);
    EXPECT_EQ(clip.Position(), 0);
    EXPECT_TRUE(RunState().ProjectModified);
    // The result must be exactly the items appended to the board, in the same order and including
    // stubs.
    ASSERT_EQ(added.size(), 3u);  // the block and its two stubs
    EXPECT_TRUE(
        std::equal(added.begin(), added.end(), board.Items.begin() + (std::ptrdiff_t)before));
    auto* pasted = dynamic_cast<TBufferBlock*>(added[0]);
    ASSERT_NE(pasted, nullptr);
    // The same clipboard is read twice without copying again, which works because InsertCircuit
    // rewinds it: the first paste gets number 2, the second 3.
    EXPECT_EQ(pasted->Number, 2 + round);
    EXPECT_EQ(pasted->Board, &board);
    // Whatever stood on the board before is deselected, and in the second round that includes the
    // first paste.
    for (size_t i = 0; i < before; ++i) EXPECT_FALSE(board.Items[i]->IsSelected());
    for (TBauteil* item : added) {
      EXPECT_TRUE(item->IsSelected());
      EXPECT_EQ(item->Board, &board);
    }
  }
  EXPECT_EQ(first->Number, 1);
}

TEST_F(CircuitStreamTest, ChangedPinCountsGiveLoadedAndPastedBlocksNewStubs) {
  TPlatine source;
  Place(source, new TScriptBlock(1, 1), 100, 100)->SetSelected(true);
  TMemoryStream clip;
  CopyToClipboard(source, clip);
  for (bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "pasted" : "loaded");
    TPlatine board;
    if (paste) InsertCircuit(board, clip, kCircuitFileVersion);
    else LoadBytes(board, clip.Bytes());
    auto* b = dynamic_cast<TScriptBlock*>(RealItems(board).at(0));
    ASSERT_NE(b, nullptr);
    // Growing from one input to three can move the pins in memory, so the existing stub has to
    // follow its pin as well as two new ones being created.
    b->SetInputCount(3);  // as a properties dialog does
    int stubs = 0;
    for (TBauteil* item : board.Items)
      if (auto* s = dynamic_cast<TSegment*>(item); s && s->OwnerBlock() == b) ++stubs;
    // Three inputs and one output, with no stub left over from the old pins.
    EXPECT_EQ(stubs, 4);
    for (auto* pins : {&b->Inputs, &b->Outputs})
      for (TBauteilPin& pin : *pins) {
        ASSERT_NE(pin.Stub, nullptr);
        // The stub must refer to the pin where it is now, and start at that pin's coordinates.
        EXPECT_EQ(pin.Stub->Pin(), &pin);
        EXPECT_EQ(pin.Stub->StartPoint(), Point(pin.X, pin.Y));
      }
    // A wire to a new input connects.
    auto* src = Place(board, new TConstBlock(true), 100, 800);
    Wire(board, OutTip(*src, 0), InTip(*b, 2));
    board.PrepareSimulation();
    // PrepareSimulation finds the source of an input through the drawn wire, so the third input is
    // only linked if its stub sits at the right place.
    EXPECT_EQ(b->Inputs[2].SourcePin, &src->Outputs[0]);
  }
}

TEST_F(CircuitStreamTest, FailedPasteAddsNothingAndFreesWhatItRead) {
  TestPanelHost host;
  TPlatine board;
  board.Host = &host;
  auto* kept = Place(board, new TBufferBlock, 100, 100);
  kept->SetSelected(true);
  auto* withElement = Place(board, new TBufferBlock, 100, 300);
  host.Elements[withElement] = "element";
  withElement->SetSelected(true);
  Place(board, new TBufferBlock, 100, 500)->SetSelected(true);
  TMemoryStream clip;
  CopyToClipboard(board, clip);
  Bytes good = clip.Bytes();

  // Cut the stream inside the third block's record: two blocks and the second one's element
  // were already read when the error comes.
  Bytes cut(good.begin(), good.end() - 3);
  TMemoryStream bad(cut);
  std::vector<TBauteil*> itemsBefore = board.Items;
  RunState().ProjectModified = false;
  host.BlocksRead = host.BlocksRemoved = 0;
  EXPECT_THROW(InsertCircuit(board, bad, kCircuitFileVersion), EReadError);
  // Neither the items nor the selection may change: deselecting the old items has to wait until
  // the whole stream has been read.
  EXPECT_EQ(board.Items, itemsBefore);
  EXPECT_TRUE(kept->IsSelected());
  EXPECT_FALSE(RunState().ProjectModified);
  EXPECT_EQ(bad.Position(), 0);
  // The host is told of a block only after its record is complete, so the third one is not counted
  // here.
  EXPECT_EQ(host.BlocksRead, 2);
  EXPECT_EQ(host.BlocksRemoved, 3);     // the two read and the half-read one
  EXPECT_EQ(host.Elements.size(), 1u);  // only the original block's element remains

  // An empty clipboard inserts nothing.
  TMemoryStream empty(Bytes{2, 0});
  EXPECT_TRUE(InsertCircuit(board, empty, kCircuitFileVersion).empty());
  EXPECT_EQ(board.Items, itemsBefore);
}

// Writes all calls into one list, so a comparison checks their order along with their arguments.
struct ProgressLog : ProgressSink {
  std::vector<std::string> calls;
  void Show() override { calls.push_back("show"); }
  void SetCaption(const std::string& c) override { calls.push_back("caption " + c); }
  void SetPosition(int p) override { calls.push_back("pos " + std::to_string(p)); }
  void Close() override { calls.push_back("close"); }
};

TEST_F(CircuitStreamTest, ReadingAFileShowsProgressPerItem) {
  TPlatine source;
  for (int i = 0; i < 3; ++i) source.AddSegment({0, 20 * i}, {100, 20 * i});
  Bytes bytes = SaveBytes(source, false, true);
  // Three items give 33, 67 and 100 percent, rounded to the nearest whole number. Only a file read
  // shows the window; a memory stream still reports caption, positions and close.
  struct Case {
    uint8_t language;
    bool file;
    std::vector<std::string> calls;
  } cases[] = {
      {0,
       true,
       {"pos 0",
        "caption \xD6"
        "ffnen... ",
        "show", "pos 33", "pos 67", "pos 100", "close"}},
      {1, true, {"pos 0", "caption Reading... ", "show", "pos 33", "pos 67", "pos 100", "close"}},
      {2, false, {"pos 0", "caption Lecture... ", "pos 33", "pos 67", "pos 100", "close"}},
  };
  for (const Case& c : cases) {
    LanguageScope language(c.language);
    ProgressLog log;
    TPlatine board;
    board.Progress = &log;
    Bytes data = c.file ? bytes : SaveBytes(source);
    LoadBytes(board, data, c.file);
    EXPECT_EQ(log.calls, c.calls);
  }

  // A failed read closes the window too.
  ProgressLog log;
  TPlatine board;
  board.Progress = &log;
  // Twenty bytes hold the count (2), the first class name (2 + 8) and eight more, so the data runs
  // out long before the third item.
  EXPECT_THROW(LoadBytes(board, Bytes(bytes.begin(), bytes.begin() + 20), true), EReadError);
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.back(), "close");
}

TEST_F(CircuitStreamTest, RealBoardsRoundTripByteForByte) {
  for (bool file : {false, true}) {
    TPlatine board;
    BuildRealBoard(board);
    board.PrintHeadline = "Kopf";
    board.PrintLines = {"x"};
    Bytes first = SaveBytes(board, false, file);

    TPlatine copy;
    LoadBytes(copy, first, file);
    EXPECT_EQ(ClassNames(RealItems(copy)), ClassNames(RealItems(board)));
    // Saving the copy again must give the identical stream; for files this includes headline and
    // print lines.
    EXPECT_EQ(SaveBytes(copy, false, file), first) << "file " << file;

    // The label with a character above 127 is stored as UTF-8 and read back unchanged.
    auto* buf = dynamic_cast<TBufferBlock*>(RealItems(copy)[0]);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(buf->GetLabel(), "Z\xE4hler 1");
    EXPECT_EQ(buf->Inputs[0].Inverted, 1);

    // A paste of everything appends the same records again.
    TMemoryStream clip(Bytes(first.begin(), first.end()));
    if (!file) {
      // Left out for files, whose bytes end with a print trailer that is no part of clipboard
      // data. The copy already holds one full set of items, so the paste doubles it.
      InsertCircuit(copy, clip, kCircuitFileVersion);
      EXPECT_EQ(RealItems(copy).size(), 2 * RealItems(board).size());
    }
  }
}

}  // namespace
