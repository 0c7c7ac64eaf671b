/*
 * Offers sample periods by index as six stored bytes and as display text, and converts such bytes
 * to seconds. Bytes and text share the index, so both tables must keep the same order and length;
 * an index has to lie in 0 to 20, as neither lookup checks it.
 */
#pragma once
// TEMPORARY: replaced by the shared period table once it is on main.
#include <cmath>
#include <cstdint>
#include <string>
#include "services/ValueStream.h"
inline int SamplePeriodCount() { return 21; }
inline const uint8_t* SamplePeriodEntryBytes(int i) {
  static const uint8_t t[21][6] = {
      {0x81, 0, 0, 0, 0, 0x80}, {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}, {0x78, 0x8D, 0x97, 0x6E, 0x12, 0x03},
      {0x79, 0x71, 0x3D, 0x0A, 0xD7, 0x23}, {0x7A, 0x71, 0x3D, 0x0A, 0xD7, 0x23}, {0x7B, 0x71, 0x3D, 0x0A, 0xD7, 0x23},
      {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, {0x7E, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C},
      {0x80, 0, 0, 0, 0, 0}, {0x81, 0, 0, 0, 0, 0}, {0x82, 0, 0, 0, 0, 0}, {0x83, 0, 0, 0, 0, 0x20},
      {0x84, 0, 0, 0, 0, 0x20}, {0x85, 0, 0, 0, 0, 0x70}, {0x86, 0, 0, 0, 0, 0x70}, {0x87, 0, 0, 0, 0, 0x70},
      {0x89, 0, 0, 0, 0, 0x16}, {0x8A, 0, 0, 0, 0, 0x16}, {0x8B, 0, 0, 0, 0, 0x16}, {0x8B, 0, 0, 0, 0, 0x61}};
  return t[i];
}
inline std::string SamplePeriodText(int i) {
  static const char* n[21] = {"Max", "1 ms", "2 ms", "5 ms", "10 ms", "20 ms", "50 ms", "100 ms", "200 ms", "500 ms",
                              "1 s", "2 s", "5 s", "10 s", "30 s", "1 min", "2 min", "5 min", "10 min", "20 min", "30 min"};
  return n[i];
}
// Byte 0 is the exponent biased by 129, with 0 meaning the value zero; bytes 5 down to 1 hold a
// 39-bit fraction below an implied 1, and the top bit of byte 5 is the sign. With b[0] = 132, b[5]
// = 0x40 and the rest 0, the result is (1 + 0.5) * 8 = 12.
inline Extended SamplePeriodSecondsOf(const uint8_t* b) {
  if (b[0] == 0) return 0;
  long double frac = 0;
  for (int i = 5; i >= 1; --i) frac = frac * 256 + (i == 5 ? (b[i] & 0x7F) : b[i]);
  long double v = (1 + frac / 549755813888.0L) * std::ldexp(1.0L, b[0] - 129);
  return (b[5] & 0x80) ? -v : v;
}
