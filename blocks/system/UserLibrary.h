#pragma once
// A user library (blocks/system/userlib/quandrel_userlib.h) as the user-library block and its
// dialog hold it: the loaded file and its entry points, each looked up under its plain name and
// then with a leading "_". What the library hands back is taken only within the sizes the
// interface declares.
#include <cstdint>
#include <cstring>
#include <string>

#include "blocks/system/userlib/quandrel_userlib.h"
#include "platform/DynLib.h"
#include "services/ValueStream.h"  // Extended

class TUserLibrary {
public:
  using TCount = uint8_t (*)();
  using TName = void (*)(int32_t, unsigned char*);
  using TCName = void (*)(int32_t, char*);
  using TInit = void (*)(qd_extended*, qd_extended*);
  using TStep = void (*)(qd_extended*, qd_extended*, qd_extended*);
  using TStepEx = void (*)(qd_extended*, qd_extended*, qd_extended*, char**);
  using TConfigure = void (*)(qd_extended*);
  using TCInit = void (*)(double*, double*);
  using TCStep = void (*)(double*, double*, double*);
  using TCStepEx = void (*)(double*, double*, double*, char**);
  using TCConfigure = void (*)(double*);

  static constexpr int kValues = QD_USERLIB_VALUES;
  static constexpr int kNameSize = QD_USERLIB_NAME_SIZE;
  static constexpr int kTextSize = QD_USERLIB_TEXT_SIZE;

  TUserLibrary() = default;
  TUserLibrary(const TUserLibrary&) = delete;
  TUserLibrary& operator=(const TUserLibrary&) = delete;
  ~TUserLibrary() { Free(); }

  // Frees what is loaded, then loads the library a stored path names: its native path, else
  // (a name from another computer) what the library map names for its file name. False with
  // the loader's reason in `error` when nothing loads.
  bool Load(const std::string& storedPath, std::string* error = nullptr);
  // Frees the library (the entry points become nil).
  void Free();
  bool Loaded() const { return handle_ != nullptr; }
  // True when it exports at least one entry point of the interface.
  bool ExportsAny() const;

  // The entry points, nil when the library does not export them.
  TStep SimStart = nullptr;
  TStep SimStop = nullptr;
  TCStep CSimStart = nullptr;
  TCStep CSimStop = nullptr;
  TCount NumInputs = nullptr;
  TCount NumOutputs = nullptr;
  TStep Calculate = nullptr;
  TCStep CCalculate = nullptr;
  TStepEx CalculateEx = nullptr;
  TCStepEx CCalculateEx = nullptr;
  TName InputName = nullptr;
  TCName GetInputName = nullptr;
  TName OutputName = nullptr;
  TCName GetOutputName = nullptr;
  TConfigure Configure = nullptr;
  TCConfigure CConfigure = nullptr;
  TInit InitValues = nullptr;
  TCInit CInitValues = nullptr;

  // A count as the block takes it: at most 101; 0 without the entry point.
  static int Count(TCount f);
  // The name `f` gives pin `index`: at most 255 characters, whatever the library left in the
  // buffer. Empty without the entry point.
  static std::string Name(TName f, int index);
  static std::string Name(TCName f, int index);

private:
  void Resolve();
  dynlib::Handle handle_ = nullptr;
};

// The 10 bytes of an Extended, and back.
inline Extended LoadExtended(const qd_extended& v) {
  Extended x = 0;
  std::memcpy(&x, v.bytes, sizeof v.bytes);
  return x;
}
inline void StoreExtended(qd_extended& v, Extended x) { std::memcpy(v.bytes, &x, sizeof v.bytes); }
