#pragma once
// The TCP endpoints that devices share, and the one thread that does their network I/O.
//
// Every socket lives on one I/O thread (standalone Asio: an io_context run by a plain
// std::thread, so the program, the command-line tool and the tests need no application object
// or event loop for it). That thread blocks in the system's socket wait; it never touches the
// model. The GUI thread (the devices' steps) asks it for connections and writes by posting to
// it and reads what it received through atomics and short locked hand-overs, so no step ever
// waits for the network.
//
// Value channels: `ValueServers` (one listener per port) and `ValueClients` (one connection
// per host and port) carry 16-byte value records. Text devices: `PureServers` and
// `PureClients` carry texts; a device arms one reception at a time, which ends at a terminator,
// after a fixed number of bytes, or with one Modbus TCP frame.
//
// Pools are empty before a run; devices fill them in their start; the run's owner activates
// the servers after every block has started and clears every pool after the blocks stopped
// (`NetRunStarted`, `NetRunStopped`). Pool objects stay valid until their pool is cleared.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace net {

using Word = uint16_t;

// ---- the 16-byte record of the value channels -------------------------------------------------

struct ChannelPacket {
  long double Value = 0;  // 80-bit extended, little-endian in bytes 0..9
  uint8_t Kind = 0;       // 0 value, 1 request for the channel's value
  uint8_t Channel = 0;
};
constexpr size_t kPacketSize = 16;
std::array<uint8_t, kPacketSize> EncodePacket(const ChannelPacket& p);
ChannelPacket DecodePacket(const uint8_t* bytes);

// ---- value channels ---------------------------------------------------------------------------

// Clients one server serves at a time; one more is closed as soon as it is accepted.
constexpr size_t kMaxServerConnections = 64;
// After an accept failed (out of descriptors, say), a listener accepts again after this pause.
constexpr std::chrono::milliseconds kAcceptRetryPause{200};

// The servers of one kind, one per port.
template <class TServer>
class TServerPool {
public:
  // The server of a port; a new one (not listening yet) when there is none.
  TServer& ServerForPort(Word port) {
    for (auto& s : servers_)
      if (s->Port() == port) return *s;
    servers_.push_back(std::make_unique<TServer>(port));
    return *servers_.back();
  }
  void SetActive(bool active) {
    active_ = active;
    for (auto& s : servers_) s->SetActive(active);
  }
  bool Active() const { return active_; }
  void Clear() { servers_.clear(); }
  size_t Count() const { return servers_.size(); }

private:
  bool active_ = false;
  std::vector<std::unique_ptr<TServer>> servers_;
};

class TQDServer {
public:
  explicit TQDServer(Word port);
  ~TQDServer();
  Word Port() const { return port_; }
  // Last value received on a channel (0 until one came).
  double Value(int channel) const;
  // Channel of a pending request, -1 when none.
  int Selected() const;
  // Clears a pending request for `channel` (and only for it); true when there was one.
  bool TakeSelected(int channel);
  int ConnectionCount() const;
  // Writes the record to every connected client.
  void SendToAll(const ChannelPacket& p);
  // Why the listener could not start, or why it accepts nobody at the moment (empty while it
  // listens or was not asked to).
  std::string ListenError() const;
  void SetActive(bool active);

  struct Impl;

private:
  Word port_;
  std::shared_ptr<Impl> impl_;
};

using TServers = TServerPool<TQDServer>;

class TQDClient {
public:
  TQDClient(Word port, std::string host);
  ~TQDClient();
  Word Port() const { return port_; }
  const std::string& Host() const { return host_; }
  // The reader hands arriving records over; without it nothing arrives.
  bool HasReader() const { return reader_; }
  void SetReader(bool on) { reader_ = on; }
  bool Connected() const;
  bool Connecting() const;
  // Starts a connection attempt (nothing when connected or connecting); it gives up after
  // timeoutMs.
  void Connect(int timeoutMs);
  void Disconnect();
  double Value(int channel) const;
  // False when not connected.
  bool Send(const ChannelPacket& p);
  // A channel request went out and no value has come since: the peer's answer is still due.
  bool Awaiting() const;

  struct Impl;

private:
  Word port_;
  std::string host_;
  bool reader_ = false;
  std::shared_ptr<Impl> impl_;
};

class TClients {
public:
  // The client of this port and exactly this host text; a new one when there is none. Either
  // way it has a reader afterwards.
  TQDClient& ClientFor(Word port, const std::string& host);
  // Some client is connecting.
  bool Waiting() const;
  // Some client is connecting or waits for the answer to its channel request.
  bool Awaiting() const;
  // Ends the client's reader.
  void StopClient(TQDClient& c) { c.SetReader(false); }
  void Clear();
  size_t Count() const { return clients_.size(); }

private:
  std::vector<std::unique_ptr<TQDClient>> clients_;
};

// The value devices' pools of the program.
TServers& ValueServers();
TClients& ValueClients();

// ---- text devices -----------------------------------------------------------------------------

// How a reception ends.
enum class RxMode : uint8_t { Terminator = 0, Fixed = 1, ModbusFrame = 2 };
constexpr int kMaxFrameLength = 1000;
// A line longer than this without its terminator ends the reception with nothing.
constexpr size_t kMaxLineLength = 16384;

struct RxSettings {
  RxMode Mode = RxMode::Terminator;
  std::string Terminator;  // empty: one byte a reception
  int FrameLength = 1;     // 1..1000
};

// One reception at a time: armed by the device, ended by the I/O thread (or by the time-out,
// measured on the time source when the device looks). The text is written before the armed
// flag falls, and read only after the device saw it fall.
class TReception {
public:
  // Arms a reception; timeoutMs <= 0: no time limit.
  uint64_t Arm(const RxSettings& s, int timeoutMs);
  // True while a reception is armed; a reception past its time limit ends here.
  bool Armed();
  std::string Received() const;
  void SetReceived(std::string text);
  // The I/O thread's side: ends reception `id` with `text` (or leaves the text unchanged).
  void Finish(uint64_t id, const std::string* text);
  bool Pending(uint64_t& id, RxSettings& s) const;
  void Disarm();

private:
  mutable std::mutex m_;
  bool armed_ = false;
  uint64_t id_ = 0;
  RxSettings settings_;
  uint64_t armedAt_ = 0;
  int timeoutMs_ = 0;
  std::string received_;
};

class TPureServer {
public:
  explicit TPureServer(Word port);
  ~TPureServer();
  Word Port() const { return port_; }
  RxSettings Settings;  // set by the devices before the server is armed
  // Arms a reception: the first connection that completes one provides the text.
  void Arm();
  bool Armed();
  std::string LastText() const;
  int ConnectionCount() const;
  // One write to every connected client.
  void WriteToAll(const std::string& bytes);
  std::string ListenError() const;
  void SetActive(bool active);

  struct Impl;

private:
  Word port_;
  std::shared_ptr<Impl> impl_;
};

using TPureServers = TServerPool<TPureServer>;

class TPureClient {
public:
  TPureClient(Word port, std::string host);
  ~TPureClient();
  Word Port() const { return port_; }
  const std::string& Host() const { return host_; }
  RxSettings Settings;
  // The receive thread: a device that reads synchronously ends it.
  bool HasThread() const { return thread_; }
  void SetThread(bool on) { thread_ = on; }
  bool Connected() const;
  bool Connecting() const;
  void Connect(int timeoutMs);
  void Disconnect();
  // One write; false when not connected.
  bool Write(const std::string& bytes);
  // Arms a reception with the client's settings; timeoutMs as the reception's limit (the
  // connection's read time-out of 1000 ms, or the Modbus response time-out).
  void Arm(int timeoutMs);
  bool Armed();
  std::string Received() const;

  struct Impl;

private:
  Word port_;
  std::string host_;
  bool thread_ = false;
  std::shared_ptr<Impl> impl_;
};

class TPureClients {
public:
  // The client of this port and host text; a new one (receive mode 0, no terminator) when none.
  // Either way it has a receive thread afterwards.
  TPureClient& ClientFor(Word port, const std::string& host);
  void Clear();
  // Some client is connecting or waits for a reception.
  bool Waiting();
  // Some client is connecting.
  bool Connecting() const;
  size_t Count() const { return clients_.size(); }

private:
  std::vector<std::unique_ptr<TPureClient>> clients_;
};

// The text devices' pools of the program.
TPureServers& PureServers();
TPureClients& PureClients();

// The connection's read time-out of the text clients.
constexpr int kReadTimeoutMs = 1000;

// ---- the run ----------------------------------------------------------------------------------

// After every block started: the listeners of both server pools start.
void NetRunStarted();
// After every block stopped: listeners off, every pool emptied.
void NetRunStopped();
// After every block started: waits (real time) until no client of either pool is still
// connecting, at most `limit`; true when none is. The clients connect in parallel, so the wait
// is that of the slowest one.
bool WaitForConnections(std::chrono::milliseconds limit);
// The longest time a client's connection attempt may take (the devices' 20 s); the command-line
// tool waits for it, so that its runs do not depend on the network's speed.
constexpr std::chrono::milliseconds kConnectTimeout{20000};
// What the program's Start waits for the clients: a loopback or LAN peer is connected before
// the first step, a host that does not answer holds the start no longer.
constexpr std::chrono::milliseconds kStartConnectWait{300};

// Bytes the I/O thread has sent and received since the program started (tests wait on them).
struct Traffic {
  std::atomic<uint64_t> Sent{0}, Received{0}, Events{0};
  // Connections, writes and receptions asked for by the devices.
  std::atomic<uint64_t> Asked{0};
};
Traffic& NetTraffic();
// Runs everything posted to the I/O thread before this call (tests).
void Flush();
// For runs faster than the network (the command-line tool): once something was sent since the
// last call, or while a client connects or waits for a reception, waits until nothing more has
// arrived for 10 ms and nobody waits, at most `limit` of real time.
void Settle(std::chrono::milliseconds limit);

}  // namespace net
