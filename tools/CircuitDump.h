#pragma once
// A readable listing of a circuit stream or project file: one line per value with its offset,
// its bytes and its meaning where the layout is known (item boundaries and class names, the
// common block record, wires, text labels, the print trailer). Values of unknown layout are
// shown by their tags; bytes that carry no valid tag are shown raw.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Writes the listing of `bytes` to `out`. False when the circuit could not be read to its end:
// `error` then holds the reader's message and the rest is listed by tags only.
bool DumpCircuitFile(const std::vector<uint8_t>& bytes, std::ostream& out, std::string& error);
