/*
 * Holds the behaviour blocks share: their pins and pin values, geometry, stream record, saved
 * state and the compiled form of their step. Inputs and outputs lie in one pooled allocation, so a
 * new pin count on one side moves the other as well, and the board must drop its simulation
 * bindings first. Positions derive from X, Y, Mirrored and the pin counts through UpdateGeometry,
 * which the setters call after each change. During a step an input reads through its SourcePin,
 * and an output writes its own Value or that of a whole wired net. Pin event handlers live apart,
 * in one locked table of numbered nodes.
 */
#include "core/Iobt.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "core/BlockDialog.h"
#include "core/NodeIds.h"
#include "core/ItemPool.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "platform/Cp1252.h"
#include "services/Helpers.h"
#include "services/FieldBinding.h"
#include "services/RecordFields.h"
#include "services/StateFields.h"

const TBlockClass TIOBauteil::Row{
    .Name = "TIOBauteil",
    .Kind = TClassKind::Item,
    .Create = &Construct<TIOBauteil>,
};

TIOBauteil::TIOBauteil() : TIOBauteil(Row, false) {}
TIOBauteil::TIOBauteil(const TBlockClass& row) : TIOBauteil(row, true) {}

// While this runs the object is still a TIOBauteil, so a virtual call made here reaches this
// class's version and not a derived override. What a class wants set at this point must come
// through its row.
TIOBauteil::TIOBauteil(const TBlockClass& row, bool ownRow) : ownRow_(ownRow), class_(&row) {
  itemKind_ = TItemKind::Block;
  ElementClassName.clear();
  SetElement(nullptr);
  X = 300;
  Y = 300;
  UpdateGeometry();
  SetNumber(0);
  SetMirrored(false);
  SkipCalculate = 0;
  HelpContext = row.HelpContext;
  HasProperties = row.HasProperties ? 1 : 0;
  if (row.ElementClass) ElementClassName = row.ElementClass;
  DesignatorPrefix = row.Prefix.Get();
  SetInputCount(row.Inputs);
  SetOutputCount(row.Outputs);
}

// ---- pin events ----

namespace {
// Handler nodes by number, and the shared ones by (ops, handler bytes). Blocks may be made on any
// thread, so the table has a lock; it is never destroyed (blocks destroyed at exit still let go
// of their node).
struct HandlerTable {
  struct KeyHash {
    size_t operator()(const std::pair<const void*, uint64_t>& k) const {
      // Without the multiplier, matching bits of the ops address and the handler bytes could
      // cancel each other in the xor.
      return std::hash<const void*>()(k.first) ^
             (std::hash<uint64_t>()(k.second) * 0x9E3779B97F4A7C15ull);
    }
  };
  std::mutex lock;
  std::unordered_map<std::pair<const void*, uint64_t>, void*, KeyHash> shared;
  TNodeIds ids;
};
HandlerTable& Handlers() {
  static HandlerTable* table = new HandlerTable;
  return *table;
}
}  // namespace

// The id must belong to a live node; Copy and Drop sort out 0, the empty event, before they come
// here.
const TPinsEvent::Node& TPinsEvent::NodeOf(uint32_t id) {
  return *static_cast<const Node*>(Handlers().ids[id]);
}

// Handlers with equal ops and key bytes get one node: the first call makes it, later ones raise
// its refs. A new node's refs is not touched here, so make must deliver it with its first user
// counted.
uint32_t TPinsEvent::Share(const Ops* ops, uint64_t key, const void* handler,
                           Node* (*make)(const void*)) {
  HandlerTable& t = Handlers();
  std::lock_guard<std::mutex> guard(t.lock);
  auto found = t.shared.find({ops, key});
  if (found != t.shared.end()) {
    Node* n = static_cast<Node*>(found->second);
    ++n->refs;
    return n->id;
  }
  Node* n = make(handler);
  try {
    n->key = key;
    n->id = t.ids.Add(n);
    t.shared.emplace(std::make_pair(static_cast<const void*>(ops), key), n);
  } catch (...) {
    // A zero id means Add did not get through, so there is nothing to take back. When the emplace
    // failed, the id must leave the table before its node is destroyed.
    if (n->id) t.ids.Remove(n->id);
    ops->destroy(n);
    throw;
  }
  return n->id;
}

// Takes ownership of n even on failure: the node is destroyed before the exception goes on.
uint32_t TPinsEvent::Own(Node* n) {
  HandlerTable& t = Handlers();
  std::lock_guard<std::mutex> guard(t.lock);
  try {
    n->id = t.ids.Add(n);
  } catch (...) {
    n->ops->destroy(n);
    throw;
  }
  return n->id;
}

uint32_t TPinsEvent::Copy(uint32_t id) {
  if (!id) return 0;
  const Node& n = NodeOf(id);
  // A node that can be cloned has one owner and is duplicated; the others are shared and just
  // counted. This runs before the lock is taken because Own locks the same mutex, which one thread
  // cannot lock twice.
  if (n.ops->clone) return Own(n.ops->clone(n));
  std::lock_guard<std::mutex> guard(Handlers().lock);
  ++const_cast<Node&>(n).refs;
  return id;
}

void TPinsEvent::Drop(uint32_t id) {
  if (!id) return;
  HandlerTable& t = Handlers();
  Node* n = const_cast<Node*>(&NodeOf(id));
  {
    std::lock_guard<std::mutex> guard(t.lock);
    // Only shared nodes are counted and listed by key. The last user removes the key first, so
    // that Share cannot find a node about to be destroyed.
    if (!n->ops->clone) {
      if (--n->refs > 0) return;
      t.shared.erase({n->ops, n->key});
    }
    t.ids.Remove(id);
  }
  // Outside the lock: a handler's destructor may itself drop an event and would otherwise lock the
  // mutex a second time.
  n->ops->destroy(n);
}

size_t TPinsEvent::SharedHandlers() {
  HandlerTable& t = Handlers();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.shared.size();
}

// Blocks with their own row are told apart by it, as several rows can serve one C++ type. For the
// others the row may be a base class's, so the dynamic type decides.
const void* TIOBauteil::NumberingKey() const {
  return ownRow_ ? static_cast<const void*>(class_) : static_cast<const void*>(&typeid(*this));
}

TIOBauteil::~TIOBauteil() { FreePins(); }

void TIOBauteil::Calculate() {}
void TIOBauteil::SimStart() {}
void TIOBauteil::NameInputs() { class_->InputNames.Apply(Inputs); }
void TIOBauteil::NameOutputs() { class_->OutputNames.Apply(Outputs); }
// Unless a class says otherwise, stopping puts the block back into its start state.
void TIOBauteil::SimStop() { SimStart(); }
void TIOBauteil::SimPrepare() {}
void TIOBauteil::SetNumber(int n) { Number = n; }
std::string TIOBauteil::GetTypeName() { return class_->TypeName.Get(); }
void TIOBauteil::SetElement(TFP_Element* element) { Element = element; }

bool TIOBauteil::AcceptsPinCounts(int, int) const { return true; }

// ---- compiled evaluation ----

const Extended pinlevel::kOpenLevel = 5.0L;
const uint8_t pinlevel::kOpenByte = 1;

// False keeps the block on its virtual Calculate, for which RecompileEntry fills in the entry.
bool TIOBauteil::CompileEntry(TEvalEntry&) { return false; }

// Rebuilds the block's entry in place, at the address the board already walks. Without an entry
// the simulation is not prepared and there is nothing to renew.
void TIOBauteil::RecompileEntry() {
  TEvalEntry* e = SkipCalculate.Entry();
  if (!e) return;
  // Emitted code was made from the old entry and would go on running the old step.
  if (e->InRun && Board) Board->DropNativeCode();
  TEvalEntry fresh;
  if (!(Board && Board->RootBoard->CompileEvaluation && CompileEntry(fresh))) {
    // A CompileEntry that gave up may have filled in part of the entry, so it starts anew, with
    // Kind at its default Calculate.
    fresh = TEvalEntry();
    fresh.call.block = this;
    fresh.call.fn = nullptr;
  }
  *e = fresh;
  // The fresh entry has Skip at 0; attaching it again copies the block's flag in.
  SkipCalculate.Attach(e);
}

// Gives the address and form of the level input i reads; an empty reference means the step cannot
// be compiled. An open input points at a constant high byte, so table entries need no special case
// for it. The inversion is reported, not applied, and counts for an open input too.
pinlevel::TLevelRef TIOBauteil::LevelSource(int i, bool& inverted) const {
  const TBauteilPin& p = Inputs[(size_t)i];
  inverted = p.Inverted != 0;
  if (!p.SourcePin) return {&pinlevel::kOpenByte, true};
  if (p.SourcePin->IsTextual()) return {};
  if (const uint8_t* b = p.SourcePin->Value.LevelByte()) return {b, true};
  return {&p.SourcePin->Value.Ref(), false};
}

pinlevel::TLevelRef TIOBauteil::LevelTarget(int i, bool& inverted) {
  TBauteilPin& o = Outputs[(size_t)i];
  inverted = o.Inverted != 0;
  // A net of several outputs combines all their values, which the single store of a table entry
  // cannot do.
  if (o.WiredOutputs.size() > 1) return {};
  if (uint8_t* b = o.Value.LevelByte()) return {b, true};
  return {&o.Value.Ref(), false};
}

// Asks result once for every combination of input levels and keeps the answers as bits, so the
// step is one lookup. Inversions are folded in: for an AND with input 0 inverted, raw = 2 (first
// source low, second high) gives levels = 3 and sets bit 2, the others stay clear, and the table
// is 4. With the output inverted as well it is 11. The result must not hang on state that changes
// while the entry is in use.
bool TIOBauteil::CompileTable(TEvalEntry& entry,
                              bool (*result)(unsigned levels, const TIOBauteil& self)) {
  const int n = (int)Inputs.size();
  if (n < 1 || n > 2 || Outputs.size() != 1) return false;
  bool inv[2] = {false, false}, outInv = false;
  pinlevel::TLevelRef src[2];
  for (int k = 0; k < n; ++k)
    if (!(src[k] = LevelSource(k, inv[k]))) return false;
  pinlevel::TLevelRef out = LevelTarget(0, outInv);
  if (!out) return false;
  // Bit `raw` of the table: the output level when input k's source carries level bit k of raw.
  unsigned table = 0;
  for (unsigned raw = 0; raw < (1u << n); ++raw) {
    unsigned levels = 0;
    for (int k = 0; k < n; ++k) levels |= (((raw >> k) & 1u) ^ (inv[k] ? 1u : 0u)) << k;
    if (result(levels, *this) != outInv) table |= 1u << raw;
  }
  entry.Kind = n == 1 ? TEvalEntry::Table1 : TEvalEntry::Table2;
  entry.Table = (uint16_t)table;
  // With one input b repeats a, so the entry never holds a null address.
  const pinlevel::TLevelRef& b = n == 2 ? src[1] : src[0];
  entry.gate.a = src[0].p;
  entry.gate.b = b.p;
  entry.gate.out = const_cast<void*>(out.p);
  entry.Bytes = (uint8_t)((src[0].byte ? TEvalEntry::ByteA : 0) | (b.byte ? TEvalEntry::ByteB : 0) |
                          (out.byte ? TEvalEntry::ByteOut : 0));
  return true;
}

void TIOBauteil::SetIdleBoard(TPlatine*) {}
void TIOBauteil::PrepareHardware() {}
void TIOBauteil::DdeSetBoardName(const std::string&) {}
void TIOBauteil::DdeRefreshItems() {}
void TIOBauteil::DdeLink() {}
void TIOBauteil::DdeUnlink() {}
void TIOBauteil::Renumbered() {}
bool TIOBauteil::IsJumpBlock() const { return false; }

std::string TIOBauteil::GetLabel() {
  // The first call without a label stores the type name as the label, which then counts as set; a
  // type name that changes later no longer shows through.
  if (!labelSet_) SetLabel(GetTypeName());
  return Label;
}

void TIOBauteil::SetLabel(const std::string& text) {
  // GetHint separates its lines with '\r', so one inside a label would split it there.
  if (text.find('\r') == std::string::npos) {
    Label = text;
  } else {
    std::string label = text;
    std::replace(label.begin(), label.end(), '\r', ' ');
    Label = label;
  }
  labelSet_ = true;
}

// Gives one side n new pins and moves the other side's pins into the same new allocation, inputs
// first. Going from 2 inputs and 1 output to 3 inputs allocates four places: 0 to 2 hold new pins
// named by prefix and index, and the output moves to place 3. Pointers to pins of either side are
// invalid afterwards.
void TIOBauteil::ReplacePins(TPinList& side, int n, const char* prefix) {
  const bool inputs = &side == &Inputs;
  TPinList& other = inputs ? Outputs : Inputs;
  const size_t nIn = inputs ? (size_t)n : Inputs.size_, nOut = inputs ? Outputs.size_ : (size_t)n;
  static_assert(alignof(TBauteilPin) <= 16);
  const size_t bytes = (nIn + nOut) * sizeof(TBauteilPin);
  TBauteilPin* fresh = bytes ? static_cast<TBauteilPin*>(itempool::Allocate(bytes)) : nullptr;
  TBauteilPin* freshSide = inputs ? fresh : fresh + nIn;
  TBauteilPin* freshOther = inputs ? fresh + nIn : fresh;
  size_t made = 0;
  try {
    for (; made < (size_t)n; ++made) {
      TBauteilPin* p = new (freshSide + made) TBauteilPin;
      p->Name = prefix + std::to_string(made);
    }
  } catch (...) {
    // The old pins are still untouched here, so undoing the new ones is enough.
    std::destroy_n(freshSide, made);
    if (fresh) itempool::Free(fresh, bytes);
    throw;
  }
  // Moved only after allocating and naming, which can throw: a half-moved side could not be given
  // back.
  for (size_t i = 0; i < other.size_; ++i)
    new (freshOther + i) TBauteilPin(std::move(other.data_[i]));
  // Also sets both sizes to 0, which is why nIn and nOut were worked out beforehand.
  FreePins();
  // Points at the start of the allocation even when there are no inputs; FreePins destroys and
  // frees from here.
  Inputs.data_ = fresh;
  Inputs.size_ = (uint32_t)nIn;
  Outputs.data_ = fresh + nIn;
  Outputs.size_ = (uint32_t)nOut;
  if (!fresh) Outputs.data_ = nullptr;
}

void TIOBauteil::FreePins() {
  const size_t total = Inputs.size_ + Outputs.size_;
  if (!total) return;
  TBauteilPin* start = Inputs.data_;
  std::destroy_n(start, total);
  itempool::Free(start, total * sizeof(TBauteilPin));
  Inputs.data_ = Outputs.data_ = nullptr;
  Inputs.size_ = Outputs.size_ = 0;
}

// A negative count is taken as 0, and an unchanged one keeps the pins with their names and
// connections. OnPinsChanging fires even then, OnPinsChanged only after a real change, so the two
// need not come in pairs.
void TIOBauteil::SetInputCount(int n) {
  if (OnPinsChanging) OnPinsChanging(*this);
  if (n < 0) n = 0;
  if (n == InputCount) return;
  // Bindings into the old pins would dangle.
  if (Board) Board->InvalidateSimulation();
  InputCount = n;
  ReplacePins(Inputs, n, "E");
  NameInputs();
  UpdateGeometry();
  if (OnPinsChanged) OnPinsChanged(*this);
}

void TIOBauteil::SetOutputCount(int n) {
  if (OnPinsChanging) OnPinsChanging(*this);
  if (n < 0) n = 0;
  if (n == OutputCount) return;
  // The inputs keep their contents but move in memory, so their bindings go stale here as well.
  if (Board) Board->InvalidateSimulation();
  OutputCount = n;
  ReplacePins(Outputs, n, "A");
  NameOutputs();
  UpdateGeometry();
  if (OnPinsChanged) OnPinsChanged(*this);
}

int TIOBauteil::GetWidth() {
  int m = std::max(InputCount, OutputCount);
  if (m < 5) return 100;
  if (m <= 8) return 140;
  return 160;
}

void TIOBauteil::UpdateGeometry() {
  int m = std::max(InputCount, OutputCount);
  if (m == 0) m = 1;
  BodyRect = TRect{X, Y, X + GetWidth(), Y + 40 * (m + 1)};
  auto place = [&](TPinList& pins, bool isInput) {
    int n = (int)pins.size();
    if (n == 0) return;
    // Spreads the side's pins down the body, in whole pitch units. With 4 inputs and 1 output m is
    // 4: the inputs start at 10 / 5 = 2 units and the output at 10 / 2 = 5. Halves go to the even
    // number, so 3 pins start at 2 (10 / 4 = 2.5).
    int r = RoundHalfEvenRatio(2 * (m + 1), n + 1);
    int p = r * PinPitchUnit;
    bool left = isInput != (Mirrored != 0);
    int tipX = left ? BodyRect.Left - 40 : BodyRect.Right + 40;
    // Listed top-down: inputs unmirrored, outputs mirrored. Otherwise bottom-up.
    bool topDown = isInput ? !Mirrored : (Mirrored != 0);
    for (int k = 0; k < n; ++k) {
      TBauteilPin& pin = pins[(size_t)(topDown ? k : n - 1 - k)];
      pin.X = tipX;
      pin.Y = Y + p + 40 * k;
    }
  };
  place(Inputs, true);
  place(Outputs, false);
}

void TIOBauteil::SetMirrored(bool b) {
  Mirrored = b ? 1 : 0;
  UpdateGeometry();
}

TRect TIOBauteil::GetBounds() {
  TRect r{BodyRect.Left - 8, BodyRect.Top - 8, BodyRect.Right + 8, BodyRect.Bottom + 8};
  // A side with pins reaches 40 for the pins and 28 for their names beyond the body.
  bool leftPins = Mirrored ? OutputCount > 0 : InputCount > 0;
  bool rightPins = Mirrored ? InputCount > 0 : OutputCount > 0;
  // A block without any pins still gets the wide left margin. A body from 300 to 400 with inputs
  // only, not mirrored, reaches from 232 to 408.
  if (leftPins || (InputCount == 0 && OutputCount == 0)) r.Left = BodyRect.Left - 68;
  if (rightPins) r.Right = BodyRect.Right + 68;
  return r;
}

bool TIOBauteil::HitTest(TPoint p, TCanvas& canvas) {
  return canvas.LogicalToDevice(GetBounds()).Contains(p);
}

void TIOBauteil::MoveBy(int dx, int dy) {
  X += dx;
  Y += dy;
  UpdateGeometry();
}

void TIOBauteil::SetSelected(bool b) {
  TBauteil::SetSelected(b);
  // Stubs are selected and repainted with their block.
  auto mark = [&](TPinList& pins) {
    for (TBauteilPin& pin : pins) {
      TSegment* stub = pin.Stub;
      if (!stub) continue;
      stub->SetSelected(b);
      if (stub->Board) stub->Board->RepaintItem(*stub);
    }
  };
  mark(Inputs);
  mark(Outputs);
}

namespace {
// Counts of pins stored in a record: each needs at least its inversion flag byte.
constexpr int kMaxPinsPerSide = 4096;
// Stored board coordinates far outside any board are a corrupt record.
constexpr TRange kBoardCoordinate = TRange::Check(-(1 << 24), 1 << 24);

// Refuses a count before its pins are allocated: 3000 pins cannot be real with 200 bytes left.
// Records before version 3 store no flags, so for them only the range check applies.
void CheckPinCount(TRecordFields& f, int n) {
  if (f.Reading() && f.Since(3) && n > f.Reader().BytesLeft()) throw EReadError(kStreamReadMsg);
}

std::string InversionName(const TBauteilPin& pin, const char* side, size_t i) {
  return "Inverted " + (pin.Name.empty() ? side + std::to_string(i) : cp1252::ToUtf8(pin.Name));
}
}  // namespace

// One routine reads, writes and lists the record, so the order of the calls is the stored layout
// and must not change. The counts are applied before the flags because the loops below run over
// the pins just made.
void TIOBauteil::RecordFields(TRecordFields& f) {
  TBauteil::RecordFields(f);
  f.Integer("X", X, kBoardCoordinate);
  f.Integer("Y", Y, kBoardCoordinate);
  int nIn = InputCount, nOut = OutputCount;
  f.Integer("InputCount", nIn, TRange::Check(0, kMaxPinsPerSide));
  CheckPinCount(f, nIn);
  f.Integer("OutputCount", nOut, TRange::Check(0, kMaxPinsPerSide));
  CheckPinCount(f, nOut);
  if (f.Reading()) {
    // Steps read pins by index without a check: counts the class cannot have never get that far.
    if (!AcceptsPinCounts(nIn, nOut)) throw EReadError(kInvalidValueMsg);
    SetInputCount(nIn);
    SetOutputCount(nOut);
  }
  bool mirrored = Mirrored != 0;
  f.Boolean("Mirrored", mirrored);
  if (f.Reading()) SetMirrored(mirrored);
  if (f.Since(3)) {
    std::string name;  // built for listings only
    for (size_t i = 0; i < Inputs.size(); ++i) {
      if (f.Listing()) name = InversionName(Inputs[i], "input ", i);
      f.Boolean(name, Inputs[i].Inverted);
    }
    for (size_t i = 0; i < Outputs.size(); ++i) {
      if (f.Listing()) name = InversionName(Outputs[i], "output ", i);
      f.Boolean(name, Outputs[i].Inverted);
    }
  } else if (f.Reading()) {
    // An unchanged count keeps the existing pins, so flags set before the read must be cleared.
    for (TBauteilPin& p : Inputs) p.Inverted = 0;
    for (TBauteilPin& p : Outputs) p.Inverted = 0;
  }
  f.Fields(*this, OptionFields());
  // Older records lack the option fields; these defaults replace whatever the block held before.
  if (!f.Since(40) && f.Reading()) {
    RuntimeEditable = 0;
    SetLabel(GetTypeName());
  }
  if (f.Reading()) UpdateGeometry();
  if (const TBlockFields* own = ClassFields()) own->RecordAfter(typeid(TIOBauteil), *this, f);
}

int TIOBauteil::EditProperties() {
  const TBlockFields* own = ClassFields();
  if (!own) return TBauteil::EditProperties();
  TBlockDialog dlg(*this, own->Layout().TypeNameTitle ? GetTypeName() : GetLabel());
  dlg.AddClassRows(*own);
  if (own->Layout().Options) dlg.AddOptions();
  return dlg.Show();
}

const TFieldTable<TIOBauteil>& TIOBauteil::OptionFields() {
  using F = TFieldOf<TIOBauteil>;
  static const TFieldTable<TIOBauteil> table{
      F::Boolean("RuntimeEditable", &TIOBauteil::RuntimeEditable)
          .Since(40)
          .CheckRow("Zur Laufzeit einstellbar"),
      // GetLabel gives the type name until a label is set; a library page's blocks keep theirs.
      F::String(
          "Label", [](const TIOBauteil& b) { return const_cast<TIOBauteil&>(b).GetLabel(); },
          [](TIOBauteil& b, const std::string& label) {
            if (!RunState().LoadingLibrary) b.SetLabel(label);
          })
          .Since(40)
          .TextRow("Name", 0, 120),
  };
  return table;
}

void TIOBauteil::StateFields(TStateFields&) {}

// Saving and loading run the same StateFields, so a class lists its state once and both directions
// use the same keys.
void TIOBauteil::SaveState(TIniFile& ini, const std::string& sectionBase) {
  TStateFields s(ini, StateSection(sectionBase), false);
  StateFields(s);
}

void TIOBauteil::LoadState(TIniFile& ini, const std::string& sectionBase, int mode) {
  TStateFields s(ini, StateSection(sectionBase), true, mode);
  StateFields(s);
}

std::string TIOBauteil::GetHint() {
  std::string text;
  if (!DesignatorPrefix.empty()) text += DesignatorPrefix + " " + std::to_string(Number) + "\r";
  std::string typeName = GetTypeName();
  std::string label = GetLabel();
  // A block never given a label reports its type name here, which would otherwise stand twice in
  // the hint.
  if (label != typeName) text += label + "\r";
  text += typeName;
  return text;
}

std::string TIOBauteil::StateSection(const std::string& base) const {
  // Base "Main", prefix "IC" and number 7 give "Main.IC7"; state is found again only while prefix
  // and number stay the same.
  return base + "." + DesignatorPrefix + std::to_string(Number);
}

// ---- pin values ----

Extended TIOBauteil::TextSourceValue(const TBauteilPin& s) { return TextToValue(s.StrValue); }

int TIOBauteil::GetInputWord(int i) const {
  Extended v = GetAnalogInput(i);
  // Written this way round so that NaN gives 0 too, like a negative value. Above that, 2.5 gives 2
  // and 70000 gives 65535.
  if (!(v >= 0)) return 0;
  if (v > 65535) return 65535;
  return (int)RoundHalfEven(v);
}

// A plain input passes the source's value on unchanged, while an inverted one gives only 0 or 5:
// 3.1 becomes 0, and 2.5 or less becomes 5. A missing pin reads 0.
Extended TIOBauteil::GetInputLevel(int i) const {
  const TBauteilPin* p = InputAt(i);
  if (!p) return 0;
  if (!p->SourcePin) return p->Inverted ? 0.0L : 5.0L;
  Extended v = SourceValue(*p->SourcePin);
  if (!p->Inverted) return v;
  return v > 2.5L ? 0.0L : 5.0L;
}

std::string TIOBauteil::GetInputText(int i) const {
  const TBauteilPin* p = InputAt(i);
  // A missing or open input reads as empty text; inversion plays no part in texts.
  if (!p || !p->SourcePin) return std::string();
  const TBauteilPin& s = *p->SourcePin;
  if (s.IsTextual()) return s.StrValue;
  return ValueToText(s.Value);
}

// The net is formed anew from what each output puts in. Value cannot serve for that: it already
// holds the last net, and a net once high would keep itself high.
void TIOBauteil::WiredOr(TBauteilPin& o, Extended level) {
  o.WiredOutputs.SetOwnValue(level);
  bool high = false;
  for (const TBauteilPin* w : o.WiredOutputs) high |= w->GetOwnValue() > 2.5L;
  Extended net = high ? 5.0L : 0.0L;
  o.Value = net;
  for (TBauteilPin* w : o.WiredOutputs) w->Value = net;
}

// Outputs of 2 and 3 wired together both show 5. Summing Value instead of the own values would add
// earlier sums again.
void TIOBauteil::WiredSum(TBauteilPin& o, Extended v) {
  o.WiredOutputs.SetOwnValue(v);
  Extended net = 0;
  for (const TBauteilPin* w : o.WiredOutputs) net += w->GetOwnValue();
  o.Value = net;
  for (TBauteilPin* w : o.WiredOutputs) w->Value = net;
}

void TIOBauteil::SetOutputLevel(int i, Extended x) {
  TBauteilPin* o = OutputAt(i);
  if (!o) return;
  Extended v = x;
  // Swaps the exact levels 5 and 0; anything else is an analog value and changes sign, so 3
  // becomes -3.
  if (o->Inverted) v = x == 5.0L ? 0.0L : x == 0.0L ? 5.0L : -x;
  if (o->WiredOutputs.size() <= 1) o->Value = v;
  else WiredSum(*o, v);
}

void TIOBauteil::SetOutputText(int i, const std::string& text) {
  TBauteilPin* o = OutputAt(i);
  if (o) o->SetStrValue(text);
}

void TBauteilPin::SetStrValue(const std::string& text) {
  StrValue = text;
  // Keeps a number beside the text for readers of Value. Only the exact spelling "True" gives 5.
  Value = text == "True" ? 5.0L : TextToValue(text);
}

// ---- drawing helpers ----

void TIOBauteil::DrawVerticalTitle(TCanvas& canvas, const std::string& text, TColor color) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 32;
  int cx = BodyRect.Left + BodyRect.Width() / 2;
  int cy = BodyRect.Top + BodyRect.Height() / 2 - 10;
  canvas.Brush.Style = TBrushStyle::bsClear;
  int room = BodyRect.Height() - 75;
  while (canvas.TextWidth(text) > room && canvas.Font.Height > 5) canvas.Font.Height -= 1;
  canvas.Font.Height -= 1;
  canvas.Font.Color = Selected ? clRed : color;
  TSize ext = canvas.TextExtent(text);
  // Turned by 90 degrees, the text's height lies across the body and its width along it, hence the
  // swapped halves in the centring. A text still too long at the smallest font is left out.
  if (ext.cx <= room) TextOutRotated(canvas, cx - ext.cy / 2, text, 90, cy + ext.cx / 2);
}

void TIOBauteil::TextOutRotated(TCanvas& canvas, int x, const std::string& text, int angle, int y) {
  TFont old = canvas.Font;
  TFont turned;
  turned.Name = "Arial";
  turned.Height = old.Height;
  turned.Color = old.Color;
  turned.Style = 0;
  // Escapement counts tenths of a degree, so 90 becomes 900.
  turned.Escapement = angle * 10;
  canvas.Font = turned;
  canvas.TextOut(x, y, text);
  canvas.Font = old;
}
