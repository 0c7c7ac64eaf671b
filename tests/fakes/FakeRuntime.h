#pragma once
// The inside of every generated fake vendor library: each exported entry point builds a
// `FakeCall`, hands it its arguments in order, and returns what the script answers. The call is
// logged as one line, NAME(ARG,ARG,...), with
//   numbers in decimal (floats in their shortest exact form), strings in double quotes,
//   pointers as 0x..., an output pointer as *, an in/out pointer as & and the value it held,
//   an input byte buffer as <hex>, an output buffer as >.
// Scripts and the C interface that tests call are described in tests/fakes/README.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qdfake {

// A board enumeration callback: called with a name, a second text and the caller's data
// pointer; it returns non-zero to be called for the next entry.
using EnumCallback = int32_t (*)(const char* name, const char* detail, void* data);

// Set once by the generated library: its Windows file name ("cbw32.dll").
void SetLibraryName(const char* file);

class FakeCall {
public:
  explicit FakeCall(const char* name);
  ~FakeCall();
  FakeCall(const FakeCall&) = delete;
  FakeCall& operator=(const FakeCall&) = delete;

  void In(int64_t v);
  void In(uint64_t v);
  void In(double v, bool single);
  void InString(const char* s);
  void InPointer(const void* p);
  // Input bytes; `count` below 0 counts as 0.
  void InBytes(const void* p, int64_t count);
  // Output pointers, filled from the answer (zero when it gives no value) once the call is
  // answered. `kind`: 'i' signed, 'u' unsigned, 'f' float, 'd' double; `size` in bytes;
  // `count` values in a row. An in/out pointer logs its value first.
  void Out(void* p, char kind, int size, int count, bool inOut);
  // An output byte buffer of `capacity` bytes, filled with the answer's string or bytes.
  void OutBytes(void* p, int64_t capacity);
  // An enumeration callback (logged as "@"): once the call is answered, it is called with the
  // answer's values left after the outputs, two at a time, while it returns non-zero.
  void InCallback(EnumCallback cb, void* data);
  // An in/out byte buffer of `count` bytes: logged as input bytes, then overwritten with the
  // answer's string or bytes when the answer gives a value for it (else left as it was).
  void InOutBytes(void* p, int64_t count);
  // The entry point's arguments are not described: the log shows "?".
  void Unknown();

  // Answers the call: logs it, fills the outputs and gives the return value. Throws when the
  // script says so.
  int64_t ReturnInt();
  double ReturnFloat();
  void ReturnVoid();
  // The answer's text (quotes removed), kept until the next call of this entry point.
  const char* ReturnString();

  struct Answer;  // one scripted answer

private:
  struct OutSlot {
    void* Ptr;
    char Kind;
    int Size, Count;
    bool Bytes;
    int64_t Capacity;
    bool KeepUnanswered = false;
  };
  const Answer* Finish();
  std::string name_;
  std::vector<std::string> args_;
  std::vector<OutSlot> outs_;
  EnumCallback callback_ = nullptr;
  void* callbackData_ = nullptr;
};

}  // namespace qdfake
