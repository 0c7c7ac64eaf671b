/*
 * Collects USB input reports into meter frames and turns them into channel values and a display
 * text. A cable meter's poll runs the validity countdown in SendRequest, then ReadReport drains
 * the queue, TakeReport appends the meter bytes one by one to Frame, and ByteAppended decides
 * after each whether ParseFrame runs. Two cable parsers hand the frame to a serial decoder and
 * copy its result; the third cuts its text fields itself. The native meter joins two nine-byte
 * reports and decodes three displays from nibbles.
 */
#include "drivers/meters/Mm_HIDmulti.h"

#include <algorithm>

#include "drivers/meters/Mm_digit.h"
#include "drivers/meters/Mm_segment.h"
#include "platform/Hid.h"

namespace {
constexpr size_t kCableReport = 9;
// A frame that never ends (a garbled stream) is not kept beyond this.
constexpr size_t kMaxFrame = 64;
constexpr uint8_t kNoData = 0xF0;

void Bound(std::string& frame) {
  if (frame.size() > kMaxFrame) frame.erase(0, frame.size() - kMaxFrame);
}
}  // namespace

// ---- base ----

void THIDMultimeter::ParseFrame() {
  if (!Values.empty()) Values[0] = 0;
}

int THIDMultimeter::ReadOne(uint8_t* buf, size_t size) {
  if (Handle < 0) return -1;
  // No wait: the device queues its reports, so a poll never stands still for a silent meter.
  return hid::Current().Read(Handle, buf, size, 0);
}

bool THIDMultimeter::WriteOutput(const uint8_t* data, size_t size) {
  return Handle >= 0 && hid::Current().Write(Handle, data, size) >= 0;
}

bool THIDMultimeter::SendFeature(const uint8_t* data, size_t size) {
  return Handle >= 0 && hid::Current().SetFeature(Handle, data, size) >= 0;
}

// ---- the cable ----

void THIDCableMeter::SendRequest() {
  // The flag is taken before the count goes down: a frame sets the count to 20, the next 20 polls
  // report valid data, and the 21st clears the flag and zeroes the values. As a poll requests
  // before it reads, a first frame becomes valid one poll after it came.
  DataValid = ValidCountdown > 0;
  if (ValidCountdown > 0) --ValidCountdown;
  else ZeroValues();
}

void THIDCableMeter::TakeReport(const uint8_t* report, size_t length) {
  // Fewer than two bytes hold no count, and length - 2 below would wrap. A count byte of 0xF3
  // yields three bytes; a count of 7 in a five-byte report yields the three that are there.
  if (length < 2 || report[1] == kNoData) return;
  // The count never reaches past the bytes the report holds (a short report carries fewer).
  size_t n = std::min<size_t>(report[1] & 0x0F, length - 2);
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = report[2 + i];
    Frame += char(b);
    // The end rule sees the frame before it is cut, and may empty it.
    ByteAppended(b);
    Bound(Frame);
  }
}

void THIDCableMeter::ReadReport() {
  if (Handle < 0) return;
  // What is queued, up to the hundred reports the cable's buffer holds.
  for (int k = 0; k < 100; ++k) {
    uint8_t report[64] = {};
    int got = ReadOne(report, sizeof report);
    if (got <= 0) return;
    TakeReport(report, std::min<size_t>(size_t(got), kCableReport));
  }
}

void THIDCableMeter::InitDevice() {
  uint32_t baud = CableBaud();
  // The rate goes out low byte first: 9600 is 0x2580 and is sent as 0x80, 0x25, 0x00, 0x00.
  const uint8_t feature[9] = {
      0x00, uint8_t(baud), uint8_t(baud >> 8), uint8_t(baud >> 16), uint8_t(baud >> 24), 0x03, 0x00,
      0x00, 0x00};
  SendFeature(feature, sizeof feature);
}

// ---- VC 820 / 840 ----

TVC8x0USB::TVC8x0USB(int type) : THIDCableMeter(type) { SetKanalAnz(1); }

void TVC8x0USB::ByteAppended(uint8_t b) {
  // An end byte counts only once fourteen bytes are there; an earlier one stays in Frame as data.
  // ParseFrame relies on this, since its size() - 14 would wrap on a shorter frame.
  if ((b != 0xE1 && b != 0xE8) || Frame.size() <= 13) return;
  ParseFrame();
  // Renewed even when the decoder refuses the frame: the meter is still sending, and the last
  // reading stays.
  ValidCountdown = 20;
  Frame.clear();
}

void TVC8x0USB::ParseFrame() {
  // The frame is the fourteen bytes that end with the end byte; the serial decoder reads them.
  TVC8x0 serial(14);
  serial.SetKanalAnz(1);
  serial.Frame = Frame.substr(Frame.size() - 14);
  if (!serial.ParseFrame()) return;
  Values[0] = serial.Values[0];
  DisplayText = serial.DisplayText;
}

// ---- VC 920 / 940 / 960 ----

TVC9x0USB::TVC9x0USB(int type) : THIDCableMeter(type) { SetKanalAnz(1); }

void TVC9x0USB::ByteAppended(uint8_t b) {
  if (b != 0x0D) return;
  // The lead byte 0x8A is taken off because the serial decoder expects digits from index 0 and
  // refuses a high nibble other than 3. Eleven bytes are the lead byte, the nine that decoder
  // reads, and the CR.
  if (Frame.size() > 10 && uint8_t(Frame[0]) == 0x8A) {
    Frame.erase(0, 1);
    ParseFrame();
    ValidCountdown = 20;
  }
  Frame.clear();
}

void TVC9x0USB::ParseFrame() {
  TVC9x0 serial(21);
  serial.SetKanalAnz(1);
  serial.Frame = Frame;
  if (!serial.ParseFrame()) return;
  Values[0] = serial.Values[0];
  DisplayText = serial.DisplayText;
}

// ---- VC1008 ----

TVC1008::TVC1008(int type) : THIDCableMeter(type) { SetKanalAnz(1); }

void TVC1008::SendRequest() {
  if (Handle >= 0) {
    static const uint8_t request[9] = {0x00, 0x02, 0x5A, 0, 0, 0, 0, 0, 0};
    WriteOutput(request, sizeof request);
  }
  // The base keeps the validity countdown; without this call DataValid would not follow the
  // frames.
  THIDCableMeter::SendRequest();
}

void TVC1008::ByteAppended(uint8_t b) {
  if (b != 0x5A) return;
  ParseFrame();
  ValidCountdown = 20;
  Frame.clear();
}

void TVC1008::ParseFrame() {
  if (Frame.size() < 29) return;  // no number and unit field: garbled
  std::string number = Frame.substr(20, 6);
  if (number.find('L') != std::string::npos) {
    if (OverloadCount < 3) {
      ++OverloadCount;  // a short overload blink is ignored
      return;
    }
    number = " O.L";
  }
  OverloadCount = 0;
  // The point's place, counted from 1, stands for the range: in " 12.34" it is 4, without a point
  // 0. The frame that shows a new place is dropped, and so are the next five with the same place.
  size_t dot = number.find('.');
  int p = dot == std::string::npos ? 0 : int(dot) + 1;
  if (p != LastPointPos) {
    // A range change: the next readings settle first.
    LastPointPos = p;
    SettleCount = 5;
    return;
  }
  if (SettleCount > 0) {
    --SettleCount;
    return;
  }
  std::string unit = Frame.substr(26, 3);
  for (size_t i; (i = unit.find('?')) != std::string::npos;) unit.replace(i, 1, "Ohm");
  std::replace(unit.begin(), unit.end(), 'u', '\xB5');
  Values[0] = DecimalValue(number) * UnitPrefixFactor(unit);
  DisplayText = number + " " + unit;
}

// ---- M-3890D ----

TMetexHID::TMetexHID(int type) : THIDMultimeter(type) {
  SetKanalAnz(4);
  NameChannel(4, "Overrange", "OL");
}

void TMetexHID::SendRequest() {
  if (Handle < 0) return;
  static const uint8_t request[3] = {0x00, 0x41, 0x41};
  // There is no countdown here: a failed write makes the data invalid at once, and the next
  // decoded frame makes it valid again.
  if (!WriteOutput(request, sizeof request)) {
    DataValid = false;
    ZeroValues();
  }
}

void TMetexHID::ReadReport() {
  if (Handle < 0) return;
  uint8_t report[64] = {};
  int got = ReadOne(report, sizeof report);
  if (got <= 0) return;
  // A short report counts as its nine bytes with zeros after what came.
  Frame.append(reinterpret_cast<const char*>(report), kCableReport);
  // A frame is two reports, 18 bytes; a third makes 27 and empties the buffer. An end byte in a
  // lone first report empties it as well, after ParseFrame refused its nine bytes, so collecting
  // falls back into step.
  if (Frame.size() > 20) Frame.clear();
  if (report[8] == 0xFA) {
    ParseFrame();
    Frame.clear();
  }
}

namespace {
// The unit of a display by byte 6 of the frame; empty for a value not in the table.
const char* MetexUnit(int table, uint8_t code) {
  struct Row {
    uint8_t Code;
    const char* Unit[3];
  };
  // One column per display: code 96 reads uA, uA and kHz.
  static const Row rows[] = {{0, {"mV", " ", "mV"}},
                             {1, {"V", " ", "V"}},
                             {32, {"Ohm", " ", "Ohm"}},
                             {33, {"kOhm", " ", "kOhm"}},
                             {34, {"MOhm", " ", "MOhm"}},
                             {48, {"uA", " ", "uA"}},
                             {49, {"mA", " ", "mA"}},
                             {64, {"mA", " ", "mA"}},
                             {80, {"A", " ", "A"}},
                             {96, {"uA", "uA", "kHz"}},
                             {97, {"mA", "mA", "kHz"}},
                             {112, {"mA", "mA", "kHz"}},
                             {128, {"A", "A", "kHz"}},
                             {144, {"kHz", "kHz", "V"}},
                             {145, {"MHz", "MHz", "V"}},
                             {160, {"nF", " ", "nF"}},
                             {161, {"uF", " ", "uF"}},
                             {176, {"Hz", " ", "V"}},
                             {225, {"mV", "mV", " "}},
                             {226, {"hFE", " ", "hFE"}},
                             {227,
                              {"\xB0"
                               "C",
                               "\xB0"
                               "C",
                               "\xB0"
                               "F"}},
                             {228, {" ", " ", "V"}},
                             {246, {"V", "db", "kHz"}}};
  for (const Row& r : rows)
    if (r.Code == code) return r.Unit[table - 1];
  return "";
}
}  // namespace

void TMetexHID::ParseFrame() {
  if (Frame.size() <= 17) return;
  auto at = [&](size_t i) { return uint8_t(Frame[i]); };
  struct Display {
    size_t Sign, Hi, Lo;
  } displays[3] = {{1, 3, 4}, {5, 7, 8}, {10, 12, 13}};
  for (int k = 0; k < 3; ++k) {
    const Display& d = displays[k];
    uint8_t flags = at(d.Sign);
    bool a = flags & 0x04, b = flags & 0x02;
    // Digit bytes 0x12 and 0x34 with flags 0x07 give -1.234; flag 0x04 alone gives 12.34, 0x02
    // alone 123.4.
    int pointAfter = a && b ? 1 : a ? 2 : b ? 3 : 0;
    uint8_t digits[4] = {uint8_t(at(d.Hi) >> 4), uint8_t(at(d.Hi) & 0x0F), uint8_t(at(d.Lo) >> 4),
                         uint8_t(at(d.Lo) & 0x0F)};
    std::string text = (flags & 0x01) ? "-" : "";
    for (int i = 0; i < 4; ++i) {
      // A nibble of 15 becomes '?', which on the first display marks the overrange below.
      text += char('0' + digits[i]);
      if (pointAfter == i + 1) text += '.';
    }
    std::string unit = MetexUnit(k + 1, at(6));
    if (k == 0) {
      DisplayText = text + " " + unit;
      Values[3] = text.find('?') != std::string::npos ? 5.0 : 0.0;
    }
    Values[(size_t)k] = DecimalValue(text) * UnitPrefixFactor(unit);
  }
  DataValid = true;
}

std::unique_ptr<THIDMultimeter> CreateHidMeterParser(int type) {
  switch (type) {
    case 0: return std::make_unique<TMetexHID>(type);
    case 1: return std::make_unique<TVC9x0USB>(type);
    case 2: return std::make_unique<TVC8x0USB>(type);
    case 3: return std::make_unique<TVC1008>(type);
    default: return nullptr;
  }
}
