/*
 * Drives one serial port for the GUI thread and turns what the port's own threads notice into
 * handler calls there. OpenPort installs callbacks that only set bits in a shared mask and post
 * one dispatch; DispatchPending later takes the mask and runs the handlers. Settings are stored in
 * the object and sent to the device by ApplyLineSettings, so they can be set before the port is
 * open. A device that cannot be opened is reported through openProblem_, while refused operations
 * on an open one raise ECommError.
 */
#include "comm/DRV_Com.h"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/LineSim.h"
#include "services/Translate.h"

ECommError::ECommError(const std::string& text, int code)
    : std::runtime_error(text + " (Error: " + std::to_string(code) + ") "), code_(code) {}

void RaiseCommError(const std::string& text, int code) { throw ECommError(text, code); }

// Ports from 10 on need the Windows device prefix. Bit 7 is masked off, so 0x8A gives number 10
// and the prefixed name.
std::string DeviceNameOf(uint8_t port) {
  if (port == 0) return "NoPort";
  int n = port & 0x7F;
  return n <= 9 ? "COM" + std::to_string(n) : "\\\\.\\COM" + std::to_string(n);
}

namespace {
// Guards the poster, which port threads call while the GUI thread may replace it.
std::mutex posterMutex;
TCommEventPoster& Poster() {
  static TCommEventPoster p;
  return p;
}
}  // namespace

TCommTraffic& CommTraffic() {
  static TCommTraffic traffic;
  return traffic;
}

TCommEventPoster SetCommEventPoster(TCommEventPoster poster) {
  std::lock_guard lock(posterMutex);
  auto old = std::move(Poster());
  Poster() = std::move(poster);
  return old;
}

// An index outside 1 to 5 returns before the line settings are applied.
void TCommEventChars::SetEventChar(int index, char value) {
  switch (index) {
    case 1: XonChar = value; break;
    case 2: XoffChar = value; break;
    case 3: ErrorChar = value; break;
    case 4: EofChar = value; break;
    case 5: EvtChar = value; break;
    default: return;
  }
  owner_.ApplyLineSettings();
}

// Copies the characters but not the owner, so the settings go to this object's own port, once
// after all five are stored.
void TCommEventChars::Assign(const TCommEventChars& s) {
  XonChar = s.XonChar;
  XoffChar = s.XoffChar;
  ErrorChar = s.ErrorChar;
  EofChar = s.EofChar;
  EvtChar = s.EvtChar;
  owner_.ApplyLineSettings();
}

// What the receive thread and the GUI thread share: the marked events, whether a dispatch is
// already posted, and the owner (GUI thread only; cleared when the owner goes).
struct TCustomComm::Shared {
  std::atomic<uint32_t> mask{0};
  std::atomic<bool> posted{false};
  std::atomic<uint32_t> events{EV_ALL};
  std::atomic<int> evtChar{0};
  TCustomComm* owner = nullptr;
};

TCustomComm::TCustomComm() : shared_(std::make_shared<Shared>()) { shared_->owner = this; }

TCustomComm::~TCustomComm() {
  ClosePort();
  // A dispatch already queued on the GUI thread tests this pointer and then does nothing.
  shared_->owner = nullptr;
}

bool TCustomComm::IsOpen() const { return device_ && device_->IsOpen(); }

bool TCustomComm::HungUp() const { return device_ && device_->IsOpen() && device_->HungUp(); }

void TCustomComm::CheckNotOpen() const {
  if (IsOpen()) RaiseCommError("Port already assigned (open)", -1);
}

void TCustomComm::SetPort(uint8_t port) {
  // The purges act on the port open until now; with none open they do nothing.
  PurgeInput();
  PurgeOutput();
  if (IsOpen()) ClosePort();
  port_ = port;
  if (port != NoPort) OpenPort();
}

void TCustomComm::OpenPort() {
  openProblem_.clear();
  int n = port_ & 0x7F;
  openPath_ = serial::ComDevicePath(n);
  if (openPath_.empty()) {
    openProblem_ = "COM" + std::to_string(n) +
                   ByLanguage(": dieser Nummer ist keine serielle Schnittstelle zugeordnet.",
                              ": no serial device is assigned to this port number.",
                              " : aucune interface s\xE9rie n'est attribu\xE9"
                              "e \xE0 ce num\xE9ro.");
    return;
  }
  auto device = serial::CreateSerialPort(openPath_);
  device->SetQueueLimit((size_t)readBuffer_);
  std::weak_ptr<Shared> weak = shared_;
  // Both port threads only mark the events and post one dispatch to the GUI thread.
  auto mark = [weak](uint32_t bits) {
    auto s = weak.lock();
    if (!s) return;
    bits &= s->events.load();
    if (!bits) return;
    // The bits must be set before posted is tested. If a dispatch is already posted, it will pick
    // them up, so a burst of arrivals queues one call and not one per chunk.
    s->mask.fetch_or(bits);
    if (s->posted.exchange(true)) return;
    // The poster runs with the mutex held, so it must queue the call and return; installing
    // another poster from inside it would deadlock.
    std::lock_guard lock(posterMutex);
    if (Poster())
      Poster()([weak] {
        if (auto t = weak.lock(); t && t->owner) t->owner->DispatchPending();
      });
  };
  device->SetNotify([weak, mark](const uint8_t* data, size_t count) {
    // Counted before the owner is looked up, so the total includes bytes whose events nobody
    // receives.
    CommTraffic().Received += count;
    auto s = weak.lock();
    if (!s) return;
    uint32_t bits = EV_RXCHAR;
    char evt = (char)s->evtChar.load();
    // With EvtChar 13, a chunk "OK" plus carriage return marks EV_RXCHAR and EV_RXFLAG, giving
    // mask 3.
    if (std::memchr(data, evt, count)) bits |= EV_RXFLAG;
    mark(bits);
  });
  device->SetModemNotify([mark](int changed) {
    uint32_t bits = 0;
    if (changed & serial::kCts) bits |= EV_CTS;
    if (changed & serial::kDsr) bits |= EV_DSR;
    if (changed & serial::kRing) bits |= EV_RING;
    if (changed & serial::kCarrier) bits |= EV_RLSD;
    if (changed & serial::kBreak) bits |= EV_BREAK;
    if (changed & serial::kLineError) bits |= EV_ERR;
    mark(bits);
  });
  // The queue limit and both callbacks are in place before the device opens, so nothing that
  // arrives at once goes unnoticed.
  int err = device->Open(openPath_);
  if (err != 0) {
    // The system's reason stays as the system gives it (errno text).
    openProblem_ = "COM" + std::to_string(n) + " (" + openPath_ + ")" +
                   ByLanguage(
                       " l\xE4sst sich nicht \xF6"
                       "ffnen: ",
                       " cannot be opened: ", " ne peut pas \xEAtre ouvert : ") +
                   std::strerror(err) + ".";
    if (err == EACCES || err == EPERM)
      openProblem_ += ByLanguage(
          " F\xFCr serielle Schnittstellen ist meist die Mitgliedschaft in der Gruppe \"dialout\" "
          "n\xF6tig.",
          " Using serial ports usually needs membership of the group \"dialout\".",
          " L'acc\xE8s aux ports s\xE9rie demande le plus souvent l'appartenance au groupe "
          "\"dialout\".");
    else if (err == EBUSY)
      openProblem_ +=
          ByLanguage(" Ein anderes Programm benutzt die Schnittstelle.",
                     " Another program is using the port.", " Un autre programme utilise le port.");
    return;
  }
  // Only an opened device becomes device_; the failure paths above drop theirs and leave the port
  // closed. ApplyLineSettings needs it set, as it does nothing while IsOpen is false.
  device_ = std::move(device);
  // SetEvents refuses changes on an open port, so this copy stays valid until the next opening.
  shared_->events = events_;
  int lines = 0;
  modemLines_ = device_->GetModemLines(lines) != ENOTTY;
  ApplyTimeouts();
  ApplyLineSettings();
}

void TCustomComm::ClosePort() {
  if (!device_) return;
  device_->Close();
  device_.reset();
  // Drops events of the closed line, and clearing posted lets the next opening post its own
  // dispatch.
  shared_->mask = 0;
  shared_->posted = false;
}

void TCustomComm::SetBaudRate(TBaudRate v) {
  baud_ = v;
  ApplyLineSettings();
}
void TCustomComm::SetParity(TParity v) {
  parity_ = v;
  ApplyLineSettings();
}
void TCustomComm::SetStopbits(TStopBits v) {
  stop_ = v;
  ApplyLineSettings();
}
void TCustomComm::SetDatabits(TDataBits v) {
  data_ = v;
  ApplyLineSettings();
}
void TCustomComm::SetOptions(uint8_t v) {
  options_ = v;
  ApplyLineSettings();
}
void TCustomComm::SetFlowControl(TFlowControl v) {
  flow_ = v;
  ApplyLineSettings();
}

void TCustomComm::SetEvents(uint32_t mask) {
  // An unchanged value returns before the check, so setting the same mask again is allowed on an
  // open port.
  if (mask == events_) return;
  CheckNotOpen();
  events_ = mask;
}
void TCustomComm::SetReadBufferSize(int bytes) {
  if (bytes == readBuffer_) return;
  CheckNotOpen();
  readBuffer_ = bytes;
}
void TCustomComm::SetWriteBufferSize(int bytes) {
  if (bytes == writeBuffer_) return;
  CheckNotOpen();
  writeBuffer_ = bytes;
}

uint32_t TCustomComm::FlagWord() const {
  if (DuvorERO) return 0x1001;
  if (Multimeter) return 0x11;
  return 0;
}

void TCustomComm::ApplyLineSettings() {
  // Stored even while closed, because the receive callback compares arriving bytes with this copy
  // and not with EventChars.
  shared_->evtChar = (uint8_t)EventChars.EvtChar;
  if (!IsOpen()) return;
  serial::LineSettings s;
  s.Baud = BaudRateValue();
  // The cast carries the ordinal over, so both parity enumerations must keep the same order.
  s.ParityMode = (serial::Parity)parity_;
  // The enumeration starts at four data bits: _8 has ordinal 4 and gives 8.
  s.DataBits = 4 + (int)data_;
  s.StopBits = (int)stop_;
  // At most one of the two lines is switched on, and DuvorERO wins when both flags are set, as in
  // FlagWord.
  s.RtsOn = DuvorERO;
  s.DtrOn = Multimeter && !DuvorERO;
  int err = device_->Apply(s);
  if (err != 0) RaiseCommError("Error updating DataControlBlock", err);
  if (DuvorERO && modemLines_) device_->SetDtr(false);
}

int TCustomComm::SendBytes(const void* buffer, int count) {
  if (!IsOpen() || count <= 0) return 0;
  int r = device_->Write(static_cast<const uint8_t*>(buffer), count, WriteTimeout);
  // The result carries either a byte count, -1 for a timeout or an encoded error; only the last
  // raises, and it does so before anything is counted.
  if (serial::SerialPort::IsWriteError(r))
    RaiseCommError("Write error", serial::SerialPort::WriteError(r));
  if (r > 0) CommTraffic().Sent += (uint64_t)r;
  // Marked without posting, so OnTxEmpty runs with the next dispatch and not inside the send.
  if (r >= 0 && (events_ & EV_TXEMPTY)) shared_->mask.fetch_or(EV_TXEMPTY);
  return r;
}

int TCustomComm::ReceiveBytes(void* buffer, int count) {
  if (!IsOpen() || count <= 0) return 0;
  return device_->Read(static_cast<uint8_t*>(buffer), count);
}

int TCustomComm::PendingInput() const { return IsOpen() ? device_->Pending() : -1; }
int TCustomComm::PendingOutput() const {
  // A negative level from the device becomes 0, which keeps -1 for a closed port alone.
  return IsOpen() ? std::max(device_->PendingOutput(), 0) : -1;
}

void TCustomComm::PurgeInput() {
  if (IsOpen()) device_->DiscardInput();
}
void TCustomComm::DrainOutput() {
  if (!IsOpen()) return;
  // The line's own pace, not the program's time: real time.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteTimeout);
  while (device_->PendingOutput() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TCustomComm::PurgeOutput() {
  if (IsOpen()) device_->DiscardOutput();
}

bool TCustomComm::ModemSignal(int kind) {
  if (!IsOpen() || kind < 1 || kind > 4) return false;
  int bits = 0;
  if (device_->GetModemLines(bits) != 0) return false;
  // Entry 0 is a filler so that kind indexes the table directly; the range check above keeps the
  // index within 1 to 4.
  static const int map[5] = {0, serial::kCts, serial::kDsr, serial::kRing, serial::kCarrier};
  return (bits & map[kind]) != 0;
}

// Common path of SetDTR, SetRTS and SetBreak: op selects the device call. ENOTTY and EINVAL count
// as a missing line and are not raised; other errors are.
void TCustomComm::Escape(int (serial::SerialPort::*op)(bool), bool on) {
  if (!IsOpen()) return;
  int err = (device_.get()->*op)(on);
  if (err == ENOTTY || err == EINVAL) {
    modemLines_ = false;  // the device has no such line: nothing to drive
    return;
  }
  if (err != 0) RaiseCommError("EscapeCommFunction failure", err);
}

void TCustomComm::SetDTR(bool on) { Escape(&serial::SerialPort::SetDtr, on); }
void TCustomComm::SetRTS(bool on) { Escape(&serial::SerialPort::SetRts, on); }
void TCustomComm::SetBreak(bool on) {
  Escape(&serial::SerialPort::SetBreak, on);
  // Both queues are emptied when the break starts and again when it ends, so unread input and
  // unsent output are lost each time.
  PurgeInput();
  PurgeOutput();
}

void TCustomComm::DispatchPending() {
  // Cleared before the mask is taken. A bit marked in between is handled here, and its extra
  // dispatch finds an empty mask; in the reverse order that bit could wait with no dispatch
  // posted.
  shared_->posted = false;
  uint32_t mask = shared_->mask.exchange(0);
  if (mask && IsOpen()) DispatchCommEvents(mask);
}

// Runs the handlers in a fixed order, status changes before data. A handler may close the port,
// but must not destroy this object, as the following lines still use its members.
void TCustomComm::DispatchCommEvents(uint32_t mask) {
  if (mask & EV_BREAK && OnBreak) OnBreak(*this);
  if (mask & EV_CTS && OnCts) OnCts(*this);
  if (mask & EV_DSR && OnDsr) OnDsr(*this);
  if (mask & EV_ERR && OnErr) OnErr(*this, 0);
  if (mask & EV_RING && OnRing) OnRing(*this);
  if (mask & EV_RLSD && OnRlsd) OnRlsd(*this);
  if (mask & EV_RXCHAR && OnRxChar) {
    // The count is read now and not when the event was marked, so it covers later arrivals too. If
    // the bytes are already read or the port was closed, OnRxChar is skipped.
    int count = PendingInput();
    if (count > 0) OnRxChar(*this, count);
  }
  if (mask & EV_RXFLAG) {
    if (OnReceive) OnReceive(*this);
    if (OnRxFlag) OnRxFlag(*this);
  }
  if (mask & EV_TXEMPTY && OnTxEmpty) OnTxEmpty(*this);
}
