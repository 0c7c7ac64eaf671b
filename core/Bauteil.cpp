/*
 * Supplies neutral defaults for board items, so a derived class overrides just what it needs, and
 * keeps the object list's nodes in one table shared by all items. The table is keyed by the item's
 * address, so the destructor has to remove the entry. Records are saved and loaded through the
 * field list that RecordFields gives.
 */
#include "core/Bauteil.h"

#include "services/RecordFields.h"

#include <unordered_map>

namespace {

// Object list nodes by item. Made on first use and never destroyed: items may go away after
// the statics (a board held by a static).
std::unordered_map<const TBauteil*, void*>* treeNodes = nullptr;

}  // namespace

TBauteil::TBauteil() = default;

TBauteil::~TBauteil() {
  // An entry left behind would be found by a later item created at the same address. The empty
  // check spares the lookup while no nodes are set.
  if (treeNodes && !treeNodes->empty()) treeNodes->erase(this);
}

void* TBauteil::TreeNode() const {
  if (!treeNodes) return nullptr;
  auto it = treeNodes->find(this);
  return it == treeNodes->end() ? nullptr : it->second;
}

void TBauteil::SetTreeNode(void* node) {
  // Null removes the entry instead of storing it, and does not create the table just for that.
  if (!node) {
    if (treeNodes) treeNodes->erase(this);
    return;
  }
  if (!treeNodes) treeNodes = new std::unordered_map<const TBauteil*, void*>;
  (*treeNodes)[this] = node;
}

void TBauteil::Paint(TCanvas&) {}
void TBauteil::SetSelected(bool b) { Selected = b ? 1 : 0; }
bool TBauteil::IsSelected() const { return Selected != 0; }
bool TBauteil::HitTest(TPoint, TCanvas&) { return false; }
std::optional<TPoint> TBauteil::HitPinTip(TPoint) { return std::nullopt; }
bool TBauteil::HitPinArea(TPoint, TCanvas&) { return false; }
void TBauteil::MoveBy(int, int) {}
TRect TBauteil::GetBounds() { return TRect{}; }
void TBauteil::SaveToStream(TStream&, TWriter& writer) { WriteRecord(*this, writer); }
void TBauteil::LoadFromStream(TStream&, TReader& reader, uint8_t fileVersion) {
  ReadRecord(*this, reader, fileVersion);
}
void TBauteil::RecordFields(TRecordFields& f) { f.Integer("DataVersion", DataVersion); }
void TBauteil::TimerTick() {}
int TBauteil::EditProperties() { return 0; }
std::string TBauteil::GetHint() { return std::string(); }
void TBauteil::SaveState(TIniFile&, const std::string&) {}
void TBauteil::LoadState(TIniFile&, const std::string&, int) {}

// The limit is 16777216 either way: that value still passes, 16777217 throws EReadError.
int ReadBoardCoordinate(TReader& reader) {
  constexpr int kLimit = 1 << 24;  // far beyond the 20000-unit board, far below overflow
  int v = reader.ReadInteger();
  if (v < -kLimit || v > kLimit) throw EReadError(kInvalidValueMsg);
  return v;
}
