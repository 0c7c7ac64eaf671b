#pragma once
// Records written into bytes and read back from them, as circuit and panel files hold them: a
// block's, a device's and an element's record, and the bytes of any writer code. The helpers
// take any type with the record calls, so a test needs no more headers than its own.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/CircuitStream.h"
#include "services/RecordFields.h"
#include "services/ValueStream.h"

// The bytes `f` writes: f(writer) or f(stream, writer). The writer is flushed before they are read.
template <class F>
std::vector<uint8_t> Written(F f) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    if constexpr (std::is_invocable_v<F&, TMemoryStream&, TWriter&>) f(ms, w);
    else f(w);
  }
  return ms.Bytes();
}

// A reader over `bytes` handed to f(reader) or f(stream, reader); the reader's position after it.
template <class F>
int64_t ReadBytes(std::vector<uint8_t> bytes, F f) {
  TMemoryStream ms(std::move(bytes));
  TReader r(ms);
  if constexpr (std::is_invocable_v<F&, TMemoryStream&, TReader&>) f(ms, r);
  else f(r);
  return r.Position();
}

// A block's record as written into a circuit (class name not included), and read back.
template <class B>
std::vector<uint8_t> RecordBytes(B& block) {
  return Written([&](TMemoryStream& s, TWriter& w) { block.SaveToStream(s, w); });
}
template <class B>
void LoadRecord(B& block, std::vector<uint8_t> bytes, uint8_t version = kCircuitFileVersion) {
  ReadBytes(std::move(bytes),
            [&](TMemoryStream& s, TReader& r) { block.LoadFromStream(s, r, version); });
}
// A new block of class T read from the record of `block`.
template <class T, class B>
std::unique_ptr<T> Reloaded(B& block, uint8_t version = kCircuitFileVersion) {
  auto copy = std::make_unique<T>();
  LoadRecord(*copy, RecordBytes(block), version);
  return copy;
}

// The fields `object` records at a file version (`RecordFields`, or what `fields(f)` records),
// and the same read back; ReadAtVersion gives the reader's position after it.
template <class B>
std::vector<uint8_t> WrittenAtVersion(B& object, uint8_t version) {
  return Written([&](TWriter& w) {
    TRecordFields f(w, version);
    object.RecordFields(f);
  });
}
template <class B>
int64_t ReadAtVersion(B& object, std::vector<uint8_t> bytes, uint8_t version) {
  return ReadBytes(std::move(bytes), [&](TReader& r) {
    TRecordFields f(r, version);
    object.RecordFields(f);
  });
}

// A record written and read through the class's field table alone.
template <class B>
std::vector<uint8_t> FieldsRecord(B& object) {
  return Written([&](TWriter& w) { WriteRecord(object, w); });
}
template <class B>
void ReadFields(B& object, std::vector<uint8_t> bytes, uint8_t version = kNewestRecordVersion) {
  ReadBytes(std::move(bytes), [&](TReader& r) { ReadRecord(object, r, version); });
}

// A device's record as its hardware block writes it, and read back.
template <class D>
std::vector<uint8_t> DeviceRecord(D& device) {
  return Written([&](TMemoryStream& s, TWriter& w) { device.writeToStream(s, w); });
}
template <class D>
void ReadDevice(D& device, std::vector<uint8_t> bytes) {
  ReadBytes(std::move(bytes), [&](TMemoryStream& s, TReader& r) { device.readFromStream(s, r); });
}
// A new device of class T read from the record of `device`.
template <class T>
std::unique_ptr<T> DeviceRoundTrip(T& device) {
  auto copy = std::make_unique<T>();
  ReadDevice(*copy, DeviceRecord(device));
  return copy;
}

// An element's record as a panel file holds it (its name and class not included), and read back;
// the reader's position after it.
template <class E>
std::vector<uint8_t> ElementRecord(E& element) {
  return Written([&](TMemoryStream& s, TWriter& w) { element.WriteElementData(s, w); });
}
template <class E>
int64_t ReadElement(E& element, std::vector<uint8_t> bytes, uint8_t version = kCircuitFileVersion) {
  return ReadBytes(std::move(bytes),
                   [&](TMemoryStream& s, TReader& r) { element.ReadElementData(s, r, version); });
}
