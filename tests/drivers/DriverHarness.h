#pragma once
// Runs one device the way the program does: inside a hardware block on a real board, one script
// block wired to every block input, stepped by the board. The platform fakes stand in for the
// machine: port registers in memory (every access logged) and a clock that moves only when the
// test says so. What the hardware block shows on the status line is collected.
//
//   DriverHarness h(std::make_unique<TLPTInterface>());
//   h.Device().BaseAddress = 0x378; h.Device().PropagateBaseAddress();
//   h.In[0] = 5.0;                    // block input 0 (channel D0)
//   h.Start(); h.Step();
//   EXPECT_EQ(h.Io.Register(0x378), 0x01);
//   EXPECT_EQ(h.Out(0), 5.0);         // block output 0 = the device's last input
//
// Serial lines and vendor libraries get their fakes in the same place once their platform
// layers exist.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DRV_NT40.h"
#include "platform/PortIo.h"
#include "platform/TimeSource.h"
#include "core/TestBlocks.h"
#include "support/ScriptedDesktop.h"

class DriverHarness {
public:
  portio::FakePortIo Io;
  timing::ManualTimeSource Clock;
  TPlatine Board;
  TBTHardware* Block = nullptr;
  // Levels driven on the block's inputs (one script block per input); NaN-free, 0 at first.
  std::vector<long double> In;
  // Texts driven on string inputs ("$" pins): a source with a text drives that text instead.
  std::vector<std::string> InText;
  std::vector<std::string> Status;
  // The harness's desktop: the status line goes to `Status`; tests may script the rest.
  TScriptedDesktop Desk;

  // `wired`: every block input gets a source; otherwise the inputs stay open (they read 5.0).
  explicit DriverHarness(std::unique_ptr<TIOInterface> device, bool wired = true)
      : ioScope_(Io), timeScope_(Clock) {
    NT40().Reset();
    ProgramSettings().PciDevicesDir.clear();  // the machine's PCI devices play no part
    // A device's busy wait moves the clock 10 us a turn, so waits end without a ticking block.
    Desk.OnBusyWaitTurn = [this] { Clock.Advance(std::chrono::microseconds(10)); };
    Desk.OnStatus = [this](const std::string& t) { Status.push_back(t); };
    Block = new TBTHardware(std::move(device));
    Place(Board, Block, 2000, 400);
    Board.RenumberClass(*Block);
    In.assign((size_t)Block->InputCount, 0.0L);
    InText.assign((size_t)Block->InputCount, std::string());
    if (!wired) return;
    for (int i = 0; i < Block->InputCount; ++i) {
      auto* src = new TScriptBlock(1);
      src->Script = [this, i](TScriptBlock& b, int) {
        if ((size_t)i < InText.size() && !InText[(size_t)i].empty()) {
          b.Outputs[0].Name = "$T";
          b.SetOutputText(0, InText[(size_t)i]);
          return;
        }
        b.SetAnalogOutput(0, In[(size_t)i]);
      };
      // Its output tip level with the input tip, so the wire is one straight segment.
      src->X = 400;
      src->Y = 0;
      src->UpdateGeometry();
      TBauteilPin& in = Block->Inputs[(size_t)i];
      Place(Board, src, 400, in.Y - src->Outputs[0].Y);
      TBauteilPin& out = src->Outputs[0];
      // Sources first, so the block reads this step's levels.
      auto it = std::find(Board.Items.begin(), Board.Items.end(), static_cast<TBauteil*>(src));
      std::rotate(Board.Items.begin(), it, it + 1);
      Board.AddSegment(TPoint{out.X, out.Y}, TPoint{in.X, in.Y});
      out.Connected = 1;
      in.Connected = 1;
    }
  }
  ~DriverHarness() {
    if (started_) Stop();
    NT40().Reset();
  }

  TIOInterface& Device() { return *Block->Device; }
  template <class T>
  T& DeviceAs() {
    return dynamic_cast<T&>(*Block->Device);
  }

  void Start() {
    Board.PrepareSimulation();
    RunState().SimRunning = true;
    started_ = true;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Board.SimStep();
  }
  void Stop() {
    Board.StopSimulation();
    RunState().SimRunning = false;
    started_ = false;
  }
  // Block output j.
  long double Out(int j) const { return Block->Outputs[(size_t)j].Value; }
  // The device's input k as it comes out of the block (output n - 1 - k).
  long double DeviceInput(int k) const { return Out(Block->OutputCount - 1 - k); }

private:
  portio::ScopedPortIo ioScope_;
  timing::ScopedTimeSource timeScope_;
  bool started_ = false;
};
