#pragma once
// The sound block and the window-message block.
//
// The sound block plays its WAV file through the sound service (platform/Audio.h) on every
// falling edge of its trigger. The window-message block was made to remote-control an outside
// tone generator on another system through window messages; that program and its messages do
// not exist here, so the block keeps its record, pins and dialog (projects load and save
// unchanged) and decides when a message is due, but sends nothing.
#include <functional>
#include <string>
#include <vector>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"

class TBTSound : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTSound();

  std::string PlayName;      // the file name taken at simulation start
  bool LastTrigger = false;  // input level of the previous step
  std::string FileName;      // at most 255 characters

  void Calculate() override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  void RecordFields(TRecordFields& f) override;
  std::vector<std::string> DataFiles() const override;
  static const TFieldTable<TBTSound>& Fields();
};

class TBtSendMessage : public TGrundBT {
public:
  static const TBlockClass Row;
  TBtSendMessage();

  Extended LastValue = -30000.0L;
  int Command = 33;  // the wParam, 0..53 in the dialog, 16 bits in the record

  void Calculate() override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBtSendMessage>& Fields();
};

// "code - name" of the 54 commands, in the current language.
std::vector<std::string> TonvelaCommandNames();
// The loudspeaker both blocks (and the audio input) draw on their bodies.
void PaintLoudspeaker(TCanvas& canvas, const TIOBauteil& block);
