#pragma once
// The process state every part of the program reads: the run state (what the program is doing
// now) and the program settings (where it lives, how the panel looks, the web link). The main
// window sets them at start; the defaults let headless code and tests run without it.
#include <cstdint>
#include <string>

// Colours are 24-bit values $00BBGGRR; negative values name system colours.
using TColor = int32_t;
inline constexpr TColor kDefaultPanelColor = 0xD8E9EC;  // 14215660

class TFrontplatteModel;
class TPanelControl;

// Where the next new element is placed; both start at 0 and are raised to 32 on use.
struct TDefaultElementPos {
  int X = 0, Y = 0;
};

struct TRunState {
  // The simulation runs.
  bool SimRunning = false;
  // The project has unsaved changes.
  bool ProjectModified = false;
  // Steps counted in the last second (kept by the main window's rate display).
  int StepRate = 0;
  // Set while a library page is read: block labels stored in the page are dropped.
  bool LoadingLibrary = false;
  // False while a black-and-white printout is drawn.
  bool GradientEnabled = true;
  // Entries inside runs of emitted code whose block is skipped now (core/NativeStep.h).
  int NativeRunSkips = 0;
  // Set while any I2C master runs a sequence; a trigger of any master is ignored meanwhile.
  bool I2CBusy = false;
  // Set when the window switches to edit mode; the next mouse release on a design repaints it.
  bool TransparencyRefreshPending = false;
  // Set while the setting-list element loads a settings file: the window keeps its geometry.
  bool SettingListLoading = false;
  // Set by the library browser while a library page is read: a port record with as many
  // channels as the port has keeps the channels' names.
  bool KeepPortPins = false;
  // The front-panel window model, while one exists.
  TFrontplatteModel* FrontPanelWindow = nullptr;
  // The panel that holds elements without a design of their own; the window makes one.
  TPanelControl* ParkingPanel = nullptr;
  TDefaultElementPos DefaultElementPos;
  // The current web client's number.
  int WebClientNo = 0;
};

struct TProgramSettings {
  // Folder of the running executable, with a trailing separator.
  std::string ProgramDir;
  // Folder of the current project, without a trailing separator.
  std::string ProjectDir;
  // True when the program runs as a standalone program built from a project.
  bool StandaloneMode = false;
  // 0 German, 1 English, 2 French.
  uint8_t CurrentLanguage = 0;
  // Panel grid in pixels: 4, 8, 16 or 32 from the window's buttons, 1 while snapping is off.
  int GridSize = 16;
  // Draw the grid lines.
  bool GridVisible = false;
  TColor GridColor = 0x808080;
  // The front-panel colour.
  TColor PanelColor = kDefaultPanelColor;
  // The root design's ElementName (web pages use it).
  std::string RootDesignName;
  // The web-server program and the refresh of its pages in seconds.
  std::string WebServerPath;
  int WebRefreshSeconds = 5;
  // The web server's base folder (with a trailing separator).
  std::string WebBaseDir;
  // Put before "/Front" and "/Submit" in links; empty.
  std::string WebLinkPrefix;
  // Where the PCI devices are listed (their I/O windows name the card at a port address in the
  // device's info lines); empty: not looked up.
  std::string PciDevicesDir = "/sys/bus/pci/devices";
};

// The one run state of the process: constant-initialised, so the step loop reads it directly.
inline TRunState& RunState() {
  static constinit TRunState state;
  return state;
}
// The one settings object of the process.
TProgramSettings& ProgramSettings();
