#pragma once
// Vendors' device libraries, loaded by name on first use.
//
// Each library is one row of a table (file name, loader unit, load and unload operation names,
// where it is looked for, the entry points it is fetched for, when it is freed) and one
// `TVendorLibrary` holding its state: `LibraryLoaded`, the module handle and one pointer per
// entry point. An entry point is declared once with its C type (LibraryEntries.h); a driver
// calls it through the one checked call:
//
//   TVendorLibrary& lib = VendorLibrary(TVendorLib::K8055D);
//   if (lib.Load())
//     if (auto count = lib.Call(dll::k8055d::ReadCounter, 1)) ...
//
// A missing library makes `Load` return false (and the next call tries again); a missing entry
// point makes `Call` return nothing (false for a void function) without calling. Nothing here
// shows a message.
//
// A device names its library in its row (hardware/DeviceClass.h), and the device base loads it,
// warns and guards the dialog (hardware/Io_ports.h):
//
//   const TDeviceClass TMyCard::Row{..., .Library = TVendorLib::ME9x,
//                                    .LibraryGuard = TLibraryGuard::Cancel};
//   void TMyCard::SimStart() {
//     TIOInterface::SimStart();
//     if (LoadLibraryOrWarn())                  // the warning of this start, when missing
//       RowLibrary(*this).Call(dll::meilhaus::me94DisableInt, BaseAddress);
//   }
//
// Windows file names map to Linux files through platform/DynLib (a user's library map first).
// Everything here runs on the GUI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/libraries/LibraryEntries.h"
#include "platform/DynLib.h"

class TIOInterface;

enum class TLibraryFolder : uint8_t { Search, ProgramFolder };
enum class TLibraryFreed : uint8_t { Never, ProgramEnd, SimulationStop };

struct TVendorLibraryRow {
  const char* File;        // the Windows file name ("K8055D.dll")
  const char* Unit;        // loader unit
  const char* LoadName;    // "LoadK8055D"
  const char* UnloadName;  // "UnloadIowKit"; nil when the unit has none
  TLibraryFolder Folder;
  std::span<const TEntryName* const> Entries;  // fetch order; one kept in two pointers stands twice
  TLibraryFreed Freed;
  // The loader keeps no flag: every call fetches the entry points again while a handle is set.
  bool RefetchAlways = false;
  // The identifier base of `FindEzUsbBoard` (0 for libraries without it).
  uint16_t EzUsbIdBase = 0;
};

// Every library of the table, in table order.
enum class TVendorLib : uint8_t {
  Phidget20,
  IowKit,
  QLib32,
  K8D,
  K8055D,
  FtLib,
  LabJackUD,
  Wasco,
  Cbw32,
  ME1000,
  ME1400Counter,
  ME4000Counter,
  ME8100Counter,
  ME8100,
  ME1400,
  ME9x,
  ME630,
  ME4000,
  USB8IOADD,
  USB32IO,
  USB8IO,
  UAD8D2xx,
  FTD2XX,
  CH341,
  EasyBus,
  UOut9,
  K8061,
  OpenLayers,
  UIO88,
  Ljackuwx,
  Libadx,
  PC20,
  ADUSB4,
  ADUSB3,
  MEMADDA,
  MEMADFO,
  MEMPIO,
  Count
};

class TVendorLibrary {
public:
  explicit TVendorLibrary(const TVendorLibraryRow& row);
  ~TVendorLibrary();
  TVendorLibrary(const TVendorLibrary&) = delete;
  TVendorLibrary& operator=(const TVendorLibrary&) = delete;

  const TVendorLibraryRow& Row() const { return *row_; }

  // The unit's load operation: true when the library is loaded, now or by an earlier call.
  bool Load();
  // The unit's unload operation: frees a loaded library and clears the flag; else nothing.
  void Unload();
  bool LibraryLoaded() const { return loaded_; }

  // Entry point i of the row's list; nil when not fetched or not exported.
  void* Entry(size_t i) const { return i < entries_.size() ? entries_[i] : nullptr; }
  size_t EntryCount() const { return row_->Entries.size(); }
  // Index of an exported name in the row (first occurrence); -1 when it is not listed.
  int IndexOf(std::string_view name) const;
  // Index of a declared entry point in the row; -1 when the row does not fetch it.
  int IndexOf(const TEntryName& entry) const;

  // Whether a declared entry point was fetched.
  bool Has(const TEntryName& entry) const {
    int i = IndexOf(entry);
    return i >= 0 && Entry(size_t(i)) != nullptr;
  }
  // The fetched function of a declared entry point; nil when missing.
  template <class R, class... A>
  typename TEntry<R(A...)>::Pointer Fn(const TEntry<R(A...)>& entry) const {
    int i = IndexOf(entry);
    return i < 0 ? nullptr : reinterpret_cast<typename TEntry<R(A...)>::Pointer>(Entry(size_t(i)));
  }
  // Calls a declared entry point: its result, or nothing when the library lacks it (for a void
  // function: whether it was called).
  template <class R, class... A, class... Args>
  auto Call(const TEntry<R(A...)>& entry, Args&&... args) const {
    auto f = Fn(entry);
    if constexpr (std::is_void_v<R>) {
      if (f) f(std::forward<Args>(args)...);
      return f != nullptr;
    } else {
      return f ? std::optional<R>(f(std::forward<Args>(args)...)) : std::nullopt;
    }
  }

  // The file that was loaded; the files tried by the last failed load.
  const std::string& LoadedFrom() const { return loadedFrom_; }
  const std::vector<std::string>& Tried() const { return tried_; }
  // Real loads done so far (a load that found the library loaded does not count).
  int LoadCount() const { return loadCount_; }

  // Run right after a load and before an unload (the IO-Warrior unit opens and closes its
  // device there).
  std::function<void(TVendorLibrary&)> AfterLoad, BeforeUnload;
  // The device handle the IO-Warrior unit keeps from loading.
  void* DeviceHandle = nullptr;

private:
  void FetchEntries();
  const TVendorLibraryRow* row_;
  dynlib::Handle handle_ = nullptr;
  bool loaded_ = false;
  std::vector<void*> entries_;
  std::string loadedFrom_;
  std::vector<std::string> tried_;
  int loadCount_ = 0;
};

// The rows of every vendor library.
std::span<const TVendorLibraryRow> VendorLibraryRows();
// The program's one loader of that library.
TVendorLibrary& VendorLibrary(TVendorLib lib);
// By load or unload operation name ("LoadK8055D", "UnloadWasco") or file name; nil for none.
TVendorLibrary* FindVendorLibrary(std::string_view name);

// Loads the counter library of a Meilhaus card type (0 ME-1400, 1 ME-4000, 2 ME-8100); types
// above 2 are not handled (false).
bool LoadME8254Counter(int cardType);
// The UIO88 loader: no flag; loads from the program folder when no handle is set and fetches
// its entry points again on every call.
void LoadUIO88();

// The device index (0..31) of the HygroSens board with that number, 255 when none answers.
// `lib` is one of the three HygroSens units; it must be loaded.
int FindEzUsbBoard(TVendorLibrary& lib, int boardNumber);

// The library a device's row names (`.Library`); the row must name one.
TVendorLibrary& RowLibrary(const TIOInterface& device);
// Makes `VendorLibrary(lib).Load()` the device base's loader (SetDeviceLibraryLoader). Every file
// that includes this header installs it before the program starts.
bool InstallDeviceLibraryLoader();
inline const bool kDeviceLibraryLoaderInstalled = InstallDeviceLibraryLoader();

// Calls `unload` for every library the program frees when it ends, with its unload operation
// name (the application calls them in its fixed order).
void ForEachProgramEndUnload(
    const std::function<void(const std::string& name, std::function<void()> unload)>& f);

// ---- the LIBADX control ------------------------------------------------------------------

// The control the BMC devices share per device name, on the back end
// drivers/libraries/backends/libadx.h. Errors of the back end are thrown as std::runtime_error.
class TLibadxControl {
public:
  virtual ~TLibadxControl() = default;
  virtual bool Open(const std::string& deviceName) = 0;
  virtual void Close() = 0;
  virtual float AnalogIn(int32_t index, int32_t range) = 0;
  virtual void AnalogOut(int32_t index, int32_t range, float value) = 0;
  virtual int32_t DigitalIn(int32_t index) = 0;
  virtual void DigitalOut(int32_t index, int32_t value) = 0;
  virtual bool DigitalInLine(int32_t index, int32_t line) = 0;
  virtual void DigitalOutLine(int32_t index, int32_t line, bool value) = 0;
  virtual void DigitalDirection(int32_t index, int32_t value) = 0;
};
class TLibadxManager {
public:
  // The one manager, made by the first driver that needs it and never freed.
  static TLibadxManager& Instance();
  // Whether a driver has made the manager yet.
  static bool Exists();
  // The control for that device name: shared by every caller with the same name. A new one
  // comes from the desktop's maker of controls where one is registered
  // (`SetMaker<TLibadxControl>`), else from the back-end library; a maker that throws or makes
  // nil gives no control.
  TLibadxControl* AcquireControl(const std::string& deviceName);
  void ReleaseControl(const std::string& deviceName);
  int UseCount(const std::string& deviceName) const;
  size_t EntryCount() const { return entries_.size(); }

private:
  struct Entry {
    std::string Name;
    std::unique_ptr<TLibadxControl> Control;
    int UseCount = 0;
  };
  std::vector<Entry> entries_;
};
