#pragma once
// The file blocks: a line reader that puts the line picked by a number on a string output, and a
// byte reader and writer clocked one byte per edge. The byte blocks open and close their file
// around every access, so other programs can change it between edges.
#include <string>
#include <vector>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"

// Shared by the three: symbol, hint with the file name, the file dialog, the record.
class TFileBlock : public TGrundBT {
public:
  std::string FileName;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  std::vector<std::string> DataFiles() const override;

protected:
  TFileBlock(const TBlockClass& row, const char* symbol, bool save);
  virtual void AfterDialog() {}
  void CloseFile();
  int fd_ = -1;

private:
  const char* symbol_;
  bool save_;
};

class TBTFileReadLine : public TFileBlock {
public:
  static const TBlockClass Row;
  TBTFileReadLine();
  std::vector<std::string> Lines;
  bool LastReset = false;
  void SimStart() override;
  void Calculate() override;

private:
  int fetched_ = -1;
};

class TBTFileRead : public TFileBlock {
public:
  static const TBlockClass Row;
  TBTFileRead();
  ~TBTFileRead() override { CloseFile(); }
  int Position = 0;
  bool LastClock = false, LastReset = true, ResetLevel = true;
  void SimStart() override;
  void SimStop() override;
  void Calculate() override;

protected:
  void AfterDialog() override { CloseFile(); }

private:
  // Opens the file at Position; the file's size, or -1 when it does not open.
  int64_t Open();
};

class TBTFileWrite : public TFileBlock {
public:
  static const TBlockClass Row;
  TBTFileWrite();
  ~TBTFileWrite() override { CloseFile(); }
  bool LastClock = false, LastReset = true, ResetLevel = true;
  void SimStart() override;
  void SimStop() override;
  void Calculate() override;

protected:
  void AfterDialog() override { CloseFile(); }

private:
  void Open();
  void Recreate();
};

// Text lines of a file's bytes: CR LF, LF and CR each end a line.
std::vector<std::string> SplitTextLines(const std::string& bytes);
