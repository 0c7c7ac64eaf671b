#include "drivers/libraries/io_CH341A.h"

#include <algorithm>
#include <cstdio>

#include "services/RecordFields.h"
#include "services/Translate.h"

namespace ch341 {
namespace {
using TOpen = void* (*)(uint32_t index);
using TClose = void (*)(uint32_t index);
using TTransfer = int32_t (*)(uint32_t index, void* buffer, uint32_t* length);
using TSetAddr = int32_t (*)(uint32_t index, uint8_t address);
using TStatus = int32_t (*)(uint32_t index, uint32_t* status);
using TSetOutput = int32_t (*)(uint32_t index, uint32_t enable, uint32_t direction, uint32_t data);
using TTwo = int32_t (*)(uint32_t index, uint32_t a, uint32_t b);
using TOne = int32_t (*)(uint32_t index, uint32_t a);
using TStreamI2C = int32_t (*)(uint32_t index, uint32_t writeLength, const void* write,
                               uint32_t readLength, void* read);
using TReadI2C = int32_t (*)(uint32_t index, uint8_t device, uint8_t address, uint8_t* byte);
using TWriteI2C = int32_t (*)(uint32_t index, uint8_t device, uint8_t address, uint8_t byte);
using TEeprom = int32_t (*)(uint32_t index, uint32_t type, uint32_t address, uint32_t length,
                            void* buffer);
using TBitStream = int32_t (*)(uint32_t index, uint32_t length, void* buffer);
using TStreamSPI = int32_t (*)(uint32_t index, uint32_t chipSelect, uint32_t length, void* buffer);

template <class F>
F Fn(TVendorLibrary& lib, const char* name) {
  int i = lib.IndexOf(name);
  return i < 0 ? nullptr : lib.Get<F>(size_t(i));
}
}  // namespace

TVendorLibrary& Library() { return VendorLibrary(TVendorLib::CH341); }
bool Load() { return Library().Load(); }

void* OpenDevice(TVendorLibrary& lib, uint32_t index) {
  auto f = Fn<TOpen>(lib, "CH341OpenDevice");
  return f ? f(index) : nullptr;
}
void CloseDevice(TVendorLibrary& lib, uint32_t index) {
  if (auto f = Fn<TClose>(lib, "CH341CloseDevice")) f(index);
}
bool SetOutput(TVendorLibrary& lib, uint32_t index, uint32_t enable, uint32_t direction,
               uint32_t data) {
  auto f = Fn<TSetOutput>(lib, "CH341SetOutput");
  return f && f(index, enable, direction, data) != 0;
}
bool Set_D5_D0(uint32_t index, uint32_t direction, uint32_t data) {
  auto f = Fn<TTwo>(Library(), "CH341Set_D5_D0");
  return f && f(index, direction, data) != 0;
}
bool SetStream(uint32_t index, uint32_t mode) {
  auto f = Fn<TOne>(Library(), "CH341SetStream");
  return f && f(index, mode) != 0;
}
bool StreamI2C(uint32_t index, uint32_t writeLength, const void* write, uint32_t readLength,
               void* read) {
  auto f = Fn<TStreamI2C>(Library(), "CH341StreamI2C");
  return f && f(index, writeLength, write, readLength, read) != 0;
}
bool BitStreamSPI(uint32_t index, uint32_t length, void* buffer) {
  auto f = Fn<TBitStream>(Library(), "CH341BitStreamSPI");
  return f && f(index, length, buffer) != 0;
}
}  // namespace ch341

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
  const char* names[][2] = {{"wa", "wa"},       {"wb", "wb"}, {"wc", "wc"}, {"wd", "wd"},
                            {"$w1", "$w"},      {"Clock", "|CLK"}, {"ra", "ra"}, {"rb", "rb"},
                            {"rc", "rc"},       {"rd", "rd"}, {"$r1", "$r"}, {"Error", "ERR"}};
  for (size_t i = 0; i < std::size(names); ++i) {
    TPin& p = AddPin(names[i][0], names[i][1], 0, 5.0L, false);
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
};

TCH341A::TCH341A() : TIOInterface(Row) {
  ch341::Load();
  Port = &AddPort<TCH341APort>();
  OutputCount = 6;
  RebuildPinList();
  PropagateBaseAddress();
}

const TFieldTable<TCH341A>& TCH341A::Fields() {
  using F = TFieldOf<TCH341A>;
  static const TFieldTable<TCH341A> table{
      F::None(
          "Device", [](const TCH341A& d) { return (int)d.BaseAddress; },
          [](TCH341A& d, int v) { d.SetAddress(Word(v)); })
          .SpinRow("Ger\xE4t", 0, 255, 60),
      F::None("Function", &TCH341A::Function)
          .ComboRow("Funktion", [] { return CH341FunctionNames(); }, 250)
          .Check(0, 21),
  };
  return table;
}

bool TCH341A::RequireDeviceLibrary() { return ::RequireDeviceLibrary(ch341::Library(), "CH341A"); }

void TCH341A::getKonfigData() {
  TIOInterface::getKonfigData();
  RequireDeviceLibrary();
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Device");
  AddKonfigRow(Fields(), "Function");
}

void TCH341A::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  int32_t function = Function;
  f.Integer("Function", function);
  if (f.Reading()) Function = function;
}

void TCH341A::SimStart() {
  if (!RequireDeviceLibrary()) return;  // the device does not run this time
  ch341::OpenDevice(ch341::Library(), BaseAddress);
  TIOInterface::SimStart();
}

void TCH341A::SimStop() {
  if (!ch341::Library().LibraryLoaded()) return;
  TIOInterface::SimStop();
  ch341::CloseDevice(ch341::Library(), BaseAddress);
}

void TCH341A::MachEsJetzt() {
  if (!ch341::Library().LibraryLoaded() || !Running) return;
  TPin& clock = *Port->Pins[TCH341APort::Clock];
  uint8_t c = clock.GetBool() ? 1 : 0;
  if (c == clock.LastState) return;
  clock.LastState = c;
  if (c) return;  // a rising edge: the function runs on the falling one
  Execute();
}

void TCH341A::Execute() {
  using namespace ch341;
  TVendorLibrary& lib = Library();
  auto& pins = Port->Pins;
  auto arg = [&](int i) { return pins[(size_t)i]->GetRounded(); };
  // Lengths are held to the transfer buffer, so no call reads or writes beyond it.
  auto length = [&](int i) { return uint32_t(std::clamp<int64_t>(arg(i), 0, int64_t(kBufferSize))); };
  auto byteArg = [&](int i) { return uint8_t(arg(i) & 0xFF); };
  const uint32_t index = BaseAddress;
  Buffer.fill(0);
  // The text to write, zero-terminated and zero-filled to the buffer's size.
  std::array<char, kBufferSize + 1> text{};
  const std::string& w = pins[TCH341APort::w1]->Text;
  std::copy_n(w.begin(), std::min(w.size(), kBufferSize), text.begin());
  auto setText = [&](size_t n) {
    pins[TCH341APort::r1]->Text.assign(reinterpret_cast<const char*>(Buffer.data()),
                                        std::min(n, kBufferSize));
  };
  auto setStatus = [&](uint32_t status) {
    for (int k = 0; k < 4; ++k) pins[size_t(TCH341APort::ra + k)]->SetValue((status >> (8 * k)) & 0xFF);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", status);
    pins[TCH341APort::r1]->Text = hex;
  };
  auto write = [&](const char* name) {
    auto f = lib.Get<int32_t (*)(uint32_t, char*, uint32_t*)>(size_t(std::max(0, lib.IndexOf(name))));
    uint32_t n = std::min<uint32_t>(length(TCH341APort::wa), uint32_t(w.size()));
    return lib.IndexOf(name) >= 0 && f && f(index, text.data(), &n) != 0;
  };
  auto read = [&](const char* name) {
    auto f = lib.Get<int32_t (*)(uint32_t, void*, uint32_t*)>(size_t(std::max(0, lib.IndexOf(name))));
    uint32_t n = length(TCH341APort::wa);
    bool ok = lib.IndexOf(name) >= 0 && f && f(index, Buffer.data(), &n) != 0;
    setText(n);
    return ok;
  };
  auto status = [&](const char* name) {
    auto f = lib.Get<int32_t (*)(uint32_t, uint32_t*)>(size_t(std::max(0, lib.IndexOf(name))));
    uint32_t s = 0;
    bool ok = lib.IndexOf(name) >= 0 && f && f(index, &s) != 0;
    setStatus(s);
    return ok;
  };
  auto get = [&](const char* name) -> void* {
    int i = lib.IndexOf(name);
    return i < 0 ? nullptr : lib.Entry(size_t(i));
  };
  bool ok = false;
  switch (Function) {
    case 0: ok = write("CH341MemWriteAddr0"); break;
    case 1: ok = write("CH341MemWriteAddr1"); break;
    case 2: ok = read("CH341MemReadAddr0"); break;
    case 3: ok = read("CH341MemReadAddr1"); break;
    case 4: ok = write("CH341EppWriteData"); break;
    case 5: ok = write("CH341EppWriteAddr"); break;
    case 6: ok = read("CH341EppReadData"); break;
    case 7: ok = read("CH341EppReadAddr"); break;
    case 8:
      if (auto f = reinterpret_cast<int32_t (*)(uint32_t, uint8_t)>(get("CH341EppSetAddr")))
        ok = f(index, byteArg(TCH341APort::wa)) != 0;
      break;
    case 9: ok = status("CH341GetStatus"); break;
    case 10: ok = status("CH341GetInput"); break;
    case 11:
      ok = SetOutput(lib, index, uint32_t(arg(TCH341APort::wa)), uint32_t(arg(TCH341APort::wb)),
                     uint32_t(arg(TCH341APort::wc)));
      break;
    case 12: ok = Set_D5_D0(index, uint32_t(arg(TCH341APort::wa)), uint32_t(arg(TCH341APort::wb))); break;
    case 13: {
      uint32_t rl = length(TCH341APort::wb);
      ok = StreamI2C(index, length(TCH341APort::wa), text.data(), rl, Buffer.data());
      setText(rl);
      break;
    }
    case 14: {
      uint8_t b = 0;
      if (auto f = reinterpret_cast<int32_t (*)(uint32_t, uint8_t, uint8_t, uint8_t*)>(get("CH341ReadI2C")))
        ok = f(index, byteArg(TCH341APort::wa), byteArg(TCH341APort::wb), &b) != 0;
      pins[TCH341APort::r1]->Text = std::string(1, char(b));
      pins[TCH341APort::ra]->SetValue(b);
      break;
    }
    case 15:
      if (auto f = reinterpret_cast<int32_t (*)(uint32_t, uint8_t, uint8_t, uint8_t)>(get("CH341WriteI2C")))
        ok = f(index, byteArg(TCH341APort::wa), byteArg(TCH341APort::wb), byteArg(TCH341APort::wc)) != 0;
      break;
    case 16: {
      uint32_t n = length(TCH341APort::wc);
      if (auto f = reinterpret_cast<int32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, void*)>(get("CH341ReadEEPROM")))
        ok = f(index, byteArg(TCH341APort::wa), uint32_t(arg(TCH341APort::wb)), n, Buffer.data()) != 0;
      setText(n);
      break;
    }
    case 17:
      if (auto f = reinterpret_cast<int32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, const void*)>(get("CH341WriteEEPROM")))
        ok = f(index, byteArg(TCH341APort::wa), uint32_t(arg(TCH341APort::wb)), length(TCH341APort::wc),
               text.data()) != 0;
      break;
    case 18: ok = SetStream(index, uint32_t(arg(TCH341APort::wa))); break;
    case 19: {
      uint32_t n = length(TCH341APort::wa);
      std::copy_n(w.begin(), std::min<size_t>(w.size(), n), Buffer.begin());
      ok = BitStreamSPI(index, n, Buffer.data());
      setText(n);
      break;
    }
    case 20:
    case 21: {
      uint32_t n = length(TCH341APort::wb);
      if (auto f = reinterpret_cast<int32_t (*)(uint32_t, uint32_t, uint32_t, void*)>(
              get(Function == 20 ? "CH341StreamSPI4" : "CH341StreamSPI3")))
        ok = f(index, uint32_t(arg(TCH341APort::wa)), n, Buffer.data()) != 0;
      setText(n);
      break;
    }
    default: break;
  }
  pins[TCH341APort::Error]->SetValue(ok ? 0.0L : 5.0L);
}
