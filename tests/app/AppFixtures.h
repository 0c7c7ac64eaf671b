#pragma once
// Shared helpers of the application tests: a scripted prompt and a small
// project content that stands for board and front panels.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppPrompt.h"
#include "app/ProjectFile.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/logic/BT_Jumps.h"
#include "support/BoardRig.h"
#include "support/TempDir.h"

// Answers questions and file dialogs from queues; records errors.
class ScriptedPrompt : public AppPrompt {
public:
  std::deque<TPromptAnswer> Answers;
  std::deque<std::string> SaveNames;  // "" = cancel
  std::deque<std::string> OpenNames;
  std::vector<std::string> Questions, Errors, Warnings;
  std::string LastFolder;

  TPromptAnswer AskYesNoCancel(const std::string& caption, const std::string& text) override {
    Questions.push_back(text);
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return TPromptAnswer::Cancel;
    }
    TPromptAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
  bool ChooseOpenFile(const std::string&, const std::string&, const std::string& folder,
                      std::string& fileName) override {
    LastFolder = folder;
    return Next(OpenNames, fileName);
  }
  bool ChooseSaveFile(const std::string&, const std::string&, const std::string& folder,
                      std::string& fileName) override {
    LastFolder = folder;
    return Next(SaveNames, fileName);
  }

private:
  static bool Next(std::deque<std::string>& q, std::string& fileName) {
    if (q.empty() || q.front().empty()) {
      if (!q.empty()) q.pop_front();
      return false;
    }
    fileName = q.front();
    q.pop_front();
    return true;
  }
};

// A list of numbers written as a counted list of integers and a closing text.
class FakeContent : public ProjectContent {
public:
  std::vector<int32_t> Items;
  int Clears = 0;
  bool LastWriteWasMacro = false;
  uint8_t LastReadVersion = 0;

  bool IsEmpty() const override { return Items.empty(); }
  void Clear() override {
    Items.clear();
    ++Clears;
  }
  void Write(TStream&, TWriter& w, bool macroFile) override {
    LastWriteWasMacro = macroFile;
    w.WriteInteger((int32_t)Items.size());
    for (int32_t v : Items) w.WriteInteger(v);
    w.WriteString("end");
  }
  void Read(TStream&, TReader& r, uint8_t version) override {
    LastReadVersion = version;
    int32_t n = r.ReadInteger();
    if (n < 0 || n > r.BytesLeft()) throw EReadError(kStreamReadMsg);
    for (int32_t i = 0; i < n; ++i) Items.push_back(r.ReadInteger());  // half-read on error
    if (r.ReadString() != "end") throw EReadError(kStreamReadMsg);
  }
};

// An inverter wired to itself and to a stop block: the stop block sees its first falling edge
// in the second step, so a run ends there.
inline void PlaceOscillatorAndStop(TPlatine& board) {
  auto& osc = PlaceBlock(board, new TBTInverter, 400, 100);
  auto& stop = PlaceBlock(board, new TBTStop, 800, 100);
  WireTips(board, osc.Inputs[0], osc.Outputs[0]);
  WireTips(board, osc.Outputs[0], stop.Inputs[0]);
}
