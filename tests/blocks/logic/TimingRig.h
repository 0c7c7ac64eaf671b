#pragma once
// The logic test helpers with the clocked board whose value source drives the blocks' inputs.
#include "LogicBoard.h"
#include "support/BoardRig.h"
