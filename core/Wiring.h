#pragma once
// Keeps a board's wiring normalised. Connectivity is purely geometric (segments that share an
// end point are one net), so after every edit collinear wires that meet are merged, a wire on
// which another segment ends is split there, points where more than two segment ends meet get
// a junction dot, and every pin knows whether a wire reaches its stub.
//
// The passes work on the segments an edit concerns: merge, split, dots, then connect pins (the
// whole board after reading a file: merge, dots, split, connect). They use point and line
// indexes, so a board of many thousand segments normalises in about linear time.
#include "core/Geometry.h"

class TPlatine;
class TSegment;

// Draws a wire from a to b and normalises it with every unselected segment it touches.
TSegment* AddWire(TPlatine& board, TPoint a, TPoint b);
// After a move, a mirror, a pin change or a properties change: the selected segments with
// every unselected segment touching them.
void NormalizeSelection(TPlatine& board);
// After opening a file or restoring a circuit: every segment of the board. It keeps the nets
// as the net builder sees them (what was read computes what it computed): overlapping wires
// merge and a wire end on another wire's middle splits it only within one net; slanted
// segments are never merged or split. Returns whether anything changed; `reshaped` (when given)
// whether a wire merged or split, as opposed to dots and pins' connection marks, which only
// follow from the wires.
bool NormalizeAll(TPlatine& board, bool* reshaped = nullptr);
// Before the selection moves, before pins change, before deleting: the remaining wiring is
// shown as if the selection were gone (dots and pin connections of what is left).
void DetachSelection(TPlatine& board);

// Two segments touch when an end of one equals an end of the other or lies strictly inside it.
bool SegmentsTouch(const TSegment& a, const TSegment& b);
