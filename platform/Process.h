#pragma once
// Starting other programs (help viewer and the like) without waiting for them.
#include <string>
#include <vector>

namespace process {

// Full path of `program` found on $PATH, or empty.
std::string FindOnPath(const std::string& program);
// Starts `argv[0]` (looked up on $PATH) with the arguments, detached from this process: it is
// never waited for and leaves no zombie. False when the program could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace process
