#pragma once
// A readable listing of a circuit stream or project file: one line per value with its offset,
// its bytes and its meaning where the layout is known (item boundaries and class names, the
// common block record, wires, text labels, element placements with the common element record,
// the print trailer, the front-panel design with its decorations and settings, the front-panel
// window's record). Values of unknown layout are shown by their tags; bytes that carry no valid
// tag are shown raw.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class HeadlessProject;

// Writes the listing of `bytes` to `out`, reading it with the element host and front-panel
// design of `project` (left empty afterwards). False when the file cannot be read as the
// program reads it: `error` then holds the reader's message, and what could not be placed is
// listed by tags.
// With `libraryPage` the bytes are a library page: header, item count and the items without
// element parts, read as the library reads them; bytes behind the items are listed as not read.
bool DumpCircuitFile(const std::vector<uint8_t>& bytes, HeadlessProject& project, std::ostream& out,
                     std::string& error, bool libraryPage = false);
