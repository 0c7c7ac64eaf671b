/*
 * Builds and takes apart serial frames from a TFraming description, so the same code serves
 * framings with and without start, end, stuffing or check byte. BuildFrame and ParseFrame mirror
 * each other: both count the check over the start byte and the unstuffed command and data, and
 * both leave the command bytes unstuffed.
 */
#include "drivers/serial/Framing.h"

std::optional<uint8_t> TByteStuffing::CodeOf(uint8_t value) const {
  for (int i = 0; i < CodeCount; ++i)
    if (Codes[i].Value == value) return Codes[i].Code;
  return std::nullopt;
}

std::optional<uint8_t> TByteStuffing::ValueOf(uint8_t code) const {
  for (int i = 0; i < CodeCount; ++i)
    if (Codes[i].Code == code) return Codes[i].Value;
  return std::nullopt;
}

void AppendStuffed(const TByteStuffing& stuffing, uint8_t value, std::vector<uint8_t>& out) {
  if (stuffing.Active())
    if (auto code = stuffing.CodeOf(value)) {
      out.push_back((uint8_t)stuffing.Escape);
      out.push_back(*code);
      return;
    }
  out.push_back(value);
}

std::vector<uint8_t> BuildFrame(const TFraming& framing, std::initializer_list<uint8_t> command,
                                std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  // Room for the worst case: every data byte doubled by stuffing, plus start, end and a stuffed
  // check.
  out.reserve(command.size() + data.size() * 2 + 6);
  uint8_t x = 0, sum = 0;
  // Takes the plain value, before stuffing. With kElvCsiFraming, command 41 and data 04 (hex), x
  // is 01 ^ 41 ^ 04 = 44, and the frame is 01 41 10 14 44 04.
  auto account = [&](uint8_t b) {
    x ^= b;
    sum = uint8_t(sum + b);
  };
  if (framing.Start >= 0) {
    out.push_back((uint8_t)framing.Start);
    account((uint8_t)framing.Start);
  }
  for (uint8_t b : command) {
    out.push_back(b);
    account(b);
  }
  for (uint8_t b : data) {
    AppendStuffed(framing.Stuffing, b, out);
    account(b);
  }
  switch (framing.Check) {
    case TFrameCheck::None: break;
    case TFrameCheck::Xor: AppendStuffed(framing.Stuffing, x, out); break;
    // A sum of 0 gives 256, which the cast turns into 0.
    case TFrameCheck::SumToZero: AppendStuffed(framing.Stuffing, uint8_t(256 - sum), out); break;
  }
  if (framing.End >= 0) out.push_back((uint8_t)framing.End);
  return out;
}

std::optional<uint8_t> TakeUnstuffed(const TByteStuffing& stuffing, std::span<const uint8_t> bytes,
                                     size_t& pos, uint8_t unknown) {
  if (pos >= bytes.size()) return std::nullopt;
  uint8_t b = bytes[pos];
  if (!stuffing.Active() || b != (uint8_t)stuffing.Escape) {
    ++pos;
    return b;
  }
  // An escape at the very end returns none and leaves `pos` on the escape.
  if (pos + 1 >= bytes.size()) return std::nullopt;
  uint8_t code = bytes[pos + 1];
  pos += 2;
  return stuffing.ValueOf(code).value_or(unknown);
}

std::optional<TParsedFrame> ParseFrame(const TFraming& framing, std::span<const uint8_t> bytes,
                                       size_t commandBytes) {
  size_t begin = framing.Start >= 0 ? 1 : 0;
  size_t end = bytes.size() - (framing.End >= 0 ? 1 : 0);
  // Also rejects empty input: with an end byte, `end` wraps below zero, but the difference wraps
  // back to 1, so 0 < 1 holds and front() and back() are not reached.
  if (bytes.size() < begin + (bytes.size() - end) + commandBytes) return std::nullopt;
  if (framing.Start >= 0 && bytes.front() != (uint8_t)framing.Start) return std::nullopt;
  if (framing.End >= 0 && bytes.back() != (uint8_t)framing.End) return std::nullopt;
  TParsedFrame f;
  std::span<const uint8_t> inner = bytes.subspan(begin, end - begin);
  size_t pos = 0;
  for (; pos < commandBytes; ++pos) f.Body.push_back(inner[pos]);
  while (pos < inner.size()) {
    auto b = TakeUnstuffed(framing.Stuffing, inner, pos);
    if (!b) return std::nullopt;  // an escape without its code
    f.Body.push_back(*b);
  }
  if (framing.Check != TFrameCheck::None) {
    // The command bytes alone leave nothing that could be the check byte.
    if (f.Body.size() <= commandBytes) return std::nullopt;
    uint8_t check = f.Body.back();
    f.Body.pop_back();
    uint8_t x = framing.Start >= 0 ? (uint8_t)framing.Start : 0, sum = x;
    for (uint8_t b : f.Body) {
      x ^= b;
      sum = uint8_t(sum + b);
    }
    // A wrong check still returns the frame, so the caller has to look at CheckOk.
    f.CheckOk = framing.Check == TFrameCheck::Xor ? check == x : uint8_t(sum + check) == 0;
  }
  return f;
}
