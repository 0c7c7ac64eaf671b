#pragma once
// The user-library block: a block whose behaviour lives in a shared library of the user's
// (blocks/system/userlib/quandrel_userlib.h). Loading the library gives the block its pins;
// start, every step and stop call the library's entry points with the block's value arrays.
// A library that cannot be loaded leaves the block idle with the pins it had, and is named on
// the status line; a call that throws stops the block's calls for the rest of the run.
#include <array>
#include <memory>
#include <string>

#include "blocks/system/UserLibrary.h"
#include "core/BlockClass.h"
#include "core/GrundBT.h"

class TDLLDlg;

class TBTDLL : public TGrundBT {
public:
  static const TBlockClass Row;
  static constexpr int kValues = TUserLibrary::kValues;
  static constexpr int kTextSize = TUserLibrary::kTextSize;

  TBTDLL();

  std::string DllFileName;  // kept (and saved) even when the library cannot be loaded
  TUserLibrary Library;     // the loaded library and its entry points
  // The arrays handed to the library, in the interface's layout.
  std::array<qd_extended, kValues> InValues{}, OutValues{}, UserValues{};
  std::array<double, kValues> InDoubles{}, OutDoubles{}, UserDoubles{};
  std::array<char*, kValues> StringSlots{};
  // kValues buffers of kTextSize characters, one allocation made with the block.
  std::unique_ptr<char[]> StringBuffers;

  // Frees the library held, loads `path` (kept whatever happens), counts and names the pins
  // and lets the library set its values. A library that cannot be loaded keeps the pins.
  void LoadDll(const std::string& path);
  // Why the last load failed; empty after a load that worked (or of no library).
  std::string LoadError;

  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  void SimStop() override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  void RecordFields(TRecordFields& f) override;
  std::vector<std::string> DataFiles() const override;

  char* Buffer(int i) { return StringBuffers.get() + (size_t)i * kTextSize; }

private:
  void ReadInputs(bool texts);
  void WriteOutputs(const qd_extended* values);
  void WriteOutputs(const double* values);
  void WriteTextOutputs(const qd_extended* values);
  void WriteTextOutputs(const double* values);
  std::string SlotText(int i) const;
  void UserToDoubles();
  void DoublesToUser();
  // Runs one call of the library; a call that throws is named on the status line and ends the
  // block's calls until the next start or load.
  template <class F>
  void Call(const char* name, F&& call);
  void ReportLoadFailure();
  std::string Designator() const;
  bool failed_ = false;
};
