#pragma once
// The register simulator of the command-line tool: cards described by an INI file, played by
// models (drivers/port/PortModels.h) behind the register fake, and a log of every port access.
//
//   ; one section per simulated card; the section's name is free
//   [card1]
//   Model=TPIO32        ; a model type (PortSimulationHelp lists them)
//   Base=0300           ; its base address, hex as in HARDWARE.INI ("$300", "0x300" too)
//   In+0=0x01           ; further keys: the model's inputs and timing
//
// Numbers are decimal, or hex after "0x" or "$". The log has one line per access:
// "R 0301 8 78" (read, address, width, value in hex) or "W 0300 16 8001"; a line "# start"
// comes before the accesses of the simulation start, "# step N" before those of step N, and
// "# stop" before those of the stop. After the last step every display model writes what it
// shows: "# screen lcd: display on, backlight off", then "# screen lcd 1 |text|" per line.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/PortIo.h"

class PortSimulation {
public:
  PortSimulation();
  ~PortSimulation();
  PortSimulation(const PortSimulation&) = delete;
  PortSimulation& operator=(const PortSimulation&) = delete;

  // Builds the cards of the INI file; false with `error` naming the file, section and key.
  bool Load(const std::string& iniPath, std::string& error);
  // Writes the accesses to `path` (created or emptied); false with `error` set.
  bool OpenLog(const std::string& path, std::string& error);
  // The step number the log lines belong to (the board's step counter); 0 is the start.
  std::function<long long()> StepNumber;
  // The steps are done: the screens of the display models go to the log ("# screen NAME ..."
  // lines), and the accesses that follow come under "# stop".
  void EndOfSteps();

  // The back end to install: the simulator when loaded, else the system's ports (logged when a
  // log is open).
  portio::PortIo& Io();
  portio::FakePortIo& Simulator() { return fake_; }
  bool Loaded() const { return loaded_; }

private:
  void Log(const portio::PortAccess& a);
  portio::FakePortIo fake_;
  std::unique_ptr<portio::LoggingPortIo> logging_;
  std::FILE* log_ = nullptr;
  long long loggedStep_ = -1;
  bool loaded_ = false;
  bool stopped_ = false;
  std::vector<std::pair<std::string, const portio::PortModel*>> named_;  // section, model
};

// The INI format and the model types, for the tool's --help.
std::string PortSimulationHelp();
