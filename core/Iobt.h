#pragma once
// A block: a board item with input and output pins, a symbol body of fixed pin geometry, a
// designator, a user label, a front-panel element link and the simulation operations.
//
// A block class is described by its row (core/BlockClass.h), handed to the constructor: class
// name, type name, designator prefix, pin counts and names, help context and element class come
// from it, so a class keeps only its behaviour.
//
// Construction note: C++ constructors dispatch virtual calls to the class being constructed. The
// row's pin counts and names are applied by this constructor; a class that overrides
// NameInputs/NameOutputs or GetWidth sets its counts (or calls UpdateGeometry) again at the end
// of its own constructor.
// The label starts as the type name: it is taken from GetTypeName on first use unless set before.
#include <cassert>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Bauteil.h"
#include "core/BauteilPin.h"
#include "core/BlockClass.h"
#include "core/EvalEntry.h"
#include "core/PinList.h"
#include "core/SharedText.h"
#include "services/Globals.h"

class TFP_Element;
template <class C>
struct TFieldTable;
template <class Root>
class TClassFields;
class TIOBauteil;
// A block class's own field table and dialog layout (core/BlockDialog.h: BlockFields<C>()).
using TBlockFields = TClassFields<TIOBauteil>;
class TStateFields;

// A handler of a block's pin events, called with the block; one pointer in the block. Handlers
// that are small, plain values called without changing themselves (a board's, which captures only
// the board) are shared: every block of a board points to one node. Others get a node of their
// own, copied with the event as a std::function would be.
class TPinsEvent {
public:
  TPinsEvent() = default;
  TPinsEvent(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TPinsEvent> &&
                                              !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                              std::is_invocable_v<std::decay_t<F>&, TIOBauteil&>>>
  TPinsEvent(F&& f) {
    using T = std::decay_t<F>;
    if constexpr (kShared<T>) {
      const T local(std::forward<F>(f));
      uint64_t key = 0;
      std::memcpy(&key, static_cast<const void*>(&local), sizeof(T));
      id_ = Share(&kOps<T>, key, &local, [](const void* g) -> Node* {
        return new Holder<T>(&kOps<T>, *static_cast<const T*>(g));
      });
    } else {
      id_ = Own(new Holder<T>(&kOps<T>, std::forward<F>(f)));
    }
  }
  TPinsEvent(const TPinsEvent& other) : id_(Copy(other.id_)) {}
  TPinsEvent(TPinsEvent&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  TPinsEvent& operator=(const TPinsEvent& other) {
    if (this != &other) *this = TPinsEvent(other);
    return *this;
  }
  TPinsEvent& operator=(TPinsEvent&& other) noexcept {
    if (this != &other) {
      Drop(id_);
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  TPinsEvent& operator=(std::nullptr_t) {
    Drop(id_);
    id_ = 0;
    return *this;
  }
  ~TPinsEvent() { Drop(id_); }

  explicit operator bool() const { return id_ != 0; }
  void operator()(TIOBauteil& sender) const {
    const Node& n = NodeOf(id_);
    n.ops->call(n, sender);
  }

  // Shared handler nodes alive now (for tests).
  static size_t SharedHandlers();

private:
  struct Ops;
  struct Node {
    const Ops* ops;
    size_t refs = 1;   // shared nodes: their holders
    uint64_t key = 0;  // shared nodes: the handler's bytes
    uint32_t id = 0;
  };
  struct Ops {
    void (*call)(const Node& node, TIOBauteil& sender);
    Node* (*clone)(const Node& node);  // nil for shared nodes
    void (*destroy)(Node* node);
  };
  template <class T>
  struct Holder : Node {
    template <class G>
    Holder(const Ops* o, G&& g) : Node{o}, fn(std::forward<G>(g)) {}
    mutable T fn;
  };
  // Shared: small, copied as plain bytes, and callable as a constant.
  template <class T>
  static constexpr bool kShared =
      sizeof(T) <= sizeof(uint64_t) &&
      std::is_trivially_copyable_v<T>&& std::is_invocable_v<const T&, TIOBauteil&>;
  template <class T>
  static constexpr Ops kOps{
      [](const Node& n, TIOBauteil& sender) { static_cast<const Holder<T>&>(n).fn(sender); },
      kShared<T> ? nullptr : +[](const Node& n) -> Node* {
        return new Holder<T>(n.ops, static_cast<const Holder<T>&>(n).fn);
      },
      [](Node* n) { delete static_cast<Holder<T>*>(n); },
  };
  static const Node& NodeOf(uint32_t id);
  // The number of the shared node of (ops, key), made by `make(handler)` when there is none yet.
  static uint32_t Share(const Ops* ops, uint64_t key, const void* handler,
                        Node* (*make)(const void*));
  // A number for a node of its own (deleted when the number cannot be given).
  static uint32_t Own(Node* n);
  static uint32_t Copy(uint32_t id);
  static void Drop(uint32_t id);

  uint32_t id_ = 0;
};

class TIOBauteil : public TBauteil {
public:
  static const TBlockClass Row;

  TIOBauteil();
  explicit TIOBauteil(const TBlockClass& row);
  ~TIOBauteil() override;
  std::string_view ClassName() const override { return class_->Name; }

  // The description row of the block's class.
  const TBlockClass& Class() const { return *class_; }
  // Blocks with the same key are numbered together: the row of a class that has its own, else
  // the C++ class.
  const void* NumberingKey() const;

  using TPinsEvent = ::TPinsEvent;

  // What every step reads comes first, so that it shares the cache lines of the object's start;
  // the small fields fill the room behind the base's flags (one byte up to the skip flag's
  // pointer) and behind the skip flag.
  uint8_t Mirrored = 0;                           // inputs on the right, outputs on the left
  [[no_unique_address]] TSkipFlag SkipCalculate;  // the step skips this block
  uint8_t RuntimeEditable = 0;                    // properties may be edited while running

private:
  bool ownRow_;
  bool labelSet_ = false;

public:
  // Each pin list is replaced as a whole when its count changes (both lie in one allocation, so
  // the pins of the other side move too). The counts fill the lists' padding.
  int InputCount = 0;
  [[no_unique_address]] TPinList Inputs;
  int OutputCount = 0;
  [[no_unique_address]] TPinList Outputs;
  int Number = 0;                  // designator number; never saved
  TFP_Element* Element = nullptr;  // set by SetElement

private:
  const TBlockClass* class_;
  // A fresh list of n pins named prefix + index for one side; the other side's pins move into
  // the new allocation unchanged.
  void ReplacePins(TPinList& side, int n, const char* prefix);
  void FreePins();

public:
  TRect BodyRect;  // computed by UpdateGeometry
  // The texts are shared between blocks (most blocks of a class carry the same ones).
  TSharedText Label;             // read it through GetLabel (it starts as the type name)
  TSharedText ElementClassName;  // class of the front-panel element wanted, empty for none (20)
  TSharedText DesignatorPrefix;  // for example "ZBIN" (10)
  TPinsEvent OnPinsChanged;      // after a pin count really changed
  TPinsEvent OnPinsChanging;     // before every pin count change request

  // ---- simulation ----
  virtual void Calculate();
  virtual void SimStart();
  virtual void SetInputCount(int n);
  virtual void SetOutputCount(int n);
  virtual void NameInputs();
  virtual void NameOutputs();
  virtual void SimStop();     // base: SimStart
  virtual void SimPrepare();  // entering the evaluation list, before nets are bound
  virtual int GetWidth();
  virtual void SetNumber(int n);
  virtual std::string GetTypeName();
  virtual std::string GetLabel();
  virtual void SetLabel(const std::string& text);
  virtual void SetElement(TFP_Element* element);
  // A project read has just created this block's front-panel element (before its placement is
  // read): a class that sets its element up beyond the element's own record does it here (the
  // push-button blocks make their switch a push button). Base: nothing.
  virtual void PrepareElement(TFP_Element& element) {}
  // Pin counts a stored record may give this class; a record with others is a read error. The
  // base takes any; a class whose step relies on its pins says which (blocks/logic/FixedPinBlock.h
  // for the counts of the row, a range for gates and operators).
  virtual bool AcceptsPinCounts(int inputs, int outputs) const;

  // ---- hooks of neighbouring subsystems the board calls; the base does nothing ----
  // Hardware block: the device (and each of its ports) calls `rootBoard->SimStep()` while it
  // busy-waits; nil removes the callback.
  virtual void SetIdleBoard(TPlatine* rootBoard);
  // Hardware block: the device's preparation, after the evaluation lists are built.
  virtual void PrepareHardware();
  // DDE server block: the board's name became its topic; registered items are dropped.
  virtual void DdeSetBoardName(const std::string& boardName);
  // DDE server block: register its items again.
  virtual void DdeRefreshItems();
  // DDE client block: open its link on the shared conversation at simulation start.
  virtual void DdeLink();
  // DDE client block: the conversation is gone (simulation stopped).
  virtual void DdeUnlink();
  // After the board gave the block a new designator number (window captions, sub-panel names).
  virtual void Renumbered();
  // Jump blocks answer true (the board collects them for jump targets).
  virtual bool IsJumpBlock() const;
  // The files the block reads while it runs (stored paths), which a standalone program needs
  // beside it. Base: none.
  virtual std::vector<std::string> DataFiles() const { return {}; }

  // ---- TBauteil ----
  void SetSelected(bool b) override;
  bool HitTest(TPoint p, TCanvas& canvas) override;
  void MoveBy(int dx, int dy) override;
  TRect GetBounds() override;
  // The block's fields, then the class's own table (ClassFields) unless the class records it.
  void RecordFields(TRecordFields& f) override;
  // The class's own table, recorded after the block's fields and shown by the dialog of
  // EditProperties (services/FieldBinding.h, TClassFields); base: none.
  virtual const TBlockFields* ClassFields() const { return nullptr; }
  // The dialog of the class's own table and the options section (base: none without a table).
  int EditProperties() override;
  // The label and the run-time flag: stored from version 40 on, the options rows of dialogs.
  static const TFieldTable<TIOBauteil>& OptionFields();
  std::string GetHint() override;
  // Retained state: the fields of StateFields in the block's section (StateSection).
  void SaveState(TIniFile& ini, const std::string& sectionBase) override;
  void LoadState(TIniFile& ini, const std::string& sectionBase, int mode) override;
  // The retained-state keys of the class (services/StateFields.h); base: none.
  virtual void StateFields(TStateFields& s);

  // ---- compiled evaluation ----
  // At preparation, after the nets are bound: describes this block's step as an entry of the
  // board's evaluation list (core/EvalEntry.h) and returns true, or returns false to be stepped
  // through Calculate (the base). An entry must do exactly what Calculate does.
  virtual bool CompileEntry(TEvalEntry& entry);
  // After an inversion flag changed while the simulation is prepared: the block's entry is made
  // again from its pins.
  void RecompileEntry();
  // The block writes its outputs only as logic levels (5.0 or 0.0, through DigitalOutput or its
  // compiled entry): while prepared, each of its outputs alone on its net keeps a level byte.
  // Base: false.
  virtual bool LevelOutputs() const { return false; }
  // A block whose compiled entry is a D flip-flop kernel describes it for the emitted code
  // (core/EvalEntry.h); base: false.
  virtual bool DescribeFlipFlop(TFlipFlopCode& code) { return false; }

  // ---- pin values, by 0-based index; allocation-free except for text sources ----
  bool GetDigitalInput(int i) const {
    const TBauteilPin* p = InputAt(i);
    if (!p) return false;
    return ReadDigital(*p);
  }
  Extended GetAnalogInput(int i) const {
    const TBauteilPin* p = InputAt(i);
    if (!p) return 0;
    Extended v = p->SourcePin ? SourceValue(*p->SourcePin) : 0.0L;
    return p->Inverted ? -v : v;
  }
  // 0..65535, rounded half to even.
  int GetInputWord(int i) const;
  Extended GetInputLevel(int i) const;
  std::string GetInputText(int i) const;
  void GetInputText(int i, std::string& text) const { text = GetInputText(i); }

  void SetDigitalOutput(int i, bool b) {
    TBauteilPin* o = OutputAt(i);
    if (!o) return;
    WriteDigital(*o, b);
  }
  void SetAnalogOutput(int i, Extended x) {
    TBauteilPin* o = OutputAt(i);
    if (!o) return;
    Extended v = o->Inverted ? -x : x;
    if (o->WiredOutputs.size() <= 1) o->Value = v;
    else WiredSum(*o, v);
  }
  void SetOutputLevel(int i, Extended x);
  void SetOutputText(int i, const std::string& text);

  // ---- geometry and drawing helpers ----
  void UpdateGeometry();
  void SetMirrored(bool b);
  void DrawVerticalTitle(TCanvas& canvas, const std::string& text, TColor color);
  void TextOutRotated(TCanvas& canvas, int x, const std::string& text, int angle, int y);
  // Retained-state section of the block: base + "." + prefix + number (MAIN.ZBIN1).
  std::string StateSection(const std::string& base) const;

protected:
  // `ownRow`: the row describes exactly this class (false for the base classes' own rows when a
  // class without a row derives from them).
  TIOBauteil(const TBlockClass& row, bool ownRow);

  // Pin access outside the lists is a programming error: caught in debug builds, harmless
  // (nothing read, nothing written) in release builds.
  const TBauteilPin* InputAt(int i) const {
    assert(i >= 0 && (size_t)i < Inputs.size());
    return (size_t)i < Inputs.size() ? &Inputs[(size_t)i] : nullptr;
  }
  TBauteilPin* OutputAt(int i) {
    assert(i >= 0 && (size_t)i < Outputs.size());
    return (size_t)i < Outputs.size() ? &Outputs[(size_t)i] : nullptr;
  }
  // Pin access of blocks whose counts their class guarantees (blocks/logic/FixedPinBlock.h): no
  // check in release builds.
  bool DigitalInput(int i) const {
    assert(i >= 0 && (size_t)i < Inputs.size());
    return ReadDigital(Inputs[(size_t)i]);
  }
  void DigitalOutput(int i, bool b) {
    assert(i >= 0 && (size_t)i < Outputs.size());
    WriteDigital(Outputs[(size_t)i], b);
  }
  static bool ReadDigital(const TBauteilPin& p) {
    const TBauteilPin* s = p.SourcePin;
    if (!s) return !p.Inverted;
    bool high = s->IsTextual() ? TextSourceValue(*s) >= 2.5L : s->Value.IsHigh();
    return high != (p.Inverted != 0);
  }
  static void WriteDigital(TBauteilPin& o, bool b) {
    unsigned level = (unsigned)b ^ (o.Inverted != 0);
    if (o.WiredOutputs.size() <= 1) o.Value.StoreLevel(level);
    else WiredOr(o, level ? 5.0L : 0.0L);
  }
  // For CompileEntry: the value or level byte input i reads as its level (a fixed high one when
  // it is open), with its inversion; nil when it reads a text source.
  pinlevel::TLevelRef LevelSource(int i, bool& inverted) const;
  // For CompileEntry: the value or level byte output i drives, with its inversion; nil when the
  // output shares its net with others (wired OR).
  pinlevel::TLevelRef LevelTarget(int i, bool& inverted);
  // A table entry for a block with one output that is a function of its 1 or 2 inputs:
  // `result(levels)` gets the levels as the block reads them (bit k = input k). False when the
  // pins do not allow it.
  bool CompileTable(TEvalEntry& entry, bool (*result)(unsigned levels, const TIOBauteil& self));

  // The value an input reads from its source: the number of a text source's text.
  static Extended SourceValue(const TBauteilPin& s) {
    return s.IsTextual() ? TextSourceValue(s) : s.Value.Get();
  }
  static Extended TextSourceValue(const TBauteilPin& s);
  static void WiredOr(TBauteilPin& o, Extended level);
  static void WiredSum(TBauteilPin& o, Extended v);
};
