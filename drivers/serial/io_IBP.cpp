/*
 * Polls an IBP device with "hdm" and spreads the slash-separated answer line over 1 to 40 channel
 * pins. Starting sends HDMCMO, stopping sends HDMCMF, and the exchange row drives the requests
 * between them. A watchdog on the same port counts seconds in each step; a received line sets the
 * count back to 0, and five silent seconds lead to a stop and a new start.
 */
#include "drivers/serial/io_IBP.h"

#include <algorithm>

#include "drivers/serial/io_User.h"
#include "hardware/HardwareClock.h"
#include "platform/TimeSource.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

std::vector<Extended> ParseIbpLine(const std::string& line, size_t channels) {
  return ParseFieldValues(line, '/', channels);
}

namespace {
TFrameValues IbpPins(std::string_view line, size_t pins) {
  return InPinOrder(ParseIbpLine(std::string(line), pins));
}

// A line that never ends is no answer: what came so far is dropped.
constexpr TExchangeRow kIbpExchange{.Request = "hdm\r",
                                    .Frame = {.EndBytes = "\n", .Cap = kIbpLineCap},
                                    .ReadMax = 1 << 20,
                                    .PurgeBeforeRequest = true,
                                    .PauseMs = 500,
                                    .Decode = &IbpPins};
}  // namespace

TIBPAInPort::TIBPAInPort() : TExchangePort(kIbpExchange) {
  Name = Translate("Kan\xE4le");
  SetChannelCount(2);
}

void TIBPAInPort::SetChannelCount(int n) {
  n = std::clamp(n, 1, 40);
  while ((int)Pins.size() > n) Pins.pop_back();
  // Counting on from the present size keeps the existing pins: going from 2 to 4 channels adds
  // just CH3 and CH4.
  for (int k = (int)Pins.size() + 1; k <= n; ++k)
    AddPin(Translate("Kanal") + " " + std::to_string(k), "CH" + std::to_string(k), 0, 5.0L, false);
  SetIsInput(true);
}

void TIBPAInPort::SimStart() {
  WatchdogEnabled = true;
  WatchdogMark = hwclock::TickCount();
  WatchdogCounter = 0;
  TExchangePort::SimStart();
  if (!HasCom(*this)) {
    RequestPending = false;
    return;
  }
  // The device's time to come up after the line opened.
  timing::Time().Sleep(std::chrono::milliseconds(500));
  try {
    if (Comm->IsOpen()) {
      Comm->PurgeInput();
      SendText(*Comm, "HDMCMO\r");
    }
  } catch (const std::exception&) {
    // A failed write does not end the start: the watchdog is already on and, while the line is
    // open, tries again after five silent seconds.
    ResetPins();
  }
  RequestPending = false;
}

void TIBPAInPort::SimStop() {
  WatchdogEnabled = false;
  try {
    // The command has to go out before the base class stops the port; an error here is swallowed
    // so that the base stop still runs.
    if (HasCom(*this) && Comm->IsOpen()) SendText(*Comm, "HDMCMF\r");
  } catch (const std::exception&) {}
  TExchangePort::SimStop();
}

void TIBPAInPort::RunWatchdog() {
  // The 1000 ms timer, on the time source: every second that passed counts once.
  uint64_t now = hwclock::TickCount();
  while (WatchdogEnabled && now - WatchdogMark >= 1000) {
    // Moving the mark by 1000 instead of to `now` keeps the remainder: 2500 ms since the mark
    // count as two ticks and leave 500 ms for the next step.
    WatchdogMark += 1000;
    if (++WatchdogCounter < 5) continue;
    SimStop();
    timing::Time().Sleep(std::chrono::milliseconds(500));
    SimStart();
    // SimStart has set WatchdogMark later than `now`; another turn of the loop would wrap the
    // unsigned difference and count on at once.
    return;
  }
}

void TIBPAInPort::MachEsJetzt() {
  if (!HasCom(*this) || !Comm->IsOpen()) return;
  RunWatchdog();
  // The watchdog may just have restarted the port, so the line is tested again.
  if (!Comm->IsOpen()) return;
  try {
    TExchangePort::MachEsJetzt();
  } catch (const std::exception&) {
    // With the flag cleared the next step asks anew instead of waiting for the answer to a failed
    // exchange.
    RequestPending = false;
    throw;
  }
}

const TDeviceClass TIBP::Row{
    .Name = "TIBP",
    .TypeName = {"IBP"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "IBP-",
    .Label = {"IBP"},
    .DeviceName = {"IBP"},
    .Create = &ConstructDevice<TIBP>,
    .ComField = TComField::Byte,
};

TIBP::TIBP() : TSerialInterface(Row) { AddPort<TIBPAInPort>(); }

void TIBP::SetChannelCount(int n) {
  InPort().SetChannelCount(n);
  RebuildPinList();
}

const TFieldTable<TIBP>& TIBP::Fields() {
  using F = TFieldOf<TIBP>;
  static const TFieldTable<TIBP> table{
      // The channel count changes the pins: offered only while the circuit is edited.
      F::DialogOnly("Channels", &TIBP::ChannelCount, &TIBP::SetChannelCount)
          .If([](const TIBP& d) { return !d.StandaloneMode && !d.RuntimeMode; })
          .SpinRow("Kan\xE4le", 1, 40, 90),
  };
  return table;
}

void TIBP::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b9600}); }

const TDriverFields* TIBP::ClassFields() const { return DriverFields<TIBP>(); }
