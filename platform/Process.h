#pragma once
// Starting other programs (help viewer and the like) without waiting for them.
#include <optional>
#include <string>
#include <vector>

namespace process {

// Full path of `program` found on $PATH, or empty.
std::string FindOnPath(const std::string& program);
// Starts `argv[0]` (looked up on $PATH) with the arguments, detached from this process: it is
// never waited for and leaves no zombie. False when the program could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);
// The same, started in the folder `cwd` (empty: ours); false also when that folder cannot be
// entered.
bool SpawnDetached(const std::vector<std::string>& argv, const std::string& cwd);

// Splits a parameter text the way a started program's command line is split: blanks separate,
// double quotes group (and are dropped), \" is a literal quote. Nothing is expanded.
std::vector<std::string> SplitParameters(const std::string& text);

// A program, document, folder or address handed over for starting. Texts are stored-form
// (Windows-1252, stored paths); an absent text is the caller's null pointer, which here means
// the same as an empty one.
struct TStartRequest {
  std::optional<std::string> Verb, File, Parameters, Folder;
  int ShowCommand = 5;  // 3 maximised, 5 normal, 6 minimised; windows are the desktop's to place
};

class TStarter {
public:
  virtual ~TStarter() = default;
  // Never waits for what it starts; false when nothing could be started.
  virtual bool Start(const TStartRequest& request) = 0;
};

// Verb empty or "open": an executable file (or a program found on $PATH) runs with the split
// parameters in the folder, anything else (document, folder, address) goes to the desktop's
// shell (platform/Shell.h). "explore": the folder (the file's own folder for a file) goes to
// the shell. "print": the file goes to `lp`. Other verbs start nothing. Never through /bin/sh.
class TSystemStarter : public TStarter {
public:
  bool Start(const TStartRequest& request) override;
};

// Remembers each request (tests).
class TRecordingStarter : public TStarter {
public:
  bool Start(const TStartRequest& request) override {
    Requests.push_back(request);
    return Result;
  }
  std::vector<TStartRequest> Requests;
  bool Result = true;
};

TStarter& Starter();
// Installs `s` (null: back to the system starter); returns the previous one.
TStarter* SetStarter(TStarter* s);

}  // namespace process
