/*
 * Gives fake vendor libraries scripted answers and a call log. An entry point builds a FakeCall,
 * adds its arguments in order and ends with one of the Return methods; these go through Finish,
 * which logs the call, picks the best matching rule, fills the outputs and may throw or run a
 * callback. Rules come from a script file named in the environment, read on first use, and from
 * QdFake_Script. Rules, log and returned strings sit in one shared State. The library name must be
 * set before a script is read, because sections for other libraries are dropped while parsing.
 */
#include "FakeRuntime.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace qdfake {

// One alternative from the right side of a rule. Values stay as text because only the output slot
// that takes one knows its type.
struct FakeCall::Answer {
  std::string Return;               // empty: 0
  std::vector<std::string> Values;  // output values in order: number, "text" or xHEX
  bool Throws = false;
};

namespace {

struct Rule {
  std::string Name;
  std::vector<std::string> Match;  // leading arguments as logged; "_" matches any
  std::vector<FakeCall::Answer> Answers;
  // Index of the answer for the next matching call; it stops at Answers.size(), and from then on
  // the last answer repeats.
  size_t Next = 0;
};

struct State {
  std::string Library;
  std::vector<Rule> Rules;
  std::string Log;
  // When empty, calls are logged in memory only.
  std::string LogFile;
  bool EnvRead = false;
  // Map nodes do not move, so a returned pointer stays good while other entry points add theirs.
  std::map<std::string, std::string> Strings;  // string results, one per entry point
};

State& S() {
  static State* s = new State;  // never freed: calls may come while the process ends
  return *s;
}

// Ignores case for ASCII letters only, whatever the locale. It serves section names; entry point
// names are compared exactly.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Splits at `sep` outside double quotes.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == sep && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last piece is added even when empty, so "Open=" still yields one answer, which returns 0.
  out.push_back(cur);
  return out;
}

// Whitespace-separated tokens; a double-quoted part stays in one token with its quotes.
std::vector<std::string> Tokens(const std::string& s) {
  // Runs of blanks give no empty tokens, so ParseRule may look at the first character of each one.
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if ((c == ' ' || c == '\t') && !quoted) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string StripComment(const std::string& line) {
  // A '#' or ';' inside quotes is part of the text and does not start a comment.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && (line[i] == '#' || line[i] == ';')) return line.substr(0, i);
  }
  return line;
}

// One rule line; false when it cannot be read.
bool ParseRule(const std::string& line, Rule& rule, std::string& why) {
  // Example: Read(1,_)=5 *10|7 gives the name Read, the patterns "1" and "_", and two answers:
  // first return 5 with output 10, then return 7.
  size_t eq = std::string::npos;
  bool quoted = false;
  int depth = 0;
  for (size_t i = 0; i < line.size() && eq == std::string::npos; ++i) {
    char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // An '=' inside quotes or parentheses belongs to an argument, so only one outside both ends
    // the left side.
    if (c == '=' && depth == 0) eq = i;
  }
  if (eq == std::string::npos) {
    why = "no '='";
    return false;
  }
  std::string key = Trim(line.substr(0, eq));
  size_t open = key.find('(');
  if (open != std::string::npos) {
    if (key.back() != ')') {
      why = "no ')' after the arguments";
      return false;
    }
    std::string inner = key.substr(open + 1, key.size() - open - 2);
    // Empty parentheses must add no pattern: Split would return one empty piece, which no call's
    // first argument equals. "Name()" therefore matches like plain "Name", with any arguments.
    if (!Trim(inner).empty())
      for (const std::string& a : Split(inner, ',')) rule.Match.push_back(Trim(a));
    key = Trim(key.substr(0, open));
  }
  if (key.empty()) {
    why = "no entry point name";
    return false;
  }
  rule.Name = key;
  for (const std::string& alt : Split(line.substr(eq + 1), '|')) {
    FakeCall::Answer a;
    for (const std::string& t : Tokens(alt)) {
      if (t == "!" || t == "throw") {
        a.Throws = true;
      } else if (t[0] == '*') {
        if (t.size() == 1) {
          why = "'*' without a value";
          return false;
        }
        // Quotes are kept, since Finish tells text from xHEX by them.
        a.Values.push_back(t.substr(1));
      } else if (a.Return.empty()) {
        a.Return = t;
      } else {
        why = "two return values in one answer (outputs start with *)";
        return false;
      }
    }
    rule.Answers.push_back(std::move(a));
  }
  return true;
}

// Adds the rules of a script text; the number of the first line that cannot be read, else 0.
int AddScript(const std::string& text, std::string* why = nullptr) {
  // A bad line is skipped and the rest is still read. New rules go behind the existing ones, so on
  // a tie the older rule wins.
  State& s = S();
  std::istringstream in(text);
  std::string line;
  int number = 0, bad = 0;
  // Lines before the first section header count for whichever library reads the script.
  bool mine = true;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number is the line's place in the
    // text.
    ++number;
    line = Trim(StripComment(line));
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string section = Trim(line.substr(1, line.size() - 2));
      mine = section == "*" || SameText(section, s.Library);
      continue;
    }
    // Lines for other libraries are not parsed, so their mistakes are not reported here.
    if (!mine) continue;
    Rule r;
    std::string reason;
    if (!ParseRule(line, r, reason)) {
      if (!bad) {
        bad = number;
        if (why) *why = reason;
      }
      continue;
    }
    s.Rules.push_back(std::move(r));
  }
  return bad;
}

void ReadEnvironment() {
  State& s = S();
  // Set before the file is opened, so an unreadable script is reported once and not again at each
  // call.
  s.EnvRead = true;
  if (const char* log = std::getenv("QD_FAKE_LOG")) s.LogFile = log;
  if (const char* script = std::getenv("QD_FAKE_SCRIPT")) {
    std::ifstream f(script);
    if (!f) {
      std::fprintf(stderr, "fake %s: cannot read the script %s\n", s.Library.c_str(), script);
      return;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    std::string why;
    if (int bad = AddScript(ss.str(), &why))
      std::fprintf(stderr, "fake %s: %s line %d: %s\n", s.Library.c_str(), script, bad,
                   why.c_str());
  }
}

State& Ready() {
  State& s = S();
  if (!s.EnvRead) ReadEnvironment();
  return s;
}

template <class T>
std::string Shortest(T v) {
  // Gives the shortest text that reads back to the same value. The type matters: 0.1 as a float
  // prints "0.1", but widened to double it would print 0.10000000149011612 and miss a pattern of
  // 0.1.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// Kinds 'f' and 'd' are floating point, 4 or else 8 bytes; other kinds are integers of up to 8
// bytes.
void Store(void* p, char kind, int size, const std::string& text) {
  if (kind == 'f' || kind == 'd') {
    double v = std::strtod(text.c_str(), nullptr);
    if (size == 4) {
      float f = float(v);
      std::memcpy(p, &f, 4);
    } else {
      std::memcpy(p, &v, 8);
    }
    return;
  }
  // Base 0 accepts 0x for hex and reads a leading 0 as octal, so "010" is 8. The unsigned path
  // covers values above the signed 64-bit range.
  uint64_t u = text.size() && text[0] == '-' ? uint64_t(std::strtoll(text.c_str(), nullptr, 0))
                                             : std::strtoull(text.c_str(), nullptr, 0);
  // Lets 1.5e3 fill an integer with 1500. Hex is left out because its digits include 'e': 0x1e
  // must stay 30.
  if (text.find_first_of(".eE") != std::string::npos && text.rfind("0x", 0) != 0)
    u = uint64_t(int64_t(std::strtod(text.c_str(), nullptr)));
  std::memcpy(p, &u, size_t(size));  // little-endian: the low bytes
}

}  // namespace

// Uses S() and not Ready(), since reading the environment already needs this name to choose
// sections.
void SetLibraryName(const char* file) { S().Library = file; }

FakeCall::FakeCall(const char* name) : name_(name) {}

FakeCall::~FakeCall() = default;

void FakeCall::In(int64_t v) { args_.push_back(std::to_string(v)); }
void FakeCall::In(uint64_t v) { args_.push_back(std::to_string(v)); }
void FakeCall::In(double v, bool single) {
  args_.push_back(single ? Shortest(float(v)) : Shortest(v));
}
// The quotes are part of the logged argument, so a pattern for a string must be written with them
// too.
void FakeCall::InString(const char* s) {
  args_.push_back(s ? "\"" + std::string(s) + "\"" : std::string("0x0"));
}
void FakeCall::InPointer(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)(uintptr_t)p);
  args_.push_back(buf);
}
void FakeCall::InBytes(const void* p, int64_t count) {
  if (!p) {
    args_.push_back("0x0");
    return;
  }
  args_.push_back("<" + Hex(static_cast<const unsigned char*>(p), size_t(count > 0 ? count : 0)) +
                  ">");
}

// Only notes the target; Finish writes to it, so p must stay valid until then. A plain output is
// logged as "*", an in-out one as "&" with its current values, such as &3:4.
void FakeCall::Out(void* p, char kind, int size, int count, bool inOut) {
  if (!p) {
    // A null pointer gets no slot and so uses up no scripted value; the next output takes it
    // instead.
    args_.push_back("0x0");
    return;
  }
  std::string shown = "*";
  if (inOut) {
    shown = "&";
    for (int i = 0; i < count; ++i) {
      const char* e = static_cast<const char*>(p) + size_t(i) * size_t(size);
      if (i) shown += ":";
      if (kind == 'f' && size == 4) {
        float f;
        std::memcpy(&f, e, 4);
        shown += Shortest(f);
      } else if (kind == 'f' || kind == 'd') {
        double d;
        std::memcpy(&d, e, 8);
        shown += Shortest(d);
      } else {
        uint64_t u = 0;
        std::memcpy(&u, e, size_t(size));
        // Sign-extends narrow integers: 0xFFFE in 2 bytes becomes -2. Size 8 needs none, and a
        // shift by 64 would be undefined.
        if (kind == 'i' && size < 8 && (u >> (size * 8 - 1)) & 1) u |= ~0ull << (size * 8);
        shown += kind == 'i' ? std::to_string(int64_t(u)) : std::to_string(u);
      }
    }
  }
  args_.push_back(shown);
  // The high bit of the kind marks an in-out slot, which Finish leaves alone when the script has
  // no value for it.
  outs_.push_back(OutSlot{p, inOut ? char(kind | 0x80) : kind, size, count, false, 0, false});
}

void FakeCall::OutBytes(void* p, int64_t capacity) {
  if (!p) {
    args_.push_back("0x0");
    return;
  }
  args_.push_back("*");
  outs_.push_back(OutSlot{p, 'b', 1, 1, true, capacity > 0 ? capacity : 0, false});
}

// Logged as hex like an input; without a scripted value the caller's bytes stay as they are.
void FakeCall::InOutBytes(void* p, int64_t count) {
  InBytes(p, count);
  if (p) outs_.push_back(OutSlot{p, 'b', 1, 1, true, count > 0 ? count : 0, true});
}

void FakeCall::InCallback(EnumCallback cb, void* data) {
  args_.push_back(cb ? "@" : "0x0");
  callback_ = cb;
  callbackData_ = data;
}

void FakeCall::Unknown() { args_.push_back("?"); }

// Meant to run once per call, through one of the Return methods: a second run would log again and
// move the rule on to its next answer. Logging comes first, so calls that throw are recorded too.
const FakeCall::Answer* FakeCall::Finish() {
  State& s = Ready();
  std::string line = name_ + "(";
  for (size_t i = 0; i < args_.size(); ++i) line += (i ? "," : "") + args_[i];
  line += ")";
  s.Log += line + "\n";
  // Opened and closed for each call, so the lines written so far survive if the process ends
  // abruptly.
  if (!s.LogFile.empty())
    if (FILE* f = std::fopen(s.LogFile.c_str(), "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  // The rule of this name that matches the most leading arguments; the first of equals.
  Rule* best = nullptr;
  size_t bestScore = 0;
  for (Rule& r : s.Rules) {
    // A rule may name fewer arguments than the call has, but not more.
    if (r.Name != name_ || r.Match.size() > args_.size()) continue;
    size_t score = 0;
    bool ok = true;
    for (size_t i = 0; i < r.Match.size() && ok; ++i) {
      // A wildcard matches without scoring. For Read(1,2) the rule Read scores 0, Read(1,_) scores
      // 1 and Read(1,2) scores 2, so the last one wins.
      if (r.Match[i] == "_") continue;
      ok = r.Match[i] == args_[i];
      ++score;
    }
    if (ok && (!best || score > bestScore)) {
      best = &r;
      bestScore = score;
    }
  }
  const Answer* a = nullptr;
  if (best && !best->Answers.empty()) {
    // With two answers, successive calls get the first, the second, then the second again.
    a = &best->Answers[std::min(best->Next, best->Answers.size() - 1)];
    if (best->Next < best->Answers.size()) ++best->Next;
  }
  // One cursor runs through all slots and on into the callback, so values are used strictly in
  // script order.
  size_t v = 0;
  for (const OutSlot& o : outs_) {
    bool inOut = o.Kind & 0x80;
    char kind = char(o.Kind & 0x7F);
    if (o.Bytes) {
      auto* dst = static_cast<unsigned char*>(o.Ptr);
      std::string val = a && v < a->Values.size() ? a->Values[v++] : std::string();
      // Empty means the script gave no value; a scripted "" still has its quotes here and does
      // overwrite the buffer.
      if (val.empty() && o.KeepUnanswered) continue;
      std::string bytes;
      if (val.size() >= 2 && val.front() == '"' && val.back() == '"') {
        bytes = val.substr(1, val.size() - 2);
        bytes += '\0';
      } else if (!val.empty() && (val[0] == 'x' || val[0] == 'X')) {
        // Takes two digits per byte, so x0aff gives 0A FF; an odd last digit is dropped.
        for (size_t i = 1; i + 1 < val.size(); i += 2)
          bytes += char(std::strtoul(val.substr(i, 2).c_str(), nullptr, 16));
      }
      // With nothing scripted, one zero byte makes the buffer an empty string; the rest of it is
      // not touched.
      if (bytes.empty()) bytes = std::string(1, '\0');
      size_t n = std::min<size_t>(bytes.size(), size_t(o.Capacity));
      std::memcpy(dst, bytes.data(), n);
      continue;
    }
    for (int i = 0; i < o.Count; ++i) {
      void* e = static_cast<char*>(o.Ptr) + size_t(i) * size_t(o.Size);
      if (a && v < a->Values.size()) Store(e, kind, o.Size, a->Values[v++]);
      else if (!inOut) std::memset(e, 0, size_t(o.Size));
    }
  }
  // Thrown after the outputs are filled but before the callback, so a throwing answer enumerates
  // nothing.
  if (a && a->Throws) throw std::runtime_error(s.Library + ": " + name_ + " failed");
  if (callback_ && a) {
    auto text = [](const std::string& t) {
      return t.size() >= 2 && t.front() == '"' && t.back() == '"' ? t.substr(1, t.size() - 2) : t;
    };
    // Values left over after the outputs go to the callback in pairs: *"A" *"x" *"B" calls it with
    // A and x, then with B and an empty detail. A zero result stops it early.
    while (v < a->Values.size()) {
      std::string name = text(a->Values[v++]);
      std::string detail = v < a->Values.size() ? text(a->Values[v++]) : std::string();
      if (!callback_(name.c_str(), detail.c_str(), callbackData_)) break;
    }
  }
  return a;
}

int64_t FakeCall::ReturnInt() {
  const Answer* a = Finish();
  if (!a || a->Return.empty()) return 0;
  const std::string& r = a->Return;
  // Takes the same number forms as Store, so 1e3 returns 1000 and 3.7 returns 3.
  if (r.find_first_of(".eE") != std::string::npos && r.rfind("0x", 0) != 0)
    return int64_t(std::strtod(r.c_str(), nullptr));
  if (r[0] == '-') return std::strtoll(r.c_str(), nullptr, 0);
  return int64_t(std::strtoull(r.c_str(), nullptr, 0));
}

double FakeCall::ReturnFloat() {
  const Answer* a = Finish();
  return a && !a->Return.empty() ? std::strtod(a->Return.c_str(), nullptr) : 0.0;
}

void FakeCall::ReturnVoid() { Finish(); }

// Without a matching rule the result is an empty string, not null. The next call of the same entry
// point overwrites the text.
const char* FakeCall::ReturnString() {
  const Answer* a = Finish();
  std::string r = a ? a->Return : std::string();
  if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
  std::string& kept = S().Strings[name_];  // lives as long as the library
  kept = r;
  return kept.c_str();
}

}  // namespace qdfake

// The interface a test in the same process calls (through dlsym on the same file).
extern "C" {
// Reads the environment again, so variables changed since then take effect. Strings are left alone
// because callers may still hold pointers to them.
__attribute__((visibility("default"))) void QdFake_Reset() {
  qdfake::State& s = qdfake::S();
  s.Rules.clear();
  s.Log.clear();
  s.LogFile.clear();
  qdfake::ReadEnvironment();
}
// Ready runs first, so rules from the environment stand before these. Returns the number of the
// first unreadable line, or 0.
__attribute__((visibility("default"))) int QdFake_Script(const char* text) {
  qdfake::Ready();
  return qdfake::AddScript(text ? text : "");
}
// Points into the live log, so copy the text before the next call or clear.
__attribute__((visibility("default"))) const char* QdFake_Log() {
  return qdfake::Ready().Log.c_str();
}
// Rules and their answer positions stay, and so does a log file.
__attribute__((visibility("default"))) void QdFake_ClearLog() { qdfake::Ready().Log.clear(); }
}
