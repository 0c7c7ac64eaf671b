#include "drivers/net/NetPools.h"

#include <algorithm>
#include <asio.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <optional>
#include <thread>

#include "platform/TimeSource.h"

namespace net {

using asio::ip::tcp;

namespace {
TServers valueServers;
TClients valueClients;
TPureServers pureServers;
TPureClients pureClients;
}  // namespace

TServers& ValueServers() { return valueServers; }
TClients& ValueClients() { return valueClients; }
TPureServers& PureServers() { return pureServers; }
TPureClients& PureClients() { return pureClients; }

Traffic& NetTraffic() {
  static Traffic t;
  return t;
}

namespace {

// Bytes a connection keeps unread before it stops reading from its socket (the peer then
// waits on TCP's own flow control), and bytes it queues for writing before it gives up on a
// peer that does not read.
constexpr size_t kMaxBuffered = 256 * 1024;
constexpr size_t kMaxQueued = 4 * 1024 * 1024;

class IoThread {
public:
  IoThread() : guard_(asio::make_work_guard(ctx_)) {
    thread_ = std::thread([this] {
      for (;;) {
        try {
          ctx_.run();
          return;
        } catch (...) {
          // A failing handler must not end the thread that serves every other socket.
        }
      }
    });
  }
  ~IoThread() {
    guard_.reset();
    ctx_.stop();
    if (thread_.joinable()) thread_.join();
  }
  asio::io_context& Context() { return ctx_; }

private:
  asio::io_context ctx_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
};

// Never destroyed: pools of static lifetime still post to it while the program ends.
IoThread& Io() {
  static IoThread* io = new IoThread;
  return *io;
}

template <class F>
void Post(F&& f) {
  asio::post(Io().Context(), std::forward<F>(f));
}

// One TCP connection on the I/O thread: what it read waits in `In` for whoever consumes it.
struct Conn : std::enable_shared_from_this<Conn> {
  explicit Conn(tcp::socket s) : Socket(std::move(s)) {}
  tcp::socket Socket;
  std::string In;
  std::function<void()> OnData;
  std::function<void()> OnClose;
  bool Open = true;

  void Start() {
    asio::error_code ec;
    Socket.set_option(tcp::no_delay(true), ec);
    Read();
  }
  void Read() {
    if (!Open || reading_ || In.size() >= kMaxBuffered) return;
    reading_ = true;
    auto self = shared_from_this();
    Socket.async_read_some(asio::buffer(chunk_), [self](const asio::error_code& ec, size_t n) {
      self->reading_ = false;
      if (ec) {
        self->Close();
        return;
      }
      NetTraffic().Received += n;
      self->In.append(self->chunk_.data(), n);
      if (self->OnData) self->OnData();
      NetTraffic().Events++;
      self->Read();
    });
  }
  // After a consumer took bytes: reading goes on when it had stopped for a full buffer.
  void Consumed() { Read(); }
  void Write(std::string bytes) {
    if (!Open || bytes.empty()) return;
    queued_ += bytes.size();
    if (queued_ > kMaxQueued) {
      Close();
      return;
    }
    out_.push_back(std::move(bytes));
    if (!writing_) WriteNext();
  }
  // Closes once everything queued is written (at once when nothing is).
  void CloseWhenWritten() {
    if (!writing_) {
      Close();
      return;
    }
    closeWhenWritten_ = true;
  }
  void Close() {
    if (!Open) return;
    Open = false;
    asio::error_code ec;
    Socket.shutdown(tcp::socket::shutdown_both, ec);
    Socket.close(ec);
    // A write under way still refers to its buffer: the queue goes when that write ends.
    if (!writing_) out_.clear();
    auto onClose = std::move(OnClose);
    OnData = nullptr;
    if (onClose) onClose();
    NetTraffic().Events++;
  }

private:
  void WriteNext() {
    if (out_.empty() || !Open) {
      writing_ = false;
      out_.clear();
      if (closeWhenWritten_) Close();
      return;
    }
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(Socket, asio::buffer(out_.front()),
                      [self](const asio::error_code& ec, size_t n) {
                        if (ec) {
                          self->writing_ = false;
                          self->out_.clear();
                          self->Close();
                          return;
                        }
                        NetTraffic().Sent += n;
                        if (self->out_.empty()) return;  // closed meanwhile
                        self->queued_ -= self->out_.front().size();
                        self->out_.pop_front();
                        self->WriteNext();
                      });
  }
  std::array<char, 4096> chunk_{};
  bool reading_ = false;
  bool writing_ = false;
  bool closeWhenWritten_ = false;
  size_t queued_ = 0;
  std::deque<std::string> out_;
};

// One complete reception out of `in`, by the settings. nullopt: not complete yet; a result
// with `unchanged` set ends the reception but leaves the text as it was.
struct RxResult {
  std::string Text;
  bool Unchanged = false;
};
std::optional<RxResult> Extract(std::string& in, const RxSettings& s) {
  switch (s.Mode) {
    case RxMode::Terminator: {
      if (s.Terminator.empty()) {
        if (in.empty()) return std::nullopt;
        char c = in[0];
        in.erase(0, 1);
        return RxResult{c == 0 ? std::string() : std::string(1, c)};
      }
      size_t pos = in.find(s.Terminator);
      if (pos == std::string::npos || pos > kMaxLineLength) {
        if (in.size() <= kMaxLineLength + s.Terminator.size()) return std::nullopt;
        // Longer than any line may be: the bytes go and the reception ends with nothing.
        in.clear();
        return RxResult{{}, true};
      }
      std::string line = in.substr(0, pos);
      in.erase(0, pos + s.Terminator.size());
      if (s.Terminator == "\n" && !line.empty() && line.back() == '\r') line.pop_back();
      return RxResult{std::move(line)};
    }
    case RxMode::Fixed: {
      size_t n = (size_t)std::clamp(s.FrameLength, 1, kMaxFrameLength);
      if (in.size() < n) return std::nullopt;
      std::string frame = in.substr(0, n);
      in.erase(0, n);
      return RxResult{std::move(frame)};
    }
    case RxMode::ModbusFrame: {
      if (in.size() < 6) return std::nullopt;
      size_t length = ((size_t)(uint8_t)in[4] << 8) | (uint8_t)in[5];
      if (length < 2 || length > 254) {
        // No Modbus frame: nothing of it can be trusted, not even where the next one starts.
        in.clear();
        return RxResult{};
      }
      if (in.size() < 6 + length) return std::nullopt;
      std::string frame = in.substr(0, 6 + length);
      in.erase(0, 6 + length);
      return RxResult{std::move(frame)};
    }
  }
  return std::nullopt;
}

// What a reception that failed (peer gone, time-out) leaves: a Modbus reception and a line
// reception give an empty text, the others the previous text.
const std::string* FailedText(const RxSettings& s) {
  static const std::string empty;
  if (s.Mode == RxMode::ModbusFrame) return &empty;
  return nullptr;
}

std::string ErrorText(const asio::error_code& ec) { return ec.message(); }

// With QD_NET_LOOPBACK_ONLY set (every test sets it), connections go only to this machine's
// loopback addresses: a device's default address elsewhere is never contacted from a test.
bool LoopbackOnly() {
  static const bool only = [] {
    const char* v = std::getenv("QD_NET_LOOPBACK_ONLY");
    return v && *v && std::string(v) != "0";
  }();
  return only;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  asio::error_code ec;
  asio::ip::address a = asio::ip::make_address(host, ec);
  return !ec && a.is_loopback();
}

}  // namespace

// ---- packets ----------------------------------------------------------------------------------

std::array<uint8_t, kPacketSize> EncodePacket(const ChannelPacket& p) {
  std::array<uint8_t, kPacketSize> b{};
  static_assert(sizeof(long double) >= 10);
  std::memcpy(b.data(), &p.Value, 10);
  b[10] = p.Kind;
  b[11] = p.Channel;
  return b;
}

ChannelPacket DecodePacket(const uint8_t* bytes) {
  ChannelPacket p;
  long double v = 0;
  std::memcpy(&v, bytes, 10);
  p.Value = v;
  p.Kind = bytes[10];
  p.Channel = bytes[11];
  return p;
}

// ---- listeners --------------------------------------------------------------------------------

namespace {

// A listener with its connections; what a connection reads goes to `onData`.
//
// A failed accept (out of descriptors, out of buffers, a connection aborted before it was taken)
// never ends the listener: it tries again after a pause and says meanwhile why it is down. Past
// `kMaxServerConnections` a new client is closed at once, so that no peer can take every
// descriptor of the program.
struct Listener : std::enable_shared_from_this<Listener> {
  explicit Listener(Word p) : Port(p), Acceptor(Io().Context()), Retry(Io().Context()) {}
  Word Port;
  tcp::acceptor Acceptor;
  asio::steady_timer Retry;
  std::vector<std::shared_ptr<Conn>> Conns;  // I/O thread only
  std::atomic<int> Count{0};
  mutable std::mutex ErrorLock;
  std::string Error;      // the listener could not start
  std::string DownError;  // accepting fails at the moment
  std::function<void(Conn&)> OnData;

  void Start() {
    if (Acceptor.is_open()) return;
    asio::error_code ec;
    tcp::endpoint ep(tcp::v4(), Port);
    Acceptor.open(ep.protocol(), ec);
    if (!ec) Acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) Acceptor.bind(ep, ec);
    if (!ec) Acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      asio::error_code ignored;
      Acceptor.close(ignored);
      std::lock_guard<std::mutex> l(ErrorLock);
      Error = "TCP port " + std::to_string(Port) + ": " + ErrorText(ec);
      return;
    }
    Accept();
  }
  void Accept() {
    auto self = shared_from_this();
    Acceptor.async_accept([self](const asio::error_code& ec, tcp::socket s) {
      if (!self->Acceptor.is_open() || ec == asio::error::operation_aborted) return;  // stopped
      if (ec) {
        self->AcceptFailed(ec);
        return;
      }
      self->SetDown({});
      if (self->Conns.size() >= kMaxServerConnections) {
        asio::error_code ignored;
        s.close(ignored);
        self->Accept();
        return;
      }
      auto c = std::make_shared<Conn>(std::move(s));
      std::weak_ptr<Conn> wc = c;
      c->OnData = [self, wc] {
        if (auto c = wc.lock(); c && self->OnData) self->OnData(*c);
      };
      c->OnClose = [self, wc] {
        auto c = wc.lock();
        auto& v = self->Conns;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        self->Count = (int)v.size();
      };
      self->Conns.push_back(c);
      self->Count = (int)self->Conns.size();
      c->Start();
      self->Accept();
    });
  }
  // Every accept error is taken for a passing one (descriptors and buffers come back when
  // connections end): the listener waits and accepts again.
  void AcceptFailed(const asio::error_code& ec) {
    SetDown("TCP port " + std::to_string(Port) + ": " + ErrorText(ec));
    NetTraffic().Events++;
    Retry.expires_after(kAcceptRetryPause);
    auto self = shared_from_this();
    Retry.async_wait([self](const asio::error_code& ec) {
      if (ec || !self->Acceptor.is_open()) return;
      self->Accept();
    });
  }
  void SetDown(std::string text) {
    std::lock_guard<std::mutex> l(ErrorLock);
    DownError = std::move(text);
  }
  void Stop() {
    asio::error_code ec;
    Acceptor.close(ec);
    Retry.cancel();
    SetDown({});
    auto conns = Conns;
    for (auto& c : conns) c->Close();
    Conns.clear();
    Count = 0;
  }
  void WriteToAll(const std::string& bytes) {
    auto conns = Conns;
    for (auto& c : conns) c->Write(bytes);
  }
  std::string ListenError() const {
    std::lock_guard<std::mutex> l(ErrorLock);
    return Error.empty() ? DownError : Error;
  }
};

// A client connection that (re)connects on request.
struct Connector : std::enable_shared_from_this<Connector> {
  Connector(std::string h, Word p)
      : Host(std::move(h)), Port(p), Resolver(Io().Context()), Timer(Io().Context()) {}
  enum State { Idle, Connecting, Up };
  std::string Host;
  Word Port;
  tcp::resolver Resolver;
  asio::steady_timer Timer;
  std::shared_ptr<Conn> C;  // I/O thread only
  std::atomic<int> St{Idle};
  std::function<void(Conn&)> OnData;
  std::function<void()> OnDown;
  uint64_t attempt_ = 0;

  // GUI thread.
  void Connect(int timeoutMs) {
    int idle = Idle;
    if (!St.compare_exchange_strong(idle, Connecting)) return;
    NetTraffic().Asked++;
    auto self = shared_from_this();
    Post([self, timeoutMs] { self->Begin(timeoutMs); });
  }
  void Disconnect() {
    St = Idle;
    auto self = shared_from_this();
    Post([self] { self->Drop(); });
  }

  // I/O thread.
  void Begin(int timeoutMs) {
    St = Connecting;
    if (C) {
      St = Up;
      return;
    }
    uint64_t attempt = ++attempt_;
    auto self = shared_from_this();
    if (LoopbackOnly() && !IsLoopbackHost(Host)) {
      St = Idle;
      return;
    }
    Timer.expires_after(std::chrono::milliseconds(std::max(1, timeoutMs)));
    Timer.async_wait([self, attempt](const asio::error_code& ec) {
      if (ec || attempt != self->attempt_ || self->C) return;
      self->Resolver.cancel();
      self->attempt_++;
      self->St = Idle;
    });
    Resolver.async_resolve(
        Host, std::to_string(Port),
        [self, attempt](const asio::error_code& ec, tcp::resolver::results_type r) {
          if (attempt != self->attempt_) return;
          if (ec) {
            self->Fail(attempt);
            return;
          }
          auto sock = std::make_shared<tcp::socket>(Io().Context());
          asio::async_connect(
              *sock, r, [self, attempt, sock](const asio::error_code& ec, const tcp::endpoint&) {
                if (attempt != self->attempt_) {
                  asio::error_code ignored;
                  sock->close(ignored);
                  return;
                }
                if (ec) {
                  self->Fail(attempt);
                  return;
                }
                self->Timer.cancel();
                auto c = std::make_shared<Conn>(std::move(*sock));
                std::weak_ptr<Conn> wc = c;
                c->OnData = [self, wc] {
                  if (auto c = wc.lock(); c && self->OnData) self->OnData(*c);
                };
                c->OnClose = [self, wc] {
                  if (self->C != wc.lock()) return;
                  self->C = nullptr;
                  self->St = Idle;
                  if (self->OnDown) self->OnDown();
                };
                self->C = c;
                self->St = Up;
                c->Start();
              });
        });
    // A cancelled resolve still calls back; a stale attempt is ignored there.
  }
  void Fail(uint64_t attempt) {
    if (attempt != attempt_) return;
    Timer.cancel();
    St = Idle;
  }
  void Drop() {
    attempt_++;
    St = Idle;
    Timer.cancel();
    Resolver.cancel();
    if (auto c = C) {
      C = nullptr;
      c->OnClose = nullptr;
      c->OnData = nullptr;
      // What the device wrote last (a farewell line) still goes out.
      c->CloseWhenWritten();
      if (OnDown) OnDown();
    }
  }
  void Write(std::string bytes) {
    // Held here: a write that overflows closes the connection, which lets go of C.
    if (auto c = C) c->Write(std::move(bytes));
  }
};

}  // namespace

// ---- value channels ---------------------------------------------------------------------------

namespace {
// A server's listener starts or stops on the network thread.
void SetListening(const std::shared_ptr<Listener>& l, bool active) {
  if (active) Post([l] { l->Start(); });
  else Post([l] { l->Stop(); });
}
// One write to every client of a listener, on the network thread.
void WriteToAllOf(const std::shared_ptr<Listener>& l, const std::string& bytes) {
  Post([l, bytes] { l->WriteToAll(bytes); });
}
}  // namespace

struct TQDServer::Impl {
  std::shared_ptr<Listener> L;
  std::array<std::atomic<double>, 256> Values{};
  std::atomic<int> Selected{-1};
};

TQDServer::TQDServer(Word port) : port_(port), impl_(std::make_shared<Impl>()) {
  for (auto& v : impl_->Values) v = 0.0;
  impl_->L = std::make_shared<Listener>(port);
  std::weak_ptr<Impl> wi = impl_;
  impl_->L->OnData = [wi](Conn& c) {
    auto i = wi.lock();
    if (!i) return;
    size_t used = 0;
    while (c.In.size() - used >= kPacketSize) {
      ChannelPacket p = DecodePacket((const uint8_t*)c.In.data() + used);
      used += kPacketSize;
      if (p.Kind == 0) i->Values[p.Channel] = (double)p.Value;
      else if (p.Kind == 1) i->Selected = p.Channel;
    }
    c.In.erase(0, used);
    c.Consumed();
  };
}

TQDServer::~TQDServer() {
  auto l = impl_->L;
  Post([l] {
    l->OnData = nullptr;
    l->Stop();
  });
}

double TQDServer::Value(int channel) const {
  return impl_->Values[(size_t)(channel & 0xFF)].load();
}
int TQDServer::Selected() const { return impl_->Selected.load(); }
bool TQDServer::TakeSelected(int channel) {
  int expected = channel;
  return impl_->Selected.compare_exchange_strong(expected, -1);
}
int TQDServer::ConnectionCount() const { return impl_->L->Count.load(); }
void TQDServer::SendToAll(const ChannelPacket& p) {
  NetTraffic().Asked++;
  auto b = EncodePacket(p);
  std::string bytes((const char*)b.data(), b.size());
  WriteToAllOf(impl_->L, bytes);
}
std::string TQDServer::ListenError() const { return impl_->L->ListenError(); }
void TQDServer::SetActive(bool active) { SetListening(impl_->L, active); }

struct TQDClient::Impl {
  std::shared_ptr<Connector> K;
  std::array<std::atomic<double>, 256> Values{};
  std::atomic<bool> Awaiting{false};
};

TQDClient::TQDClient(Word port, std::string host)
    : port_(port), host_(std::move(host)), impl_(std::make_shared<Impl>()) {
  for (auto& v : impl_->Values) v = 0.0;
  impl_->K = std::make_shared<Connector>(host_, port);
  std::weak_ptr<Impl> wi = impl_;
  impl_->K->OnData = [wi](Conn& c) {
    auto i = wi.lock();
    if (!i) return;
    size_t used = 0;
    while (c.In.size() - used >= kPacketSize) {
      ChannelPacket p = DecodePacket((const uint8_t*)c.In.data() + used);
      used += kPacketSize;
      if (p.Kind == 0) {
        i->Values[p.Channel] = (double)p.Value;
        i->Awaiting = false;
      }
    }
    c.In.erase(0, used);
    c.Consumed();
  };
  // A record cut off by the peer's leaving is dropped with the connection.
}

// The handlers hold the client's state only weakly: once it is gone they do nothing.
TQDClient::~TQDClient() { impl_->K->Disconnect(); }

bool TQDClient::Connected() const { return impl_->K->St.load() == Connector::Up; }
bool TQDClient::Connecting() const { return impl_->K->St.load() == Connector::Connecting; }
void TQDClient::Connect(int timeoutMs) { impl_->K->Connect(timeoutMs); }
void TQDClient::Disconnect() { impl_->K->Disconnect(); }
double TQDClient::Value(int channel) const {
  return impl_->Values[(size_t)(channel & 0xFF)].load();
}
bool TQDClient::Send(const ChannelPacket& p) {
  if (!Connected()) return false;
  NetTraffic().Asked++;
  if (p.Kind == 1) impl_->Awaiting = true;
  auto b = EncodePacket(p);
  std::string bytes((const char*)b.data(), b.size());
  auto k = impl_->K;
  Post([k, bytes] { k->Write(bytes); });
  return true;
}

TQDClient& TClients::ClientFor(Word port, const std::string& host) {
  for (auto& c : clients_)
    if (c->Port() == port && c->Host() == host) {
      c->SetReader(true);
      return *c;
    }
  clients_.push_back(std::make_unique<TQDClient>(port, host));
  clients_.back()->SetReader(true);
  return *clients_.back();
}
void TClients::Clear() { clients_.clear(); }

bool TQDClient::Awaiting() const { return Connected() && impl_->Awaiting.load(); }

bool TClients::Waiting() const {
  for (const auto& c : clients_)
    if (c->Connecting()) return true;
  return false;
}

bool TClients::Awaiting() const {
  for (const auto& c : clients_)
    if (c->Connecting() || c->Awaiting()) return true;
  return false;
}

// ---- receptions -------------------------------------------------------------------------------

uint64_t TReception::Arm(const RxSettings& s, int timeoutMs) {
  std::lock_guard<std::mutex> l(m_);
  armed_ = true;
  settings_ = s;
  timeoutMs_ = timeoutMs;
  armedAt_ = timing::Time().TickCount();
  return ++id_;
}

bool TReception::Armed() {
  std::lock_guard<std::mutex> l(m_);
  if (armed_ && timeoutMs_ > 0 && timing::Time().TickCount() - armedAt_ >= (uint64_t)timeoutMs_) {
    // A line reception that times out yields an empty line, a Modbus one no frame; a
    // reception of fixed length or of one byte fails and keeps the text.
    if (settings_.Mode == RxMode::ModbusFrame ||
        (settings_.Mode == RxMode::Terminator && !settings_.Terminator.empty()))
      received_.clear();
    armed_ = false;
  }
  return armed_;
}

std::string TReception::Received() const {
  std::lock_guard<std::mutex> l(m_);
  return received_;
}

void TReception::SetReceived(std::string text) {
  std::lock_guard<std::mutex> l(m_);
  received_ = std::move(text);
}

void TReception::Finish(uint64_t id, const std::string* text) {
  std::lock_guard<std::mutex> l(m_);
  if (!armed_ || id != id_) return;
  if (text) received_ = *text;
  armed_ = false;
}

bool TReception::Pending(uint64_t& id, RxSettings& s) const {
  std::lock_guard<std::mutex> l(m_);
  if (!armed_) return false;
  id = id_;
  s = settings_;
  return true;
}

void TReception::Disarm() {
  std::lock_guard<std::mutex> l(m_);
  armed_ = false;
}

namespace {
// Ends the armed reception of `rx` from the bytes of `c`, when they complete one.
bool TryReceive(TReception& rx, Conn& c) {
  uint64_t id;
  RxSettings s;
  if (!rx.Pending(id, s)) return false;
  std::optional<RxResult> r = Extract(c.In, s);
  c.Consumed();
  if (!r) return false;
  rx.Finish(id, r->Unchanged ? nullptr : &r->Text);
  return true;
}
}  // namespace

// ---- text servers -----------------------------------------------------------------------------

struct TPureServer::Impl {
  std::shared_ptr<Listener> L;
  TReception Rx;
};

TPureServer::TPureServer(Word port) : port_(port), impl_(std::make_shared<Impl>()) {
  impl_->L = std::make_shared<Listener>(port);
  std::weak_ptr<Impl> wi = impl_;
  impl_->L->OnData = [wi](Conn& c) {
    if (auto i = wi.lock()) TryReceive(i->Rx, c);
  };
}

TPureServer::~TPureServer() {
  auto l = impl_->L;
  Post([l] {
    l->OnData = nullptr;
    l->Stop();
  });
}

void TPureServer::Arm() {
  impl_->Rx.Arm(Settings, 0);
  std::weak_ptr<Impl> wi = impl_;
  Post([wi] {
    auto i = wi.lock();
    if (!i) return;
    auto conns = i->L->Conns;
    for (auto& c : conns)
      if (TryReceive(i->Rx, *c)) break;
  });
}
bool TPureServer::Armed() { return impl_->Rx.Armed(); }
std::string TPureServer::LastText() const { return impl_->Rx.Received(); }
int TPureServer::ConnectionCount() const { return impl_->L->Count.load(); }
void TPureServer::WriteToAll(const std::string& bytes) {
  NetTraffic().Asked++;
  WriteToAllOf(impl_->L, bytes);
}
std::string TPureServer::ListenError() const { return impl_->L->ListenError(); }
void TPureServer::SetActive(bool active) { SetListening(impl_->L, active); }

// ---- text clients -----------------------------------------------------------------------------

struct TPureClient::Impl {
  std::shared_ptr<Connector> K;
  TReception Rx;
};

TPureClient::TPureClient(Word port, std::string host)
    : port_(port), host_(std::move(host)), impl_(std::make_shared<Impl>()) {
  Settings.Mode = RxMode::Terminator;
  Settings.FrameLength = 0;
  impl_->K = std::make_shared<Connector>(host_, port);
  std::weak_ptr<Impl> wi = impl_;
  impl_->K->OnData = [wi](Conn& c) {
    if (auto i = wi.lock()) TryReceive(i->Rx, c);
  };
  impl_->K->OnDown = [wi] {
    auto i = wi.lock();
    if (!i) return;
    uint64_t id;
    RxSettings s;
    if (i->Rx.Pending(id, s)) i->Rx.Finish(id, FailedText(s));
  };
}

TPureClient::~TPureClient() { impl_->K->Disconnect(); }

bool TPureClient::Connected() const { return impl_->K->St.load() == Connector::Up; }
bool TPureClient::Connecting() const { return impl_->K->St.load() == Connector::Connecting; }
void TPureClient::Connect(int timeoutMs) { impl_->K->Connect(timeoutMs); }
void TPureClient::Disconnect() { impl_->K->Disconnect(); }

bool TPureClient::Write(const std::string& bytes) {
  if (!Connected()) return false;
  NetTraffic().Asked++;
  auto k = impl_->K;
  Post([k, bytes] { k->Write(bytes); });
  return true;
}

void TPureClient::Arm(int timeoutMs) {
  NetTraffic().Asked++;
  impl_->Rx.Arm(Settings, timeoutMs);
  std::weak_ptr<Impl> wi = impl_;
  Post([wi] {
    auto i = wi.lock();
    if (!i) return;
    if (!i->K->C) {
      // Not connected: the reception ends at once.
      uint64_t id;
      RxSettings s;
      if (i->Rx.Pending(id, s)) i->Rx.Finish(id, FailedText(s));
      return;
    }
    TryReceive(i->Rx, *i->K->C);
  });
}
bool TPureClient::Armed() { return impl_->Rx.Armed(); }
std::string TPureClient::Received() const { return impl_->Rx.Received(); }

TPureClient& TPureClients::ClientFor(Word port, const std::string& host) {
  for (auto& c : clients_)
    if (c->Port() == port && c->Host() == host) {
      c->SetThread(true);
      return *c;
    }
  clients_.push_back(std::make_unique<TPureClient>(port, host));
  clients_.back()->SetThread(true);
  return *clients_.back();
}
void TPureClients::Clear() { clients_.clear(); }

bool TPureClients::Waiting() {
  for (auto& c : clients_)
    if (c->Connecting() || (c->Connected() && c->Armed())) return true;
  return false;
}

bool TPureClients::Connecting() const {
  for (const auto& c : clients_)
    if (c->Connecting()) return true;
  return false;
}

// ---- the run ----------------------------------------------------------------------------------

void NetRunStarted() {
  ValueServers().SetActive(true);
  PureServers().SetActive(true);
}

void NetRunStopped() {
  ValueServers().SetActive(false);
  PureServers().SetActive(false);
  ValueServers().Clear();
  ValueClients().Clear();
  PureServers().Clear();
  PureClients().Clear();
}

bool WaitForConnections(std::chrono::milliseconds limit) {
  using clock = std::chrono::steady_clock;
  auto connecting = [] { return ValueClients().Waiting() || PureClients().Connecting(); };
  Flush();
  const auto end = clock::now() + limit;
  while (connecting()) {
    if (clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return true;
}

void Settle(std::chrono::milliseconds limit) {
  using clock = std::chrono::steady_clock;
  static uint64_t settledAsked = 0;
  Flush();
  // A value client's channel request is answered once, however long a loaded peer takes (up to
  // the limit); the quiet time alone would miss an answer slower than it.
  auto waiting = [] { return ValueClients().Awaiting() || PureClients().Waiting(); };
  // Each request and each connection attempt is waited for once.
  if (NetTraffic().Asked.load() == settledAsked) return;
  auto start = clock::now(), lastChange = start;
  uint64_t events = NetTraffic().Events.load();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::microseconds(250));
    auto now = clock::now();
    if (uint64_t e = NetTraffic().Events.load(); e != events) {
      events = e;
      lastChange = now;
    }
    if (now - start >= limit) break;
    if (!waiting() && now - lastChange >= std::chrono::milliseconds(10)) break;
  }
  Flush();
  settledAsked = NetTraffic().Asked.load();
}

void Flush() {
  std::promise<void> done;
  auto f = done.get_future();
  Post([&done] { done.set_value(); });
  f.wait();
}

}  // namespace net
