#pragma once
// A scripted serial device for tests: the far end of a pseudo-terminal pair. The program opens
// the near end by its path (`Path()`, or mapped to a COM number by the constructor); the
// responder reads what the program sends, matches it against a table of requests and answers.
//
//   SerialResponder peer(3);                                  // COM3 opens the pty
//   peer.On(Hex("01 77 0D"), Answer().Send("A5").Send({0x06}));  // request -> answer
//   peer.On(Hex("01 57 ?? ?? 0D"), Answer().Send({0x06}));       // ?? matches any byte
//   peer.On(Hex("01 61 ?? 0D"), Answer().Send("3F").Hold().Send("F\x06"));  // split answer
//   peer.On("D", Answer::Silence(), /*uses=*/0);                  // never answered
//   ... run the device ...
//   EXPECT_TRUE(peer.WaitForRequests(2));
//   EXPECT_EQ(peer.RequestLog(), (std::vector<std::string>{"01 77 0D", "01 57 46 35 0D"}));
//
// Matching: received bytes collect in a buffer; the first rule (in table order, rules whose uses
// are spent left out) whose pattern matches the buffer's head takes those bytes and queues its
// answer. While the head is a beginning of some pattern the responder waits for more bytes;
// otherwise the head byte matches nothing, is logged as unmatched and dropped.
//
// Answers run on their own thread, in order, step by step: bytes (fixed or computed from the
// request), a real-time pause (for peers of another process, such as quandrel-cli runs), a hold
// that waits until the test calls `Release` (so a test splits an answer between two device steps
// without depending on timing), and a hang-up. Garbage is just bytes; silence is an answer of
// no steps.
//
// Everything the responder saw and did is logged: `Log()` has one line per event, "> hex" for a
// matched request, "? hex" for an unmatched byte, "< hex" for bytes sent, "hangup".
//
// Pseudo-terminals carry bytes only: no modem lines, no baud rate (the line settings the program
// applies are accepted and ignored).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"

namespace responder {

using Bytes = std::vector<uint8_t>;

// "01 57 ?? 0D": hex bytes separated by blanks, "??" for any byte (as -1).
inline std::vector<int> Hex(std::string_view text) {
  std::vector<int> out;
  size_t i = 0;
  auto hexval = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i] == '?' && text[i + 1] == '?') {
      out.push_back(-1);
    } else if (i + 1 < text.size() && hexval(text[i]) >= 0 && hexval(text[i + 1]) >= 0) {
      out.push_back(hexval(text[i]) * 16 + hexval(text[i + 1]));
    } else {
      return {};  // a typing error in a test table matches nothing
    }
    i += 2;
  }
  return out;
}
// The bytes of a text as a pattern.
inline std::vector<int> Text(std::string_view text) {
  std::vector<int> out;
  for (char c : text) out.push_back((uint8_t)c);
  return out;
}
inline std::vector<int> Pattern(const Bytes& bytes) {
  return std::vector<int>(bytes.begin(), bytes.end());
}
inline Bytes HexBytes(std::string_view text) {
  Bytes out;
  for (int v : Hex(text)) out.push_back((uint8_t)(v < 0 ? 0 : v));
  return out;
}
inline std::string HexText(const Bytes& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

class Answer {
public:
  struct Step {
    enum Kind { SendBytes, Compute, PauseMs, HoldUntilReleased, HangUp } kind;
    Bytes bytes;
    std::function<Bytes(const Bytes& request)> compute;
    int ms = 0;
  };
  // No answer at all.
  static Answer Silence() { return Answer(); }

  Answer& Send(const Bytes& bytes) {
    steps_.push_back({Step::SendBytes, bytes, {}, 0});
    return *this;
  }
  Answer& Send(std::string_view text) { return Send(Bytes(text.begin(), text.end())); }
  Answer& Send(std::initializer_list<uint8_t> bytes) { return Send(Bytes(bytes)); }
  // Bytes made from the request that matched (echoes, answers that depend on what was asked).
  Answer& Compute(std::function<Bytes(const Bytes& request)> f) {
    steps_.push_back({Step::Compute, {}, std::move(f), 0});
    return *this;
  }
  // Every byte on its own, with a real-time pause of `ms` between them (for runs of another
  // process; tests of the program's own steps split with Hold).
  Answer& Trickle(const Bytes& bytes, int ms) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i) Pause(ms);
      Send(Bytes{bytes[i]});
    }
    return *this;
  }
  Answer& Pause(int ms) {
    steps_.push_back({Step::PauseMs, {}, {}, ms});
    return *this;
  }
  // Waits until the test calls Release.
  Answer& Hold() {
    steps_.push_back({Step::HoldUntilReleased, {}, {}, 0});
    return *this;
  }
  // Closes the far end: the program's next read or write fails as on a pulled cable.
  Answer& HangUp() {
    steps_.push_back({Step::HangUp, {}, {}, 0});
    return *this;
  }
  const std::vector<Step>& Steps() const { return steps_; }

private:
  std::vector<Step> steps_;
};

class SerialResponder {
public:
  // A pty pair; `com` > 0 also makes that COM number open it.
  explicit SerialResponder(int com = 0) {
    char name[128];
    termios t{};
    cfmakeraw(&t);
    if (openpty(&master_, &slave_, name, &t, nullptr) != 0) return;
    path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe(wake_) != 0) return;
    if (com > 0) {
      serial::SetComPathOverride(com, path_);
      com_ = com;
    }
    reader_ = std::thread([this] { ReadLoop(); });
    answerer_ = std::thread([this] { AnswerLoop(); });
  }
  ~SerialResponder() {
    {
      std::lock_guard l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (reader_.joinable()) reader_.join();
    if (answerer_.joinable()) answerer_.join();
    for (int fd : {master_, slave_, wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
    if (com_ > 0) serial::SetComPathOverride(com_, "");
  }
  SerialResponder(const SerialResponder&) = delete;
  SerialResponder& operator=(const SerialResponder&) = delete;

  bool Ok() const { return reader_.joinable(); }
  const std::string& Path() const { return path_; }

  // Adds a rule behind the others; `uses` 0 answers every time, n only the first n times.
  void On(std::vector<int> pattern, Answer answer, int uses = 0) {
    std::lock_guard l(m_);
    rules_.push_back({std::move(pattern), std::move(answer), uses, 0, -1});
  }
  void On(std::string_view text, Answer answer, int uses = 0) {
    On(Text(text), std::move(answer), uses);
  }
  // Any bytes up to and including `terminator` (a text command of whatever content); put it
  // behind the rules for particular commands.
  void OnUntil(uint8_t terminator, Answer answer, int uses = 0) {
    std::lock_guard l(m_);
    rules_.push_back({{}, std::move(answer), uses, 0, terminator});
  }
  // Drops every rule (a test changes what the device says).
  void ClearRules() {
    std::lock_guard l(m_);
    rules_.clear();
  }
  // Sends bytes now, unasked (devices that talk on their own).
  void Send(const Bytes& bytes) {
    std::lock_guard l(m_);
    jobs_.push_back({Bytes{}, Answer().Send(bytes)});
    cv_.notify_all();
  }
  // Hangs up now, after the answers queued before.
  void HangUp() {
    std::lock_guard l(m_);
    jobs_.push_back({Bytes{}, Answer().HangUp()});
    cv_.notify_all();
  }
  // Lets `n` held answers go on.
  void Release(int n = 1) {
    std::lock_guard l(m_);
    releases_ += n;
    // The held answer counts as running again at once, so a wait for the answers sees its rest.
    holding_ = false;
    cv_.notify_all();
  }

  // While held, answers to requests wait in their queue (unasked bytes from Send go out at
  // once): a step then never sees an answer to a request it made itself, whatever the speed
  // of the machine, as on a real line where an answer takes milliseconds.
  void HoldAnswers(bool hold) {
    std::lock_guard l(m_);
    holdAnswers_ = hold;
    cv_.notify_all();
  }

  // ---- what happened ----
  Bytes Received() const {
    std::lock_guard l(m_);
    return received_;
  }
  std::vector<Bytes> Requests() const {
    std::lock_guard l(m_);
    return requests_;
  }
  // The matched requests as hex texts.
  std::vector<std::string> RequestLog() const {
    std::vector<std::string> out;
    for (const Bytes& r : Requests()) out.push_back(HexText(r));
    return out;
  }
  std::vector<std::string> Log() const {
    std::lock_guard l(m_);
    return log_;
  }
  // The log, one line per event, in a file (for runs of another process).
  bool WriteLog(const std::string& file) const {
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : Log()) out << line << '\n';
    return (bool)out;
  }
  // Bytes written to the program so far.
  uint64_t SentCount() const {
    std::lock_guard l(m_);
    return sent_;
  }
  size_t Unmatched() const {
    std::lock_guard l(m_);
    return unmatched_;
  }
  // Answers queued or running.
  bool Busy() const {
    std::lock_guard l(m_);
    return !jobs_.empty() || answering_;
  }

  // Waits (at most `ms` of real time: the program's bytes arrive when another thread writes
  // them) until the condition holds; true when it did.
  bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    // Woken by the responder's own events; conditions on the program's side are looked at
    // again every millisecond.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock l(m_);
    for (;;) {
      l.unlock();
      bool d = done();
      l.lock();
      if (d) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      cv_.wait_for(l, std::chrono::milliseconds(1));
    }
  }
  bool WaitForRequests(size_t n, int ms = 5000) {
    return WaitUntil([&] { return Requests().size() >= n; }, ms);
  }
  bool WaitForBytes(size_t n, int ms = 5000) {
    return WaitUntil([&] { return Received().size() >= n; }, ms);
  }
  // Every queued answer sent (or held).
  bool WaitAnswered(int ms = 5000) {
    return WaitUntil(
        [&] {
          std::lock_guard l(m_);
          return jobs_.empty() && (!answering_ || holding_);
        },
        ms);
  }

private:
  struct Rule {
    std::vector<int> pattern;
    Answer answer;
    int uses, used;
    int until;  // >= 0: the rule takes everything up to this byte
  };
  struct Job {
    Bytes request;
    Answer answer;
  };

  static bool Matches(const std::vector<int>& p, const Bytes& buf, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] >= 0 && p[i] != buf[i]) return false;
    return true;
  }

  // Called with the lock held after bytes were added to the buffer.
  void MatchBuffer() {
    for (;;) {
      if (buffer_.empty()) return;
      bool waiting = false, matched = false;
      for (Rule& r : rules_) {
        if (r.uses > 0 && r.used >= r.uses) continue;
        size_t length = r.pattern.size();
        if (r.until >= 0) {
          auto end = std::find(buffer_.begin(), buffer_.end(), (uint8_t)r.until);
          if (end == buffer_.end()) {
            waiting = true;
            continue;
          }
          length = (size_t)(end - buffer_.begin()) + 1;
        } else if (r.pattern.empty()) {
          continue;
        }
        if (length <= buffer_.size()) {
          if (r.until < 0 && !Matches(r.pattern, buffer_, length)) continue;
          Bytes req(buffer_.begin(), buffer_.begin() + (long)length);
          buffer_.erase(buffer_.begin(), buffer_.begin() + (long)length);
          ++r.used;
          requests_.push_back(req);
          log_.push_back("> " + HexText(req));
          if (!r.answer.Steps().empty()) jobs_.push_back({req, r.answer});
          matched = true;
          break;
        }
        if (Matches(r.pattern, buffer_, buffer_.size())) waiting = true;
      }
      if (matched) continue;
      if (waiting) return;
      log_.push_back("? " + HexText(Bytes{buffer_.front()}));
      ++unmatched_;
      buffer_.erase(buffer_.begin());
    }
  }

  void ReadLoop() {
    uint8_t buf[512];
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      {
        std::lock_guard l(m_);
        if (stop_ || master_ < 0) return;
      }
      if (r <= 0) continue;
      if (fds[1].revents) return;  // woken to stop
      if (fds[0].revents & (POLLERR | POLLNVAL)) return;
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // Nobody holds the near end (our own slave descriptor keeps it open, so this is a
        // hang-up): nothing more to read.
        if (n < 0 && errno == EIO) return;
        continue;
      }
      {
        std::lock_guard l(m_);
        received_.insert(received_.end(), buf, buf + n);
        buffer_.insert(buffer_.end(), buf, buf + n);
        MatchBuffer();
      }
      cv_.notify_all();
    }
  }

  void WriteAll(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      int fd;
      {
        std::lock_guard l(m_);
        if (stop_ || master_ < 0) return;
        fd = master_;
      }
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += (size_t)n;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 50);
        continue;
      }
      return;
    }
    std::lock_guard l(m_);
    sent_ += bytes.size();
    log_.push_back("< " + HexText(bytes));
  }

  void AnswerLoop() {
    std::unique_lock l(m_);
    for (;;) {
      cv_.wait(l, [&] {
        return stop_ || (!jobs_.empty() && (!holdAnswers_ || jobs_.front().request.empty()));
      });
      if (stop_) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      answering_ = true;
      for (const Answer::Step& s : job.answer.Steps()) {
        if (stop_) return;
        switch (s.kind) {
          case Answer::Step::SendBytes:
          case Answer::Step::Compute: {
            Bytes out = s.kind == Answer::Step::SendBytes ? s.bytes : s.compute(job.request);
            l.unlock();
            WriteAll(out);
            l.lock();
            break;
          }
          case Answer::Step::PauseMs:
            cv_.wait_for(l, std::chrono::milliseconds(s.ms), [&] { return stop_; });
            break;
          case Answer::Step::HoldUntilReleased:
            holding_ = true;
            cv_.notify_all();
            cv_.wait(l, [&] { return stop_ || releases_ > 0; });
            holding_ = false;
            if (releases_ > 0) --releases_;
            break;
          case Answer::Step::HangUp:
            if (master_ >= 0) ::close(master_);
            master_ = -1;
            log_.push_back("hangup");
            if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
            break;
        }
      }
      answering_ = false;
      cv_.notify_all();
    }
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Rule> rules_;
  std::deque<Job> jobs_;
  Bytes received_, buffer_;
  std::vector<Bytes> requests_;
  std::vector<std::string> log_;
  size_t unmatched_ = 0;
  uint64_t sent_ = 0;
  int releases_ = 0;
  bool stop_ = false, answering_ = false, holding_ = false, holdAnswers_ = false;
  int master_ = -1, slave_ = -1, com_ = 0;
  int wake_[2] = {-1, -1};
  std::string path_;
  std::thread reader_, answerer_;
};

}  // namespace responder
