#pragma once
// Libraries that device drivers load at run time and the main window loads or unloads for them:
// the HID entry points at start, and the vendor libraries at the end, in a fixed order. A
// driver that uses one registers its operation under the library's name; names nobody
// registered are passed over.
#include <array>
#include <functional>
#include <string>

// The order in which the vendor libraries are unloaded when the main window goes.
inline constexpr std::array<const char*, 11> kVendorUnloadOrder = {
    "UnloadCbw32",        "UnloadME4000",  "UnloadME630",  "UnloadME9x",
    "UnloadGradientFill", "UnloadIowKit",  "UnloadME1400", "UnloadME8100",
    "UnloadUSB8IO",       "UnloadUSB32IO", "UnloadWasco"};

// A driver's unload operation: frees its library when it was loaded and clears its flag.
void RegisterLibraryUnload(const std::string& name, std::function<void()> unload);
// Calls every registered unload operation in the fixed order.
void UnloadVendorLibraries();

// The HID drivers' entry points: the loader returns whether the device-setup part was found
// (the HID part is loaded only then); the unloader frees both.
void RegisterHidEntryPoints(std::function<bool()> loadSetupApi, std::function<bool()> loadHid,
                            std::function<void()> unload);
// Start: the device-setup entry points, then the HID ones when those were found. True when
// both are loaded.
bool LoadHidEntryPoints();
// Close.
void UnloadHidEntryPoints();
