#pragma once
// Byte framings of the serial modules, as descriptions: a start byte, an end byte, byte stuffing
// (an escape byte followed by a code in place of a value the frame reserves) and a check byte.
// A module on a known framing names its description and adds only its command letters and data;
// frames are built and taken apart here once, for the drivers and for the test peers.
//
//   std::vector<uint8_t> f = BuildFrame(kElvCsiFraming, {'A'}, {relayByte});
//   // 01 41 <relay byte stuffed> <check stuffed> 04
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

// An escape byte and the codes that stand for the reserved values after it.
struct TByteStuffing {
  int Escape = -1;  // -1: no stuffing
  struct TCode {
    uint8_t Value, Code;
  };
  TCode Codes[4]{};
  int CodeCount = 0;

  bool Active() const { return Escape >= 0; }
  // The code standing for `value`, none when the value travels as itself.
  std::optional<uint8_t> CodeOf(uint8_t value) const;
  // The value a code after the escape stands for, none for an unknown code.
  std::optional<uint8_t> ValueOf(uint8_t code) const;
};

enum class TFrameCheck : uint8_t {
  None,
  Xor,        // XOR of every byte before it (start, command, data), unstuffed
  SumToZero,  // the byte that makes the sum of every byte of the frame 0 modulo 256
};

struct TFraming {
  int Start = -1;  // -1: none
  int End = -1;
  TByteStuffing Stuffing;  // applies to data and check bytes, never to start, command or end
  TFrameCheck Check = TFrameCheck::None;
};

// SOH, command, data, CR: no stuffing, no check (ELV M232).
inline constexpr TFraming kSohCrFraming{.Start = 0x01, .End = 0x0D};
// STX, command, data, ETX; data 02, 03, 05 travel as 05 followed by 12, 13, 15 (ELV IO88).
inline constexpr TFraming kStxEtxFraming{
    .Start = 0x02,
    .End = 0x03,
    .Stuffing = {
        .Escape = 0x05, .Codes = {{0x02, 0x12}, {0x03, 0x13}, {0x05, 0x15}}, .CodeCount = 3}};
// SOH, command, data, XOR check, EOT; 01, 04, 10 in data and check travel as 10 and a code
// (ELV CSI 7002: 11, 14, 20).
inline constexpr TFraming kElvCsiFraming{
    .Start = 0x01,
    .End = 0x04,
    .Stuffing = {.Escape = 0x10,
                 .Codes = {{0x01, 0x11}, {0x04, 0x14}, {0x10, 0x20}},
                 .CodeCount = 3},
    .Check = TFrameCheck::Xor};
// The same with the codes of the ELV PC-IO 16 (81, 84, 90).
inline constexpr TFraming kElvPcIoFraming{
    .Start = 0x01,
    .End = 0x04,
    .Stuffing = {.Escape = 0x10,
                 .Codes = {{0x01, 0x81}, {0x04, 0x84}, {0x10, 0x90}},
                 .CodeCount = 3},
    .Check = TFrameCheck::Xor};
// CR, address and command, data, a check that makes the frame add up to 0 (Velleman K8056).
inline constexpr TFraming kCrSumFraming{.Start = 0x0D, .Check = TFrameCheck::SumToZero};

// The frame: start, command bytes, data (stuffed), check (stuffed), end.
std::vector<uint8_t> BuildFrame(const TFraming& framing, std::initializer_list<uint8_t> command,
                                std::span<const uint8_t> data);
inline std::vector<uint8_t> BuildFrame(const TFraming& framing,
                                       std::initializer_list<uint8_t> command,
                                       std::initializer_list<uint8_t> data) {
  return BuildFrame(framing, command, std::span<const uint8_t>(data.begin(), data.size()));
}
// Appends one data byte, stuffed.
void AppendStuffed(const TByteStuffing& stuffing, uint8_t value, std::vector<uint8_t>& out);
// The data byte at `pos` of `bytes`, unstuffed: an escape takes the next byte as its code
// (an unknown code reads as `unknown`). `pos` moves past what was taken; none when the bytes
// end first.
std::optional<uint8_t> TakeUnstuffed(const TByteStuffing& stuffing, std::span<const uint8_t> bytes,
                                     size_t& pos, uint8_t unknown = 0);

// A received frame taken apart: the bytes between start and end with their stuffing removed.
struct TParsedFrame {
  std::vector<uint8_t> Body;  // command and data (and check) bytes, unstuffed
  bool CheckOk = true;        // the check byte matches (always true without a check)
};
// `bytes` must begin with the start byte and end with the end byte of the framing; `commandBytes`
// leading body bytes are taken as they are. None when the frame does not have that shape.
std::optional<TParsedFrame> ParseFrame(const TFraming& framing, std::span<const uint8_t> bytes,
                                       size_t commandBytes);
