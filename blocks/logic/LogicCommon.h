#pragma once
// Small helpers shared by the digital blocks.
#include <string>

#include "services/Translate.h"

namespace logic {}  // namespace logic
