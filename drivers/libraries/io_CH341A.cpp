/*
 * Wraps single calls of the CH341 library so that one the library does not export fails quietly,
 * and builds on them a block that runs one chosen function per falling clock edge. The constructor
 * loads the library and makes the pins, SimStart opens the device, MachEsJetzt watches the clock
 * and Execute does the call. Execute turns input pins into arguments, passes data through Buffer
 * and writes results and Error back to the output pins. The number in Function ties the name list,
 * the dialog's range and the switch in Execute together, so these three must change together.
 */
#include "drivers/libraries/io_CH341A.h"

#include <algorithm>
#include <cstdio>

#include "drivers/libraries/VendorLibraries.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace ch341 {
namespace {
namespace ch = dll::ch341;
}  // namespace

TVendorLibrary& Library() { return VendorLibrary(TVendorLib::CH341); }
bool Load() { return Library().Load(); }

// Gives null when the library lacks the call. Otherwise the library's own return value is passed
// on unchecked, so a non-null result alone does not prove that the device opened.
void* OpenDevice(TVendorLibrary& lib, uint32_t index) {
  return lib.Call(ch::CH341OpenDevice, index).value_or(nullptr);
}
void CloseDevice(TVendorLibrary& lib, uint32_t index) { lib.Call(ch::CH341CloseDevice, index); }
bool SetOutput(TVendorLibrary& lib, uint32_t index, uint32_t enable, uint32_t direction,
               uint32_t data) {
  // The library answers with an integer where nonzero means success. A missing export becomes 0,
  // so callers see it as an ordinary failure.
  return lib.Call(ch::CH341SetOutput, index, enable, direction, data).value_or(0) != 0;
}
bool Set_D5_D0(uint32_t index, uint32_t direction, uint32_t data) {
  return Library().Call(ch::CH341Set_D5_D0, index, direction, data).value_or(0) != 0;
}
bool SetStream(uint32_t index, uint32_t mode) {
  return Library().Call(ch::CH341SetStream, index, mode).value_or(0) != 0;
}
bool StreamI2C(uint32_t index, uint32_t writeLength, const void* write, uint32_t readLength,
               void* read) {
  return Library()
             .Call(ch::CH341StreamI2C, index, writeLength, write, readLength, read)
             .value_or(0) != 0;
}
bool BitStreamSPI(uint32_t index, uint32_t length, void* buffer) {
  return Library().Call(ch::CH341BitStreamSPI, index, length, buffer).value_or(0) != 0;
}
}  // namespace ch341

// The position in this list is the value stored in Function and used as the case number in
// Execute. "Set_D5_D0" stands at 12 and runs case 12, so inserting a name in the middle would
// change what saved blocks do.
const std::vector<std::string>& CH341FunctionNames() {
  static const std::vector<std::string> names{
      "MemWriteAddr0", "MemWriteAddr1", "MemReadAddr0", "MemReadAddr1", "EPPWriteData",
      "EPPWriteAddr",  "EPPReadData",   "EPPReadAddr",  "EPPSetAddr",   "GetStatus",
      "GetInput",      "SetOutput",     "Set_D5_D0",    "StreamI2C",    "ReadI2C",
      "WriteI2C",      "ReadEEPROM",    "WriteEEPROM",  "SetStream",    "BitStreamSPI",
      "StreamSPI4",    "StreamSPI3"};
  return names;
}

TCH341APort::TCH341APort() {
  Name = Translate("Parameter");
  // The rows must keep the order of the enum in TCH341APort, because Execute finds its pins by
  // those indexes.
  const char* names[][2] = {{"wa", "wa"},  {"wb", "wb"},      {"wc", "wc"},  {"wd", "wd"},
                            {"$w1", "$w"}, {"Clock", "|CLK"}, {"ra", "ra"},  {"rb", "rb"},
                            {"rc", "rc"},  {"rd", "rd"},      {"$r1", "$r"}, {"Error", "ERR"}};
  for (size_t i = 0; i < std::size(names); ++i) {
    TPin& p = AddPin(names[i][0], names[i][1], 0, 5.0L, false);
    // Clock is index 5, so pins 0 to 5 get 1 and the result pins 6 to 11 get 0.
    p.IsOutput = i <= Clock ? 1 : 0;  // arguments and clock come from the block
  }
}

const TDeviceClass TCH341A::Row{
    .Name = "TCH341A",
    .TypeName = {"CH341A"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "CH341A-",
    .Create = &ConstructDevice<TCH341A>,
    .DriverFiles = {"CH341DLL.dll"},
    .Library = TVendorLib::CH341,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "CH341A",
};

// The result of the load is ignored here. A missing library is reported at the start of a run, by
// LoadLibraryOrWarn.
TCH341A::TCH341A() : TIOInterface(Row) {
  ch341::Load();
  Port = &AddPort<TCH341APort>();
}

const TFieldTable<TCH341A>& TCH341A::Fields() {
  using F = TFieldOf<TCH341A>;
  static const TFieldTable<TCH341A> table{
      F::DialogOnly(
          "Device", [](const TCH341A& d) { return (int)d.BaseAddress; },
          [](TCH341A& d, int v) { d.SetAddress(Word(v)); })
          .SpinRow("Ger\xE4t", 0, 255, 60),
      F::DialogOnly("Function", &TCH341A::Function)
          .ComboRow(
              "Funktion", [] { return CH341FunctionNames(); }, 250)
          .Check(0, 21),
  };
  return table;
}

void TCH341A::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  // Goes through a fixed-width copy that is written back only while reading, so saving leaves
  // Function untouched. A number without a case in Execute makes no call and raises Error.
  int32_t function = Function;
  f.Integer("Function", function);
  if (f.Reading()) Function = function;
}

void TCH341A::SimStart() {
  if (!LoadLibraryOrWarn()) return;  // the device does not run this time
  // The returned handle is not kept, because the later calls address the device by its index,
  // which is BaseAddress.
  ch341::OpenDevice(ch341::Library(), BaseAddress);
  TIOInterface::SimStart();
}

void TCH341A::SimStop() {
  // Without the library SimStart returned before opening anything, so there is nothing to stop or
  // close.
  if (!ch341::Library().LibraryLoaded()) return;
  TIOInterface::SimStop();
  ch341::CloseDevice(ch341::Library(), BaseAddress);
}

// Acts only on a change of the clock level. Going from 0 to 1 just stores the 1; going back to 0
// stores the 0 and runs the function once. Further steps at the same level return early.
void TCH341A::MachEsJetzt() {
  if (!ch341::Library().LibraryLoaded() || !Running) return;
  TPin& clock = *Port->Pins[TCH341APort::Clock];
  uint8_t c = clock.GetBool() ? 1 : 0;
  if (c == clock.LastState) return;
  clock.LastState = c;
  if (c) return;  // a rising edge: the function runs on the falling one
  Execute();
}

// Prepares the inputs and helpers shared by the cases, makes the one call chosen by Function, then
// sets Error. Result pins that a case does not write keep their earlier values.
void TCH341A::Execute() {
  using namespace ch341;
  TVendorLibrary& lib = Library();
  auto& pins = Port->Pins;
  auto arg = [&](int i) { return pins[(size_t)i]->GetRounded(); };
  // Lengths are held to the transfer buffer, so no call reads or writes beyond it.
  auto length = [&](int i) {
    // A pin value of -5 gives 0 and 5000 gives 1001, the size of Buffer.
    return uint32_t(std::clamp<int64_t>(arg(i), 0, int64_t(kBufferSize)));
  };
  // Keeps the low eight bits only, so 300 becomes 44.
  auto byteArg = [&](int i) { return uint8_t(arg(i) & 0xFF); };
  const uint32_t index = BaseAddress;
  // Clears the last run's data, so bytes that a short or failed read does not fill come out as
  // zero.
  Buffer.fill(0);
  // The text to write, zero-terminated and zero-filled to the buffer's size.
  std::array<char, kBufferSize + 1> text{};
  const std::string& w = pins[TCH341APort::w1]->Text;
  std::copy_n(w.begin(), std::min(w.size(), kBufferSize), text.begin());
  // The count may have been changed by the library, so it is capped again before copying. Zero
  // bytes are copied like any others, so the text can contain them.
  auto setText = [&](size_t n) {
    pins[TCH341APort::r1]->Text.assign(reinterpret_cast<const char*>(Buffer.data()),
                                       std::min(n, kBufferSize));
  };
  // Splits the status into bytes, lowest first. 0x00A1B2C3 puts 195 on ra, 178 on rb, 161 on rc
  // and 0 on rd, and the text becomes "00A1B2C3". The array holds eight digits and the terminator.
  auto setStatus = [&](uint32_t status) {
    for (int k = 0; k < 4; ++k)
      pins[size_t(TCH341APort::ra + k)]->SetValue((status >> (8 * k)) & 0xFF);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", status);
    pins[TCH341APort::r1]->Text = hex;
  };
  // A call's BOOL result; false when the library lacks it.
  auto succeeded = [](std::optional<int32_t> result) { return result.value_or(0) != 0; };
  // Sends no more than the text holds: with wa at 10 and the text "abc", n is 3.
  auto write = [&](const decltype(ch341::ch::CH341MemWriteAddr0)& entry) {
    uint32_t n = std::min<uint32_t>(length(TCH341APort::wa), uint32_t(w.size()));
    return succeeded(lib.Call(entry, index, text.data(), &n));
  };
  // The length goes in by address, so the text afterwards has the count the library left in n. It
  // is set even when the call fails.
  auto read = [&](const decltype(ch341::ch::CH341MemReadAddr0)& entry) {
    uint32_t n = length(TCH341APort::wa);
    bool ok = succeeded(lib.Call(entry, index, Buffer.data(), &n));
    setText(n);
    return ok;
  };
  // A missing export leaves s at 0, so the outputs show zeros instead of the previous status.
  auto status = [&](const decltype(ch341::ch::CH341GetStatus)& entry) {
    uint32_t s = 0;
    bool ok = succeeded(lib.Call(entry, index, &s));
    setStatus(s);
    return ok;
  };
  bool ok = false;
  switch (Function) {
    case 0: ok = write(ch341::ch::CH341MemWriteAddr0); break;
    case 1: ok = write(ch341::ch::CH341MemWriteAddr1); break;
    case 2: ok = read(ch341::ch::CH341MemReadAddr0); break;
    case 3: ok = read(ch341::ch::CH341MemReadAddr1); break;
    case 4: ok = write(ch341::ch::CH341EppWriteData); break;
    case 5: ok = write(ch341::ch::CH341EppWriteAddr); break;
    case 6: ok = read(ch341::ch::CH341EppReadData); break;
    case 7: ok = read(ch341::ch::CH341EppReadAddr); break;
    case 8:
      ok = succeeded(lib.Call(ch341::ch::CH341EppSetAddr, index, byteArg(TCH341APort::wa)));
      break;
    case 9: ok = status(ch341::ch::CH341GetStatus); break;
    case 10: ok = status(ch341::ch::CH341GetInput); break;
    case 11:
      ok = SetOutput(lib, index, uint32_t(arg(TCH341APort::wa)), uint32_t(arg(TCH341APort::wb)),
                     uint32_t(arg(TCH341APort::wc)));
      break;
    case 12:
      ok = Set_D5_D0(index, uint32_t(arg(TCH341APort::wa)), uint32_t(arg(TCH341APort::wb)));
      break;
    case 13: {
      // The read length is passed by value and cannot shrink, so the text is rl bytes long even
      // when fewer arrived. The write length is not limited to the text; the excess is sent as
      // zeros from the padded array.
      uint32_t rl = length(TCH341APort::wb);
      ok = StreamI2C(index, length(TCH341APort::wa), text.data(), rl, Buffer.data());
      setText(rl);
      break;
    }
    case 14: {
      // The byte is given both as a one-character text and as a number on ra. Both are zero when
      // the export is missing.
      uint8_t b = 0;
      ok = succeeded(lib.Call(ch341::ch::CH341ReadI2C, index, byteArg(TCH341APort::wa),
                              byteArg(TCH341APort::wb), &b));
      pins[TCH341APort::r1]->Text = std::string(1, char(b));
      pins[TCH341APort::ra]->SetValue(b);
      break;
    }
    case 15:
      ok = succeeded(lib.Call(ch341::ch::CH341WriteI2C, index, byteArg(TCH341APort::wa),
                              byteArg(TCH341APort::wb), byteArg(TCH341APort::wc)));
      break;
    // Here wb is the address and is not cut to a byte, unlike the device argument in wa. The
    // length comes from wc.
    case 16: {
      uint32_t n = length(TCH341APort::wc);
      ok = succeeded(lib.Call(ch341::ch::CH341ReadEEPROM, index, byteArg(TCH341APort::wa),
                              uint32_t(arg(TCH341APort::wb)), n, Buffer.data()));
      setText(n);
      break;
    }
    case 17:
      ok =
          succeeded(lib.Call(ch341::ch::CH341WriteEEPROM, index, byteArg(TCH341APort::wa),
                             uint32_t(arg(TCH341APort::wb)), length(TCH341APort::wc), text.data()));
      break;
    case 18: ok = SetStream(index, uint32_t(arg(TCH341APort::wa))); break;
    case 19: {
      // One buffer serves both directions: it is filled from the text before the call and read
      // back after it. If the text is shorter than n, the rest stays zero.
      uint32_t n = length(TCH341APort::wa);
      std::copy_n(w.begin(), std::min<size_t>(w.size(), n), Buffer.begin());
      ok = BitStreamSPI(index, n, Buffer.data());
      setText(n);
      break;
    }
    case 20:
    case 21: {
      // The length comes from wb, since wa is handed to the call as an argument of its own.
      uint32_t n = length(TCH341APort::wb);
      ok = succeeded(
          lib.Call(Function == 20 ? ch341::ch::CH341StreamSPI4 : ch341::ch::CH341StreamSPI3, index,
                   uint32_t(arg(TCH341APort::wa)), n, Buffer.data()));
      setText(n);
      break;
    }
    default: break;
  }
  // Error goes to 5 when the call failed, is not exported or has no case, and returns to 0 on the
  // next success.
  pins[TCH341APort::Error]->SetValue(ok ? 0.0L : 5.0L);
}
