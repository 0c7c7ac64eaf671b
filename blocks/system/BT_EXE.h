#pragma once
// The program-start blocks: on a falling trigger edge they hand a program, document, folder or
// address to the desktop (platform/Process.h), without waiting for what starts. TBTEXE keeps
// file, parameters, window mode and verb in its record; TBTEXEPARAM takes all of them from its
// inputs at the edge.
#include <string>
#include <vector>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"

class TBTEXE : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTEXE();

  bool LastTrigger = false;
  std::string FileName;
  std::string Parameters;
  std::string Action;  // verb; empty: the default one
  int WindowMode = 0;  // 0 normal, 1 minimised, 2 maximised

  void Calculate() override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TBTEXE>& Fields();
};

class TBTEXEPARAM : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTEXEPARAM();

  bool LastTrigger = false;

  void Calculate() override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
};
