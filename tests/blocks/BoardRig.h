#pragma once
// The board fixture lives in tests/support.
#include "support/BoardRig.h"
