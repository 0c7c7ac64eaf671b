#pragma once
// Root of everything that lies on a board: blocks, macros, macro connectors, wire segments, pin
// stubs and text labels.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Canvas.h"
#include "core/Geometry.h"
#include "services/ValueStream.h"

// Reads a stored board coordinate; values far outside any board are a corrupt record, and would
// overflow the geometry computed from them.
int ReadBoardCoordinate(TReader& reader);

class TPlatine;
class TIniFile;
class TRecordFields;

// A help topic number, in two bytes: every topic of the program lies below 65536. A number that
// does not fit is a programming error and throws at once, rather than showing another topic.
class THelpTopic {
public:
  constexpr THelpTopic(int topic = 0) : topic_(Checked(topic)) {}
  constexpr operator int() const { return topic_; }

private:
  static constexpr uint16_t Checked(int topic) {
    if (topic < 0 || topic > 0xFFFF) throw std::out_of_range("help topic out of range");
    return (uint16_t)topic;
  }
  uint16_t topic_;
};

class TBauteil {
public:
  // The kind of item, for the board's walks over all its items: a dynamic_cast compares class
  // names and costs far more than such a walk itself.
  enum class TItemKind : uint8_t { Other, Block, Macro, Connector, Segment };

  TBauteil();
  virtual ~TBauteil();
  TBauteil(const TBauteil&) = delete;
  TBauteil& operator=(const TBauteil&) = delete;

  // Class name as registered; the key of the object in every stream.
  virtual std::string_view ClassName() const { return "TBauteil"; }

  // Fields are ordered so that the object has no holes and its small flags come last: the
  // classes derived from it place their own small fields right behind them.
  TPlatine* Board = nullptr;  // owning board; for a macro its inner board
  int X = 0, Y = 0;           // board units; for blocks the top-left corner of the body
  int DataVersion = 0;        // record version of the class; first value of every record
  static constexpr int PinPitchUnit = 20;  // unit of the pin pitch; the same for every item
  THelpTopic HelpContext = 0;
  uint8_t Selected = 0;

protected:
  TItemKind itemKind_ = TItemKind::Other;  // set by the constructor of each kind

public:
  uint8_t WantsTimerTick = 0;    // TimerTick every 50 ms while running
  uint8_t HasProperties = 0;     // the object has a properties dialog
  uint8_t ShowPinStates = 0;     // live pin/wire states (copied from the board at start)
  uint8_t ShowStateMarkers = 0;  // live block states
  uint8_t PinStatesDirty = 0;    // a pin stub of this block changed its live state
  uint8_t LiveStateDirty = 0;
  uint8_t Monochrome = 0;  // draw black on white (printing)

  virtual void Paint(TCanvas& canvas);
  virtual void SetSelected(bool b);
  virtual bool IsSelected() const;
  // Point in device pixels of the canvas the board painted on.
  virtual bool HitTest(TPoint p, TCanvas& canvas);
  // Pin stubs: the pin tip within reach of p (board units).
  virtual std::optional<TPoint> HitPinTip(TPoint p);
  // Pin stubs of standard blocks: p (board units) lies where the pin meets the body.
  virtual bool HitPinArea(TPoint p, TCanvas& canvas);
  virtual void MoveBy(int dx, int dy);
  // Board units.
  virtual TRect GetBounds();
  // The record: by default the field list RecordFields, written, read or listed. A class either
  // declares its fields in RecordFields or (for a record no field list can say) overrides these.
  virtual void SaveToStream(TStream& stream, TWriter& writer);
  virtual void LoadFromStream(TStream& stream, TReader& reader, uint8_t fileVersion);
  // The record's fields in stream order (services/RecordFields.h); base: "DataVersion".
  virtual void RecordFields(TRecordFields& f);
  virtual void TimerTick();
  // Result: the dialog's modal result, 1 = OK (0 when nothing was shown).
  virtual int EditProperties();
  virtual std::string GetHint();
  // Retained state: the object writes its run state into section base + "." + designator.
  virtual void SaveState(TIniFile& ini, const std::string& sectionBase);
  virtual void LoadState(TIniFile& ini, const std::string& sectionBase, int mode);

  // Node of the object in the object list dialog, nil otherwise. Only that dialog sets it, and
  // only while it lists the board, so the nodes live in a table of their own rather than in
  // every item; an item that goes away leaves the table.
  void* TreeNode() const;
  void SetTreeNode(void* node);

  TItemKind ItemKind() const { return itemKind_; }
  // A block (TIOBauteil): standard blocks, macros and macro connectors.
  bool IsBlockItem() const {
    return itemKind_ == TItemKind::Block || itemKind_ == TItemKind::Macro ||
           itemKind_ == TItemKind::Connector;
  }
};
