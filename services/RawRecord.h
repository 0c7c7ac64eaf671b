#pragma once
// Fixed-width fields that records write untagged between their tagged values (little-endian
// integers, fixed-capacity short strings), and the counted string lists several records share.
#include <cstdint>
#include <string>
#include <vector>

#include "services/ValueStream.h"

namespace rawrec {
// Values outside 16 bits are held at the nearest limit, so a record stays readable.
void WriteInt16(TWriter& w, int v);
int ReadInt16(TReader& r);  // sign-extended
void WriteInt32(TWriter& w, int32_t v);
int32_t ReadInt32(TReader& r);
void WriteByte(TWriter& w, uint8_t v);
uint8_t ReadByte(TReader& r);
// A short string in a fixed field of `fieldBytes` bytes: length byte, text, zeros. Longer text is
// cut to fieldBytes - 1 characters.
void WriteShortString(TWriter& w, const std::string& s, int fieldBytes);
// Throws EReadError when the length byte exceeds the field.
std::string ReadShortString(TReader& r, int fieldBytes);
// A tagged count followed by that many tagged strings; a count beyond the bytes left is a read
// error.
void WriteLines(TWriter& w, const std::vector<std::string>& lines);
std::vector<std::string> ReadLines(TReader& r);
}  // namespace rawrec
