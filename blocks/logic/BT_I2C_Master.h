#pragma once
// The I2C master: bit-banging on active-low line outputs ("/SCL", "/SDA") with the lines read
// back on "SDA" and "SCL". A falling edge on "|NOW" expands the command program into a queue of
// line operations; each clock event ("CLK" level change, or every step with the internal clock)
// runs one of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GrundBT.h"
#include "services/Globals.h"

// Step codes of a program.
enum TI2CStep : int32_t {
  i2cStart,
  i2cSendReadAddress,
  i2cSendWriteAddress,
  i2cSendData,
  i2cReceiveData,
  i2cStop,
  i2cAck,
  i2cWaitAck,
  i2cNoAck,
  i2cLoopStart,
  i2cLoopEnd,
  i2cStepCount
};
// The list text of a step code ("START", "  SEND READ ADDRESS", ...); "?" for other codes.
const char* I2CStepText(int32_t code);

// Line operations of the queue.
enum TI2COp : uint8_t {
  opSclLow,
  opSclRelease,
  opSdaLow,
  opSdaRelease,
  opSample0,
  opSample7 = opSample0 + 7,  // sample "SDA" into bit 0..7 (bit 0 ends a byte)
  opWaitAck
};

// The program as the dialog edits it: a list of steps with one selected line and the button
// commands.
class TI2CProgramEditor {
public:
  std::vector<int32_t> Steps;
  int Selected = -1;  // -1: none
  bool InternalClock = true;
  int LoopCount = 1;  // 1..100000

  // The buttons by their tag: 0..10 add the step, 11 delete, 12 up, 13 down.
  void Command(int tag);
  // After showing: the first line selected.
  void Shown() { Selected = Steps.empty() ? -1 : 0; }
  std::vector<std::string> Lines() const;
};

// The dialog "I2C MASTER". The widget form lives in ui/; the desktop's dialog for
// TI2CProgramEditor shows it (services/Desktop.h). Without one the block shows no dialog.
class TI2C_Dlg {
public:
  virtual ~TI2C_Dlg() = default;
  // Shows the editor modally; mrOk or mrCancel. Changes the editor only as the user does.
  virtual int ShowModal(TI2CProgramEditor& editor) = 0;
};

class TBT_I2C_Master : public TGrundBT {
public:
  static const TBlockClass Row;
  static constexpr int kMaxLoops = 100000;
  TBT_I2C_Master();

  uint8_t PrevClock = 0, PrevNow = 0;
  uint8_t ReceiveByte = 0;
  std::vector<int32_t> Program;
  std::vector<uint8_t> Queue;  // operations; the first one not yet run is at QueueHead
  size_t QueueHead = 0;
  std::string Received, SendData;
  int32_t SendIndex = 1;  // 1-based into SendData
  bool InternalClock = true;
  uint64_t AckTimer = 0;  // tick count when the acknowledge wait began
  bool AckWaiting = false;
  int32_t LoopCounter = 0;
  int32_t LoopCount = 1;
  bool OwnsBus = false;  // this block's sequence set I2CBusy

  size_t QueueSize() const { return Queue.size() - QueueHead; }

  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void Calculate() override;

  // The queue the program gives for an address (public for tests).
  void ExpandProgram(int address);

private:
  void Push(std::initializer_list<uint8_t> ops);
  void SendByte(uint8_t b);
  void RunFirst();
  void PopFirst();
};
