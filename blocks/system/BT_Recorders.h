#pragma once
// The sampler, a multi-channel tape recorder of analog signals in a file of its own, and the data
// recorder, which appends one line of formatted values per trigger to a text file.
#include <array>
#include <cstdio>
#include <string>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"
#include "services/Formats.h"

class TBTSampler : public TGrundBT {
public:
  static const TBlockClass Row;
  static constexpr int MaxChannels = 16;
  TBTSampler();
  ~TBTSampler() override;

  int Channels = 4;     // 1..16
  int Interval = 1000;  // ms, 1..1000
  std::string TempFileName;
  bool LastRun = false, Active = false, Recording = false, Loop = true;
  int64_t LastSample = 0;
  bool RecordToFile = false;
  std::string FileName;

  void SetChannels(int n);
  void Calculate() override;
  void SimStart() override;
  void SimStop() override;
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  int EditProperties() override;
  const TBlockFields* ClassFields() const override;
  std::vector<std::string> DataFiles() const override;
  static const TFieldTable<TBTSampler>& Fields();

private:
  void Close();
  void SetStateOutputs(bool playRecord);
  std::FILE* stream_ = nullptr;
  // An edge of "RUN" samples in its own step, whatever the counter reads.
  bool sampleNow_ = false;
};

class TBTMesswertRecorder : public TGrundBT {
public:
  static const TBlockClass Row;
  static constexpr int MaxChannels = 16;
  TBTMesswertRecorder();

  int Channels = 1;  // 1..16
  std::string FilePrefix;
  std::string FileName;
  bool RecordTime = true, RecordDate = false, Overwrite = true;
  bool LastAdd = false, LastReset = false;
  std::array<TFormat, 17> Formats;

  void SetChannels(int n);
  // The line of the present input values (without its CR LF).
  std::string Line();
  void Calculate() override;
  void SimStart() override;
  void SimStop() override {}
  void NameInputs() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TBTMesswertRecorder>& Fields();

private:
  void Begin();
};
