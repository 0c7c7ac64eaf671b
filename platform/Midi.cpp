/*
 * Implements two MIDI back ends, one on ALSA's sequencer and one in memory. The ALSA one uses a
 * shared sequencer client under one mutex for listing, sending and routing, while each opened
 * input has its own client and a thread that turns events into packed messages for the callback.
 * Devices are chosen by their position in a fresh listing, opened ports by handles, and an input
 * delivers nothing until StartIn. Closing an input wakes and joins its thread before freeing what
 * that thread uses.
 */
#include "platform/Midi.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

namespace midi {

// Channel messages are told apart by the high four bits, system messages by the whole byte: 0x93
// gives 2, 0xC5 gives 1, 0xF8 gives 0. A value below 0x80 is a data byte and gives -1.
int DataBytes(uint8_t status) {
  if (status < 0x80) return -1;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0: break;
    default: return 2;
  }
  switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    case 0xF0:
    case 0xF7: return -1;  // system exclusive is no short message
    default: return 0;
  }
}

namespace {
Backend* g_current = nullptr;
}

// ALSA's library prints its own errors on stderr; ours say what failed where it matters.
static void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
static void SilenceAlsa() {
  // The static's initializer installs the handler on the first call; later calls do nothing.
  static bool once = (snd_lib_error_set_handler(&QuietAlsa), true);
  (void)once;
}

Backend& Current() {
  if (g_current) return *g_current;
  // Built on first use, so no AlsaMidi is created as long as another back end is installed.
  static AlsaMidi alsa;
  return alsa;
}

Backend*& BackendSlot() { return g_current; }

// ---- ALSA ---------------------------------------------------------------------------------

namespace {
constexpr unsigned kPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

// One opened input: a sequencer client of its own, read by its own thread, so no sequencer
// handle is ever used by two threads.
struct InPort {
  snd_seq_t* Seq = nullptr;
  int Port = -1;
  snd_seq_addr_t Source{};
  InCallback Callback;
  intptr_t Instance = 0;
  // Written by StartIn and StopIn, read by the reader thread without the mutex, hence atomic.
  std::atomic<bool> Started{false};
  // Event descriptor that CloseIn writes to so that `Run` leaves its endless poll.
  int Wake = -1;
  std::thread Reader;
  snd_midi_event_t* Parser = nullptr;

  // Body of the reader thread: sleeps until the sequencer or Wake has something, then drains the
  // waiting events. It returns on a wake-up or when poll fails for a reason other than a signal.
  void Run() {
    int n = snd_seq_poll_descriptors_count(Seq, POLLIN);
    // One entry more than ALSA asks for; the last is Wake.
    std::vector<pollfd> fds((size_t)n + 1);
    snd_seq_poll_descriptors(Seq, fds.data(), (unsigned)n, POLLIN);
    fds[(size_t)n] = pollfd{Wake, POLLIN, 0};
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the events, so a close does not wait for pending input to be delivered.
      if (fds[(size_t)n].revents) return;
      snd_seq_event_t* ev = nullptr;
      while (snd_seq_event_input(Seq, &ev) >= 0 && ev) {
        // Events are still read while stopped and then dropped; otherwise old messages would pile
        // up and arrive after the next start.
        if (!Started.load()) continue;
        // System exclusive data does not fit a packed message, so the callback just learns that
        // some arrived.
        if (ev->type == SND_SEQ_EVENT_SYSEX) {
          Callback(kInLongData, Instance, 0);
          continue;
        }
        unsigned char bytes[12];
        snd_midi_event_reset_decode(Parser);
        long len = snd_midi_event_decode(Parser, bytes, sizeof bytes, ev);
        // Sequencer events without a MIDI byte form, such as notices about connections, decode to
        // no bytes and are skipped.
        if (len <= 0 || bytes[0] < 0x80 || bytes[0] == 0xF0) continue;
        // First byte lowest: 0x90, 0x3C, 0x64 become 0x643C90.
        uint32_t msg = bytes[0];
        if (len > 1) msg |= uint32_t(bytes[1]) << 8;
        if (len > 2) msg |= uint32_t(bytes[2]) << 16;
        Callback(kInData, Instance, msg);
      }
    }
  }
};

struct OutPort {
  int Port = -1;
  snd_seq_addr_t Dest{};
};

struct Address {
  snd_seq_addr_t Addr;
  std::string Name;
};
}  // namespace

// Shared state of the ALSA back end. Open and List take no lock themselves; their callers hold
// Mutex.
struct AlsaMidi::Impl {
  std::mutex Mutex;
  snd_seq_t* Seq = nullptr;  // listing, outputs and routing; GUI thread
  snd_midi_event_t* Encoder = nullptr;
  std::string Problem;
  std::map<Handle, std::unique_ptr<InPort>> Ins;
  std::map<Handle, OutPort> Outs;
  // One counter serves inputs and outputs, so a handle is never in both maps; starting at 1 keeps
  // 0 free for failure.
  Handle Next = 1;

  // Opens the shared client on demand. After a failure Seq is null again, so the next call makes a
  // new attempt, and Problem holds the latest reason.
  bool Open() {
    if (Seq) return true;
    SilenceAlsa();
    int err = snd_seq_open(&Seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
    if (err < 0) {
      Seq = nullptr;
      Problem = std::string("no MIDI sequencer (/dev/snd/seq): ") + snd_strerror(err);
      return false;
    }
    snd_seq_set_client_name(Seq, "Quandrel");
    snd_midi_event_new(16, &Encoder);
    Problem.clear();
    return true;
  }

  // Ports of other clients with both capabilities, in client and port order.
  std::vector<Address> List(unsigned caps) {
    std::vector<Address> out;
    if (!Open()) return out;
    snd_seq_client_info_t* ci;
    snd_seq_port_info_t* pi;
    snd_seq_client_info_alloca(&ci);
    snd_seq_port_info_alloca(&pi);
    int self = snd_seq_client_id(Seq);
    // -1 stands before the first client, so the query starts with the lowest; the port loop does
    // the same for each client.
    snd_seq_client_info_set_client(ci, -1);
    while (snd_seq_query_next_client(Seq, ci) >= 0) {
      int client = snd_seq_client_info_get_client(ci);
      if (client == SND_SEQ_CLIENT_SYSTEM || client == self) continue;
      snd_seq_port_info_set_client(pi, client);
      snd_seq_port_info_set_port(pi, -1);
      while (snd_seq_query_next_port(Seq, pi) >= 0) {
        // All requested bits must be present: a port that can be read but not subscribed to is
        // left out.
        if ((snd_seq_port_info_get_capability(pi) & caps) != caps) continue;
        std::string name = snd_seq_port_info_get_name(pi);
        if (name.size() > 32) name.resize(32);
        out.push_back({*snd_seq_port_info_get_addr(pi), name});
      }
    }
    return out;
  }

  static std::vector<std::string> Names(const std::vector<Address>& list) {
    std::vector<std::string> names;
    for (const auto& a : list) names.push_back(a.Name);
    return names;
  }
};

AlsaMidi::AlsaMidi() : impl_(std::make_unique<Impl>()) {}

AlsaMidi::~AlsaMidi() {
  // Handles are collected first because closing erases from the maps being walked. The mutex is
  // not held here, since CloseIn and CloseOut lock it themselves.
  std::vector<Handle> ins, outs;
  for (auto& [h, p] : impl_->Ins) ins.push_back(h);
  for (auto& [h, p] : impl_->Outs) outs.push_back(h);
  for (Handle h : ins) CloseIn(h);
  for (Handle h : outs) CloseOut(h);
  if (impl_->Encoder) snd_midi_event_free(impl_->Encoder);
  if (impl_->Seq) snd_seq_close(impl_->Seq);
}

std::string AlsaMidi::Problem() {
  std::lock_guard lock(impl_->Mutex);
  // Tries to open first, so the answer is current even when nothing has been listed yet.
  impl_->Open();
  return impl_->Problem;
}

std::vector<std::string> AlsaMidi::InDevices() {
  std::lock_guard lock(impl_->Mutex);
  return Impl::Names(impl_->List(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ));
}

std::vector<std::string> AlsaMidi::OutDevices() {
  std::lock_guard lock(impl_->Mutex);
  return Impl::Names(impl_->List(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE));
}

Handle AlsaMidi::OpenIn(int device, InCallback callback, intptr_t instance) {
  std::lock_guard lock(impl_->Mutex);
  // Same filter as InDevices, so the numbers agree as long as no port has come or gone since that
  // listing. With no sequencer the list is empty and any number is refused.
  std::vector<Address> list = impl_->List(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
  if (device < 0 || device >= (int)list.size()) return 0;
  auto in = std::make_unique<InPort>();
  // Nonblocking, because Run reads until nothing is left; a blocking read would hold the thread
  // there and it would never see Wake.
  if (snd_seq_open(&in->Seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return 0;
  snd_seq_set_client_name(in->Seq, "Quandrel input");
  // The port is writable although this is an input: the source device writes into it.
  in->Port = snd_seq_create_simple_port(
      in->Seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, kPortType);
  in->Source = list[(size_t)device].Addr;
  in->Wake = eventfd(0, EFD_CLOEXEC);
  // The steps run in order and stop at the first failure, so the cleanup frees just what exists.
  // Closing the client also removes its port.
  if (in->Port < 0 || in->Wake < 0 || snd_midi_event_new(16, &in->Parser) < 0 ||
      snd_seq_connect_from(in->Seq, in->Port, in->Source.client, in->Source.port) < 0) {
    if (in->Parser) snd_midi_event_free(in->Parser);
    if (in->Wake >= 0) close(in->Wake);
    snd_seq_close(in->Seq);
    return 0;
  }
  // Turns off running status, so each decoded message carries its own status byte, which Run
  // relies on.
  snd_midi_event_no_status(in->Parser, 1);
  in->Callback = std::move(callback);
  in->Instance = instance;
  InPort* raw = in.get();
  // Started last, as the thread reads the fields above without a lock. `raw` stays valid when `in`
  // moves into the map, because the InPort itself does not move.
  in->Reader = std::thread([raw] { raw->Run(); });
  Handle h = impl_->Next++;
  impl_->Ins[h] = std::move(in);
  return h;
}

void AlsaMidi::StartIn(Handle in) {
  std::lock_guard lock(impl_->Mutex);
  if (auto it = impl_->Ins.find(in); it != impl_->Ins.end()) it->second->Started = true;
}

void AlsaMidi::StopIn(Handle in) {
  std::lock_guard lock(impl_->Mutex);
  if (auto it = impl_->Ins.find(in); it != impl_->Ins.end()) it->second->Started = false;
}

void AlsaMidi::CloseIn(Handle in) {
  // The port leaves the map under the lock, but the join happens after its release: a callback
  // waiting for the mutex could otherwise never finish. An input must not be closed from its own
  // callback, which would make the thread join itself.
  std::unique_ptr<InPort> port;
  {
    std::lock_guard lock(impl_->Mutex);
    auto it = impl_->Ins.find(in);
    if (it == impl_->Ins.end()) return;
    port = std::move(it->second);
    impl_->Ins.erase(it);
  }
  // An eventfd takes exactly eight bytes per write.
  uint64_t one = 1;
  if (write(port->Wake, &one, sizeof one) < 0) {}
  // Run uses Wake, Parser and Seq until it returns, so they are freed after the join.
  port->Reader.join();
  close(port->Wake);
  snd_midi_event_free(port->Parser);
  snd_seq_close(port->Seq);
}

Handle AlsaMidi::OpenOut(int device) {
  std::lock_guard lock(impl_->Mutex);
  std::vector<Address> list = impl_->List(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
  if (device < 0 || device >= (int)list.size()) return 0;
  OutPort out;
  out.Dest = list[(size_t)device].Addr;
  out.Port = snd_seq_create_simple_port(
      impl_->Seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, kPortType);
  if (out.Port < 0) return 0;
  if (snd_seq_connect_to(impl_->Seq, out.Port, out.Dest.client, out.Dest.port) < 0) {
    // A failed open leaves no stray port on the shared client.
    snd_seq_delete_simple_port(impl_->Seq, out.Port);
    return 0;
  }
  Handle h = impl_->Next++;
  impl_->Outs[h] = out;
  return h;
}

void AlsaMidi::CloseOut(Handle out) {
  std::lock_guard lock(impl_->Mutex);
  auto it = impl_->Outs.find(out);
  if (it == impl_->Outs.end()) return;
  snd_seq_delete_simple_port(impl_->Seq, it->second.Port);
  impl_->Outs.erase(it);
}

bool AlsaMidi::ShortMsg(Handle out, uint32_t message) {
  std::lock_guard lock(impl_->Mutex);
  auto it = impl_->Outs.find(out);
  if (it == impl_->Outs.end()) return false;
  unsigned char bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
  // Decides how many of the three bytes count: for 0xC0 two are encoded and the third is ignored.
  // Status bytes without a short form are refused.
  int n = DataBytes(bytes[0]);
  if (n < 0) return false;
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  // Forgets any partial message or running status left from an earlier call.
  snd_midi_event_reset_encode(impl_->Encoder);
  // The encoder must take all bytes and produce a finished event, else nothing is sent.
  if (snd_midi_event_encode(impl_->Encoder, bytes, n + 1, &ev) != n + 1 ||
      ev.type == SND_SEQ_EVENT_NONE)
    return false;
  snd_seq_ev_set_source(&ev, it->second.Port);
  // Addressed to the port's subscribers, which include the device connected in OpenOut. The event
  // bypasses both queue and output buffer, so no drain has to follow.
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  return snd_seq_event_output_direct(impl_->Seq, &ev) >= 0;
}

namespace {
// Adds or removes a subscription between two ports, which need not belong to the calling client;
// the sequencer then forwards events by itself.
bool Route(snd_seq_t* seq, const snd_seq_addr_t& from, const snd_seq_addr_t& to, bool on) {
  snd_seq_port_subscribe_t* sub;
  snd_seq_port_subscribe_alloca(&sub);
  snd_seq_port_subscribe_set_sender(sub, &from);
  snd_seq_port_subscribe_set_dest(sub, &to);
  return (on ? snd_seq_subscribe_port(seq, sub) : snd_seq_unsubscribe_port(seq, sub)) >= 0;
}
}  // namespace

bool AlsaMidi::Connect(Handle in, Handle out) {
  std::lock_guard lock(impl_->Mutex);
  auto i = impl_->Ins.find(in);
  auto o = impl_->Outs.find(out);
  if (i == impl_->Ins.end() || o == impl_->Outs.end()) return false;
  // Links the device addresses, not this program's own ports, so the route works whether or not
  // the input is started.
  return Route(impl_->Seq, i->second->Source, o->second.Dest, true);
}

bool AlsaMidi::Disconnect(Handle in, Handle out) {
  std::lock_guard lock(impl_->Mutex);
  auto i = impl_->Ins.find(in);
  auto o = impl_->Outs.find(out);
  if (i == impl_->Ins.end() || o == impl_->Outs.end()) return false;
  // Both handles are needed to find the addresses, so this has to come before either is closed.
  return Route(impl_->Seq, i->second->Source, o->second.Dest, false);
}

// ---- fake ---------------------------------------------------------------------------------

int FakeMidi::Receive(int device, uint32_t message, int kind) {
  // Callbacks are copied under the lock and run after it is released, so they may call back into
  // this object without deadlock.
  std::vector<std::pair<InCallback, intptr_t>> calls;
  {
    std::lock_guard lock(mutex_);
    for (auto& [h, in] : ins_) {
      if (in.Device != device || !in.Started) continue;
      calls.emplace_back(in.Callback, in.Instance);
      // Routes carry short messages alone, and a route whose output has been closed is passed
      // over.
      if (kind == kInData)
        for (Handle r : in.Routes)
          if (auto o = outs_.find(r); o != outs_.end()) Log.push_back({o->second, message, true});
    }
  }
  for (auto& [cb, inst] : calls) cb(kind, inst, message);
  return (int)calls.size();
}

int FakeMidi::OpenInCount() const {
  std::lock_guard lock(mutex_);
  return (int)ins_.size();
}

int FakeMidi::OpenOutCount() const {
  std::lock_guard lock(mutex_);
  return (int)outs_.size();
}

std::vector<uint32_t> FakeMidi::SentTo(int device) const {
  std::lock_guard lock(mutex_);
  std::vector<uint32_t> out;
  // Includes messages that came through a route, in the order they were logged.
  for (const Sent& s : Log)
    if (s.Device == device) out.push_back(s.Message);
  return out;
}

Handle FakeMidi::OpenIn(int device, InCallback callback, intptr_t instance) {
  std::lock_guard lock(mutex_);
  if (device < 0 || device >= (int)Inputs.size()) return 0;
  // Counts successful opens; a refused number leaves no trace.
  ++InOpens[device];
  Handle h = next_++;
  ins_[h] = In{device, std::move(callback), instance};
  return h;
}

void FakeMidi::StartIn(Handle in) {
  std::lock_guard lock(mutex_);
  if (auto it = ins_.find(in); it != ins_.end()) it->second.Started = true;
}

void FakeMidi::StopIn(Handle in) {
  std::lock_guard lock(mutex_);
  if (auto it = ins_.find(in); it != ins_.end()) it->second.Started = false;
}

void FakeMidi::CloseIn(Handle in) {
  std::lock_guard lock(mutex_);
  ins_.erase(in);
}

Handle FakeMidi::OpenOut(int device) {
  std::lock_guard lock(mutex_);
  if (device < 0 || device >= (int)Outputs.size()) return 0;
  ++OutOpens[device];
  Handle h = next_++;
  outs_[h] = device;
  return h;
}

void FakeMidi::CloseOut(Handle out) {
  std::lock_guard lock(mutex_);
  // Inputs may still list this handle as a route. That is harmless, since Receive looks each one
  // up and handles are not reused.
  outs_.erase(out);
}

bool FakeMidi::ShortMsg(Handle out, uint32_t message) {
  std::lock_guard lock(mutex_);
  auto it = outs_.find(out);
  if (it == outs_.end()) return false;
  // Logged under the device number, not the handle, and without checking the status byte as the
  // ALSA back end does.
  Log.push_back({it->second, message, false});
  return true;
}

bool FakeMidi::Connect(Handle in, Handle out) {
  std::lock_guard lock(mutex_);
  auto it = ins_.find(in);
  if (RefuseConnect || it == ins_.end() || !outs_.count(out)) return false;
  // Connecting the same pair twice stores two routes, so each message is then logged twice.
  it->second.Routes.push_back(out);
  return true;
}

bool FakeMidi::Disconnect(Handle in, Handle out) {
  std::lock_guard lock(mutex_);
  auto it = ins_.find(in);
  if (it == ins_.end()) return false;
  // Removes repeated routes in one go; the result is true even when there was none.
  std::erase(it->second.Routes, out);
  return true;
}

}  // namespace midi
