/*
 * Simulates six one-bit storage blocks and describes each with a class row. In the edge-triggered
 * ones a rising clock edge copies the inputs into master bits and the falling edge moves the
 * result to QState and the outputs, so PrevClock is updated on every step. The latches follow
 * levels and drive their outputs on each call. The edge-triggered blocks write only when Q
 * changes, which is why SimStart and the loading of a saved state have to drive the outputs
 * themselves.
 */
#include "blocks/logic/BT_FlipFlops.h"

#include "blocks/logic/LogicCommon.h"
#include "services/StateFields.h"

// ---- rows ----

namespace {
constexpr const char* kQOutputs[] = {"/Q", "Q"};
// A name's position is the pin index the step methods read, here 0 for "/S" up to 3 for "/R".
// Reordering a list means changing the matching reads and the index given to PaintClockMark.
constexpr const char* kDffInputs[] = {"/S", "1D", "|C1", "/R"};
constexpr const char* kDLatchInputs[] = {"1D", "C1"};
constexpr const char* kJkInputs[] = {"/S", "1J", "|C1", "1K", "/R"};
constexpr const char* kRsffInputs[] = {"/S", "1S", "|C1", "1R", "/R"};
constexpr const char* kRsLatchInputs[] = {"1S", "C1", "1R"};
constexpr const char* kRsInputs[] = {"S", "R"};

// The input count comes from the length of the name list, so kJkInputs gives 5 and the two cannot
// drift apart.
template <class T>
constexpr TBlockClass FlipFlopRow(const char* name, TText3 type, TText3 prefix,
                                  std::span<const char* const> inputs, int helpContext) {
  return TBlockClass{
      .Name = name,
      .TypeName = type,
      .Prefix = prefix,
      .Inputs = (int)inputs.size(),
      .Outputs = 2,
      .InputNames = PinList(inputs),
      .OutputNames = PinList(kQOutputs),
      .HelpContext = helpContext,
      .Create = &Construct<T>,
  };
}
}  // namespace

const TBlockClass TBTDFFF::Row = OnLibraryPage(
    FlipFlopRow<TBTDFFF>(
        "TBTDFFF", {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(ma\xEEtre-esclave)"},
        {"DF", "D-MS", "D-MS"}, kDffInputs, 18325),
    "flipflop.bib", 5);
const TBlockClass TBTDFFZ::Row = OnLibraryPage(
    FlipFlopRow<TBTDFFZ>(
        "TBTDFFZ",
        {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"},
        {"DZ", "DL", "LT"}, kDLatchInputs, 18320),
    "flipflop.bib", 4);
const TBlockClass TBTJKFF::Row = OnLibraryPage(
    FlipFlopRow<TBTJKFF>(
        "TBTJKFF",
        {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(ma\xEEtre-esclave)"},
        {"JK"}, kJkInputs, 18315),
    "flipflop.bib", 6);
const TBlockClass TBTRSFFF::Row = OnLibraryPage(
    FlipFlopRow<TBTRSFFF>(
        "TBTRSFFF",
        {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(ma\xEEtre-esclave)"},
        {"RSF", "RS-MS", "RS-MS"}, kRsffInputs, 18310),
    "flipflop.bib", 3);
const TBlockClass TBTRSFFZ::Row = OnLibraryPage(
    FlipFlopRow<TBTRSFFZ>("TBTRSFFZ",
                          {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"},
                          {"RSZ", "RSC", "RSC"}, kRsLatchInputs, 18305),
    "flipflop.bib", 2);
const TBlockClass TBTRSFF::Row = OnLibraryPage(
    FlipFlopRow<TBTRSFF>("TBTRSFF", {"RS-FlipFlop", "RS-FF", "RS-FF"}, {"RS"}, kRsInputs, 18300),
    "flipflop.bib", 1);

// ---- D master-slave ----

void TBTDFFF::SimStart() {
  QState = 0;
  MasterState = 0;
  // Driven here because Step leaves the outputs alone until Q changes.
  DriveQ(false);
}

// Calculate and the compiled entry both run this step and differ only in how pins are reached.
// With D high at the rise and the clock reading 0, 1, 0, the second step stores 1 in the master
// and the third brings it to Q, whatever D reads by then.
template <class Pins>
void TBTDFFF::Step(Pins& pins) {
  bool s = pins.Get(0), d = pins.Get(1), c = pins.Get(2), r = pins.Get(3);
  uint8_t next = QState;
  // Both inputs are active low. "/R" is tested last, so with both low Q becomes 0.
  if (!s) next = 1;
  if (!r) next = 0;
  if (s && r) {
    if (!c && PrevClock) next = MasterState;
    else if (c && !PrevClock) MasterState = d ? 1 : 0;
  }
  if (next != QState) {
    QState = next;
    pins.Set(1, next);  // "Q" first, as DriveQ
    pins.Set(0, !next);
  }
  // Recorded even while "/S" or "/R" is low, so an edge that passed during that time is not acted
  // on after the release.
  PrevClock = c ? 1 : 0;
}

void TBTDFFF::Calculate() {
  struct Pins {
    TBTDFFF& b;
    bool Get(int i) const { return b.DigitalInput(i); }
    void Set(int i, bool level) { b.DigitalOutput(i, level); }
  } pins{*this};
  Step(pins);
}

bool TBTDFFF::CompileEntry(TEvalEntry& entry) {
  // Cleared first, so that an early return leaves DescribeFlipFlop refusing.
  levelsResolved_ = false;
  // A derived class may override Calculate, which the direct call of Step below would bypass.
  if (typeid(*this) != typeid(TBTDFFF)) return false;
  if (!ResolvePins(levels_)) return CompileKernel(entry, *this);
  levelsResolved_ = true;
  entry.Kind = TEvalEntry::Kernel;
  entry.call.block = this;
  entry.call.fn = [](TIOBauteil& b) {
    auto& ff = static_cast<TBTDFFF&>(b);
    ff.Step(ff.levels_);
  };
  return true;
}

bool TBTDFFF::DescribeFlipFlop(TFlipFlopCode& code) {
  TEvalEntry* e = SkipCalculate.Entry();
  // Only the kernel over resolved pins is the flip-flop the code describes.
  if (!e || e->Kind != TEvalEntry::Kernel || e->call.block != this || !levelsResolved_)
    return false;
  // The indices are those of Step: In[2] is the clock and Out[1] is "Q".
  for (int i = 0; i < 4; ++i) {
    code.In[i] = {levels_.src[i], levels_.srcByte[i] != 0};
    code.Inverted[i] = levels_.inv[i];
  }
  for (int i = 0; i < 2; ++i) {
    code.Out[i] = {levels_.dst[i], levels_.dstByte[i] != 0};
    code.OutInverted[i] = levels_.outInv[i];
  }
  // These are addresses, not copies: whoever uses the description shares this block's state and
  // must not outlive the block.
  code.State = &QState;
  code.Master = &MasterState;
  code.PrevClock = &PrevClock;
  return true;
}

void TBTDFFF::StateFields(TStateFields& s) {
  s.Bool("Q", QState, false);
  s.Bool("Qinternal", MasterState, false);
  // A loaded Q equals QState already, so without this the outputs would keep their old level until
  // the next change.
  if (s.Loading()) DriveQ(QState != 0);
}

void TBTDFFF::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // 2 is the index of "|C1" in kDffInputs.
  PaintClockMark(canvas, 2);
}

// ---- D latch ----

void TBTDFFZ::SimStart() {
  QState = 1;
  DriveQ(true);
}

void TBTDFFZ::Calculate() {
  // While "C1" is high Q follows "1D"; while it is low QState keeps the last level.
  if (DigitalInput(1)) QState = DigitalInput(0) ? 1 : 0;
  DriveQ(QState != 0);
}

// Loading needs no drive here, since the next Calculate writes the outputs anyway.
void TBTDFFZ::StateFields(TStateFields& s) { s.Bool("Q", QState, true); }

void TBTDFFZ::Paint(TCanvas& canvas) { TGrundBT::Paint(canvas); }

// ---- JK master-slave ----

void TBTJKFF::SimStart() {
  QState = 1;
  JMaster = 0;
  KMaster = 0;
  DriveQ(true);
}

void TBTJKFF::Calculate() {
  bool s = DigitalInput(0), j = DigitalInput(1), c = DigitalInput(2), k = DigitalInput(3),
       r = DigitalInput(4);
  uint8_t next = QState;
  if (!s) next = 1;
  if (!r) next = 0;
  if (s && r) {
    // The falling edge uses J and K as stored at the rise: 1 and 0 set Q, 0 and 1 clear it, 1 and
    // 1 toggle it, and 0 and 0 match no branch, so Q stays.
    if (!c && PrevClock) {
      if (JMaster && !KMaster) next = 1;
      else if (!JMaster && KMaster) next = 0;
      else if (JMaster && KMaster) next = QState ? 0 : 1;
    } else if (c && !PrevClock) {
      JMaster = j ? 1 : 0;
      KMaster = k ? 1 : 0;
    }
  }
  if (next != QState) DriveQ(next != 0);
  QState = next;
  PrevClock = c ? 1 : 0;
}

void TBTJKFF::StateFields(TStateFields& s) {
  s.Bool("Q", QState, true);
  s.Bool("J1internal", JMaster, false);
  s.Bool("K1internal", KMaster, false);
  if (s.Loading()) DriveQ(QState != 0);
}

void TBTJKFF::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintClockMark(canvas, 2);
}

// ---- RS master-slave ----

void TBTRSFFF::SimStart() {
  QState = 1;
  // Equal to Q, so a falling edge that no stored input preceded leaves Q at 1.
  MasterState = 1;
  DriveQ(true);
}

void TBTRSFFF::Calculate() {
  bool ns = DigitalInput(0), s = DigitalInput(1), c = DigitalInput(2), r = DigitalInput(3),
       nr = DigitalInput(4);
  uint8_t next = QState;
  // The asynchronous inputs load the master too.
  if (!ns) {
    MasterState = 1;
    next = 1;
  }
  if (!nr) {
    MasterState = 0;
    next = 0;
  }
  if (ns && nr) {
    if (!c && PrevClock) {
      next = MasterState;
    } else if (c && !PrevClock) {
      // With both high the later test wins and the master becomes 0; with both low it keeps its
      // value.
      if (s) MasterState = 1;
      if (r) MasterState = 0;
    }
  }
  if (next != QState) DriveQ(next != 0);
  QState = next;
  PrevClock = c ? 1 : 0;
}

void TBTRSFFF::StateFields(TStateFields& s) {
  s.Bool("Q", QState, true);
  s.Bool("Qinternal", MasterState, true);
  if (s.Loading()) DriveQ(QState != 0);
}

void TBTRSFFF::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintClockMark(canvas, 2);
}

// ---- clocked RS latch ----

void TBTRSFFZ::SimStart() {
  QState = 1;
  DriveQ(true);
}

void TBTRSFFZ::Calculate() {
  bool s = DigitalInput(0), c = DigitalInput(1), r = DigitalInput(2);
  if (c) {
    // Both high keeps Q, unlike the plain RS latch, where reset wins.
    if (s && !r) QState = 1;
    if (r && !s) QState = 0;
  }
  DriveQ(QState != 0);
}

void TBTRSFFZ::StateFields(TStateFields& s) { s.Bool("Q", QState, true); }

void TBTRSFFZ::Paint(TCanvas& canvas) { TGrundBT::Paint(canvas); }

// ---- RS latch ----

void TBTRSFF::SimStart() {
  QState = 0;
  DriveQ(false);
}

void TBTRSFF::Calculate() {
  // Reset is tested second, so with both inputs high Q ends at 0.
  if (DigitalInput(0)) QState = 1;
  if (DigitalInput(1)) QState = 0;
  DriveQ(QState != 0);
}

void TBTRSFF::StateFields(TStateFields& s) { s.Bool("Q", QState, false); }

void TBTRSFF::Paint(TCanvas& canvas) { TGrundBT::Paint(canvas); }
