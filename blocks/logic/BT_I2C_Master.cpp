#include "blocks/logic/BT_I2C_Master.h"

#include <algorithm>
#include <cmath>

#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/ValueStream.h"

namespace {
enum { kSDA, kSCL, kADR, kWR, kCLK, kNOW };
enum { kERR, kBSY, kRD, kSclOut, kSdaOut };
constexpr const char* kIn[] = {"SDA", "SCL", "ADR", "$WR", "CLK", "|NOW"};
constexpr const char* kOut[] = {"ERR", "BSY", "$RD", "/SCL", "/SDA"};
constexpr const char* kTitle =
    "I\xB2"
    "C Master";

constexpr const char* kStepTexts[i2cStepCount] = {
    "START",
    "  SEND READ ADDRESS",
    "  SEND WRITE ADDRESS",
    "  SEND DATA BYTE",
    "  RECEIVE DATA BYTE",
    "STOP",
    "  ACKNOWLEDE",
    "  WAIT ACKNOWLEDGE",
    "  NO ACKNOWLEDE",
    "----- LOOP START -----",
    "-----  LOOP END  -----",
};

}  // namespace

const char* I2CStepText(int32_t code) {
  return code >= 0 && code < i2cStepCount ? kStepTexts[code] : "?";
}

// ---- the program editor ----

std::vector<std::string> TI2CProgramEditor::Lines() const {
  std::vector<std::string> out;
  for (int32_t s : Steps) out.emplace_back(I2CStepText(s));
  return out;
}

void TI2CProgramEditor::Command(int tag) {
  const int n = (int)Steps.size();
  const bool selected = Selected >= 0 && Selected < n;
  if (tag >= i2cStart && tag <= i2cLoopEnd) {
    if (tag == i2cLoopStart || tag == i2cLoopEnd) {
      // A loop mark appears once: when present, it moves to the selected line.
      auto it = std::find(Steps.begin(), Steps.end(), tag);
      if (it != Steps.end()) {
        if (!selected) return;
        Steps.erase(it);
        Steps.insert(Steps.begin() + std::min(Selected, (int)Steps.size()), tag);
        Selected = std::min(Selected, (int)Steps.size() - 1);
        return;
      }
    }
    if (!selected) {
      Steps.push_back(tag);
    } else {
      // Inserted before the selected line, which stays selected: clicks add steps in order.
      Steps.insert(Steps.begin() + Selected, tag);
      ++Selected;
    }
    return;
  }
  if (!selected) return;
  switch (tag) {
    case 11:  // delete: the line now at that position is selected
      Steps.erase(Steps.begin() + Selected);
      if (Selected >= (int)Steps.size()) Selected = (int)Steps.size() - 1;
      break;
    case 12:  // up
      if (Selected > 0) {
        std::swap(Steps[(size_t)Selected], Steps[(size_t)Selected - 1]);
        --Selected;
      }
      break;
    case 13:  // down
      if (Selected + 1 < n) {
        std::swap(Steps[(size_t)Selected], Steps[(size_t)Selected + 1]);
        ++Selected;
      }
      break;
    default: break;
  }
}

// ---- the block ----

const TBlockClass TBT_I2C_Master::Row{
    .Name = "TBT_I2C_Master",
    .TypeName = {kTitle},
    .LibraryPage = "diverses.bib",
    .Prefix = {"I2CM"},
    .Inputs = 6,
    .Outputs = 5,
    .InputNames = PinList(kIn),
    .OutputNames = PinList(kOut),
    .HelpContext = 18757,
    .HasProperties = true,
    .Create = &Construct<TBT_I2C_Master>,
    .LibraryOrder = 2,
};

TBT_I2C_Master::TBT_I2C_Master() : TGrundBT(Row) {}

void TBT_I2C_Master::Push(std::initializer_list<uint8_t> ops) {
  Queue.insert(Queue.end(), ops.begin(), ops.end());
}

// Most significant bit first: the data line is set while SCL is low, then SCL is released and
// pulled low again.
void TBT_I2C_Master::SendByte(uint8_t b) {
  for (int bit = 7; bit >= 0; --bit)
    Push({((b >> bit) & 1) ? opSdaRelease : opSdaLow, opSclRelease, opSclLow});
}

void TBT_I2C_Master::ExpandProgram(int address) {
  // The dialog allows at most this many loops; a larger stored count would only fill memory.
  const int32_t loops = std::min(LoopCount, (int32_t)kMaxLoops);
  for (size_t i = 0; i < Program.size(); ++i) {
    switch (Program[i]) {
      case i2cStart:
        Push({opSdaRelease, opSclRelease, opSdaLow, opSclLow});
        SendIndex = 1;
        break;
      case i2cSendReadAddress: SendByte(uint8_t(address * 2 + 1)); break;
      case i2cSendWriteAddress: SendByte(uint8_t(address * 2)); break;
      case i2cSendData:
        if (!SendData.empty()) {
          if (SendIndex < 1 || SendIndex > (int32_t)SendData.size()) SendIndex = 1;
          SendByte((uint8_t)SendData[(size_t)SendIndex - 1]);
          if (SendIndex < (int32_t)SendData.size()) ++SendIndex;  // the last one repeats
        }
        break;
      case i2cReceiveData:
        Push({opSdaRelease});
        for (int bit = 7; bit >= 0; --bit) Push({opSclRelease, uint8_t(opSample0 + bit), opSclLow});
        break;
      case i2cStop: Push({opSdaLow, opSclRelease, opSdaRelease}); break;
      case i2cAck: Push({opSdaLow, opSclRelease, opSclLow}); break;
      case i2cWaitAck: Push({opSdaRelease, opSclRelease, opWaitAck, opSclLow}); break;
      case i2cNoAck: Push({opSdaRelease, opSclRelease, opSclLow}); break;
      case i2cLoopStart: LoopCounter = loops; break;
      case i2cLoopEnd: {
        if (LoopCounter > 0) --LoopCounter;
        if (LoopCounter <= 0) break;
        // Back to the step after the loop start, when there is one before this line.
        auto start = std::find(Program.begin(), Program.begin() + (long)i, (int32_t)i2cLoopStart);
        if (start != Program.begin() + (long)i) i = (size_t)(start - Program.begin());
        break;
      }
      default: break;  // a code this build does not know: nothing to do
    }
  }
}

void TBT_I2C_Master::SimStart() {
  PrevClock = 0;
  PrevNow = 0;
  Queue.clear();
  QueueHead = 0;
  Push({opSclRelease, opSdaRelease});
  SetDigitalOutput(kERR, false);
  SetDigitalOutput(kBSY, false);
  AckTimer = 0;
  AckWaiting = false;
  RunState().I2CBusy = false;
  OwnsBus = false;
  LoopCounter = 0;
}

void TBT_I2C_Master::PopFirst() {
  if (++QueueHead >= Queue.size()) {
    Queue.clear();  // keeps the capacity: later sequences of this size allocate nothing
    QueueHead = 0;
  }
}

void TBT_I2C_Master::RunFirst() {
  const uint8_t op = Queue[QueueHead];
  switch (op) {
    case opSclLow: SetDigitalOutput(kSclOut, true); break;
    case opSclRelease: SetDigitalOutput(kSclOut, false); break;
    case opSdaLow: SetDigitalOutput(kSdaOut, true); break;
    case opSdaRelease: SetDigitalOutput(kSdaOut, false); break;
    case opWaitAck: {
      if (!GetDigitalInput(kSDA)) {
        PopFirst();
        AckTimer = 0;
        AckWaiting = false;
        SetDigitalOutput(kERR, false);
      } else {
        uint64_t now = timing::Time().TickCount();
        if (!AckWaiting) {
          AckWaiting = true;
          AckTimer = now;
        } else if (now - AckTimer > 1000) {
          PopFirst();
          AckWaiting = false;
          AckTimer = 0;
          SetDigitalOutput(kERR, true);
        }
      }
      return;
    }
    default: {
      int bit = op - opSample0;
      if (bit >= 0 && bit <= 7) {
        if (GetDigitalInput(kSDA)) ReceiveByte = uint8_t(ReceiveByte | (1u << bit));
        else ReceiveByte = uint8_t(ReceiveByte & ~(1u << bit));
        if (bit == 0) Received.push_back((char)ReceiveByte);
      }
      break;
    }
  }
  PopFirst();
}

void TBT_I2C_Master::Calculate() {
  uint8_t now = GetDigitalInput(kNOW) ? 1 : 0;
  if (now != PrevNow) {
    PrevNow = now;
    if (!now && !RunState().I2CBusy) {
      RunState().I2CBusy = true;
      OwnsBus = true;
      Extended a = GetAnalogInput(kADR);
      if (!(a >= 0)) a = 0;
      if (a > 127) a = 127;
      int address = (int)std::nearbyint(a);  // halves to even
      Received.clear();
      GetInputText(kWR, SendData);
      SendIndex = 1;
      ExpandProgram(address);
    }
  }
  uint8_t c = GetDigitalInput(kCLK) ? 1 : 0;
  if (c == PrevClock && !InternalClock) return;
  PrevClock = c;
  if (QueueSize() == 0) {
    // Written only when it differs: setting the same text again changes nothing.
    if (Outputs[kRD].StrValue != Received) SetOutputText(kRD, Received);
    SetDigitalOutput(kBSY, false);
    if (RunState().I2CBusy) {  // another master's sequence: this one keeps its lines released
      SetDigitalOutput(kSclOut, false);
      SetDigitalOutput(kSdaOut, false);
    }
    return;
  }
  SetDigitalOutput(kBSY, true);
  RunFirst();
  // Only the block whose sequence set the flag clears it: the start-up releases of another
  // block must not free the bus in the middle of this one's sequence.
  if (QueueSize() == 0 && OwnsBus) {
    RunState().I2CBusy = false;
    OwnsBus = false;
  }
}

int TBT_I2C_Master::EditProperties() {
  if (!Desktop().HasDialog<TI2CProgramEditor>()) return mrCancel;
  TI2CProgramEditor editor;
  editor.Steps = Program;
  editor.InternalClock = InternalClock;
  editor.LoopCount = std::clamp(LoopCount, 1, (int32_t)kMaxLoops);
  editor.Shown();
  int result = Desktop().RunDialog(editor, mrCancel);
  if (result == mrOk) {
    Program = editor.Steps;
    InternalClock = editor.InternalClock;
    LoopCount = std::clamp(editor.LoopCount, 1, (int)kMaxLoops);
  }
  return result;
}

namespace {
// The program's steps follow as a counted list (an irregular part).
const TFieldTable<TBT_I2C_Master>& I2CFields() {
  using F = TFieldOf<TBT_I2C_Master>;
  static const TFieldTable<TBT_I2C_Master> table{
      F::Boolean("InternalClock", &TBT_I2C_Master::InternalClock),
      F::Integer("LoopCount", &TBT_I2C_Master::LoopCount),
  };
  return table;
}
}  // namespace

void TBT_I2C_Master::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  f.Fields(*this, I2CFields());
  int32_t n = (int32_t)Program.size();
  // Each step is at least two bytes: a count beyond the bytes left is a corrupt record.
  f.Integer("StepCount", n);
  if (f.Reading()) {
    if (n < 0 || (int64_t)n * 2 > f.Reader().BytesLeft()) throw EReadError(kStreamReadMsg);
    Program.assign((size_t)n, 0);
  }
  for (int32_t i = 0; i < n; ++i)
    f.Integer(f.Listing() ? "Step " + std::to_string(i) : std::string("Step"), Program[(size_t)i]);
}

void TBT_I2C_Master::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, kTitle, Selected ? clRed : clBlack);
}
