#pragma once
// What analog tests read off a block, beside the clocked board and the record helpers.
#include "support/BoardRig.h"
#include "support/RecordBytes.h"

inline Extended Out(const TIOBauteil& b, int i = 0) { return b.Outputs[(size_t)i].Value; }
inline bool High(const TIOBauteil& b, int i) { return b.Outputs[(size_t)i].Value >= 2.5L; }
