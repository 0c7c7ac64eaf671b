// The OPC client's back end on OPC UA: the binary protocol over TCP with the security policy
// None and an anonymous session. Only what the client needs is spoken: hello, secure channel,
// find servers, create and activate session, browse, read, write, close.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <set>

#include "platform/Cp1252.h"
#include "platform/Opc.h"

namespace opc {

namespace {

constexpr const char* kPolicyNone = "http://opcfoundation.org/UA/SecurityPolicy#None";

// Binary encodings of the services (their NodeIds in namespace 0).
enum : uint32_t {
  kServiceFault = 397,
  kFindServersRequest = 422,
  kFindServersResponse = 425,
  kOpenChannelRequest = 446,
  kOpenChannelResponse = 449,
  kCloseChannelRequest = 452,
  kCreateSessionRequest = 461,
  kCreateSessionResponse = 464,
  kActivateSessionRequest = 467,
  kActivateSessionResponse = 470,
  kCloseSessionRequest = 473,
  kBrowseRequest = 527,
  kBrowseResponse = 530,
  kReadRequest = 631,
  kReadResponse = 634,
  kWriteRequest = 673,
  kWriteResponse = 676,
  // Not a service: the type of the user token that OpenSession wraps in its activate request.
  kAnonymousToken = 321,
};

// Kind decides which field counts: Num for 'i', Bytes for the others. Bytes holds the identifier
// as it travels, a string in UTF-8 and a GUID in its encoded byte order, so Out::Node and In::Node
// copy it unchanged while Format and Parse do the converting.
struct NodeId {
  uint16_t Ns = 0;
  char Kind = 'i';  // i numeric, s string, g guid (16 bytes in Bytes), b opaque
  uint32_t Num = 0;
  std::string Bytes;

  bool IsNull() const { return Ns == 0 && Kind == 'i' && Num == 0; }
};

std::string Hex(const std::string& b, size_t from, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = from; i < from + n && i < b.size(); ++i) {
    out += d[(uint8_t)b[i] >> 4];
    out += d[(uint8_t)b[i] & 15];
  }
  return out;
}

// "ns=1;s=Pump", "i=85", "ns=2;g=09087e75-8e5e-499b-954f-f2a9603db28a"; text in cp1252.
std::string Format(const NodeId& n) {
  std::string out = n.Ns ? "ns=" + std::to_string(n.Ns) + ";" : "";
  switch (n.Kind) {
    case 'i': return out + "i=" + std::to_string(n.Num);
    case 's': return out + "s=" + cp1252::FromUtf8(n.Bytes);
    case 'g': {
      // Data1..3 are little-endian in the encoding.
      std::string b = n.Bytes;
      // For the GUID in the example above, the encoding starts 75 7e 08 09 5e 8e 9b 49. Turning
      // the first three groups round gives 09087e75, 8e5e and 499b; the last eight bytes are
      // already in reading order.
      std::string d1{b[3], b[2], b[1], b[0]}, d2{b[5], b[4]}, d3{b[7], b[6]};
      return out + "g=" + Hex(d1, 0, 4) + "-" + Hex(d2, 0, 2) + "-" + Hex(d3, 0, 2) + "-" +
             Hex(b, 8, 2) + "-" + Hex(b, 10, 6);
    }
    default: return out + "b=" + Hex(n.Bytes, 0, n.Bytes.size());
  }
}

// The reverse of Format. The node is reset first and filled along the way, so after false it may
// be half set and must not be used.
bool Parse(const std::string& text, NodeId& n) {
  n = NodeId{};
  std::string t = text;
  if (t.rfind("ns=", 0) == 0) {
    size_t semi = t.find(';');
    if (semi == std::string::npos) return false;
    char* end = nullptr;
    unsigned long ns = std::strtoul(t.c_str() + 3, &end, 10);
    // The number has to end exactly at the semicolon: "ns=2x;i=5" stops at the x and is refused. A
    // namespace index has 16 bits, hence the upper limit.
    if (end != t.c_str() + semi || ns > 65535) return false;
    n.Ns = (uint16_t)ns;
    t = t.substr(semi + 1);
  }
  // What is left starts with the kind letter. Only the first semicolon was used to split, so
  // "ns=1;s=A;B=2" keeps "A;B=2" as its identifier.
  if (t.size() < 2 || t[1] != '=') return false;
  std::string v = t.substr(2);
  auto hexval = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto unhex = [&](const std::string& h, std::string& out) {
    out.clear();
    if (h.size() % 2) return false;
    for (size_t i = 0; i < h.size(); i += 2) {
      int a = hexval(h[i]), b = hexval(h[i + 1]);
      if (a < 0 || b < 0) return false;
      out += char(a * 16 + b);
    }
    return true;
  };
  switch (t[0]) {
    case 'i': {
      // Without this test strtoull would turn "i=" into node 0, since it gives 0 for an empty
      // text.
      if (v.empty()) return false;
      char* end = nullptr;
      unsigned long long x = std::strtoull(v.c_str(), &end, 10);
      if (*end || x > 0xFFFFFFFFull) return false;
      n.Kind = 'i';
      n.Num = (uint32_t)x;
      return true;
    }
    case 's':
      n.Kind = 's';
      n.Bytes = cp1252::ToUtf8(v);
      return true;
    case 'g': {
      std::string h;
      for (char c : v)
        if (c != '-') h += c;
      std::string b;
      // 32 digits make 16 bytes. Checking the length first keeps the fixed indexes below in range.
      if (h.size() != 32 || !unhex(h, b)) return false;
      n.Kind = 'g';
      // The same swap as in Format, which undoes itself: "09087e75" is stored as 75 7e 08 09.
      n.Bytes = {b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6]};
      n.Bytes += b.substr(8);
      return true;
    }
    case 'b': n.Kind = 'b'; return unhex(v, n.Bytes);
    default: return false;
  }
}

// ---- encoding ----

struct Out {
  // The encoded bytes so far. Wider integers are built from narrower ones, low part first, so the
  // output is little-endian on whatever machine this runs: U16(397), which is 0x018D, appends 8D
  // 01.
  std::vector<uint8_t> B;
  void U8(uint8_t v) { B.push_back(v); }
  void U16(uint16_t v) { U8(uint8_t(v)), U8(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
  void I32(int32_t v) { U32((uint32_t)v); }
  void I64(int64_t v) { U32((uint32_t)v), U32((uint32_t)((uint64_t)v >> 32)); }
  void F64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    I64((int64_t)u);
  }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Raw(const std::string& s) { B.insert(B.end(), s.begin(), s.end()); }
  // The length in bytes, then the bytes. An empty string goes out with length 0, which the
  // protocol tells apart from the -1 of Null.
  void Str(const std::string& s) { I32((int32_t)s.size()), Raw(s); }
  void Null() { I32(-1); }
  // Picks the shortest form a numeric ID fits: i=85 becomes 00 55, i=397 becomes 01 00 8D 01, and
  // larger numbers or namespaces take the seven-byte form.
  void Node(const NodeId& n) {
    if (n.Kind == 'i' && n.Ns == 0 && n.Num < 256) {
      U8(0), U8((uint8_t)n.Num);
    } else if (n.Kind == 'i' && n.Ns < 256 && n.Num < 65536) {
      U8(1), U8((uint8_t)n.Ns), U16((uint16_t)n.Num);
    } else if (n.Kind == 'i') {
      U8(2), U16(n.Ns), U32(n.Num);
    } else if (n.Kind == 's') {
      U8(3), U16(n.Ns), Str(n.Bytes);
    } else if (n.Kind == 'g') {
      // A GUID is 16 bytes long by definition, so no length precedes it, unlike the string and
      // opaque kinds.
      U8(4), U16(n.Ns), Raw(n.Bytes);
    } else {
      U8(5), U16(n.Ns), Str(n.Bytes);
    }
  }
  void Type(uint32_t id) { Node(NodeId{0, 'i', id, {}}); }
  // A request header; `auth`: the session's authentication token as encoded.
  void Header(const std::vector<uint8_t>& auth, uint32_t handle, uint32_t timeoutMs) {
    // Before a session exists the token is the null node ID in its two-byte form. Afterwards the
    // bytes from the server's answer are repeated as they came.
    if (auth.empty()) U8(0), U8(0);
    else B.insert(B.end(), auth.begin(), auth.end());
    I64(0);  // timestamp
    U32(handle);
    U32(0);  // no diagnostics
    Null();  // audit entry
    U32(timeoutMs);
    // A null type ID in two bytes, then encoding 0, which means that no body follows.
    U8(0), U8(0), U8(0);  // no additional header
  }
};

constexpr int kMaxDiagnosticDepth = 64;
// What one answer may take: a chunk no larger than the receive buffer we announce, the chunks
// of one message together no more than the message size we announce.
constexpr uint32_t kReceiveBufferSize = 65536;
constexpr uint32_t kMaxMessageSize = 8u << 20;

// A cursor over received bytes. Once a read would pass the end, Ok turns false and stays so, and
// later reads give zero or empty without moving. A caller can thus read a whole structure and test
// Ok once at the end. Loops over a count sent by the peer must test it in each round, or a huge
// count in a short answer would keep them turning.
struct In {
  const uint8_t* P = nullptr;
  size_t N = 0, Pos = 0;
  bool Ok = true;

  bool Need(size_t n) {
    // Pos never exceeds N, so the subtraction cannot wrap, whereas Pos + n could for a large n.
    if (!Ok || N - Pos < n) Ok = false;
    return Ok;
  }
  uint8_t U8() { return Need(1) ? P[Pos++] : 0; }
  uint16_t U16() {
    if (!Need(2)) return 0;
    uint16_t v = uint16_t(P[Pos] | P[Pos + 1] << 8);
    Pos += 2;
    return v;
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    // The top byte is made unsigned before the shift, because as an int a value of 128 or more
    // would run into the sign bit.
    uint32_t v = P[Pos] | P[Pos + 1] << 8 | P[Pos + 2] << 16 | uint32_t(P[Pos + 3]) << 24;
    Pos += 4;
    return v;
  }
  int32_t I32() { return (int32_t)U32(); }
  int64_t I64() {
    // The two declarators are evaluated left to right, so the low half is read first, as the
    // encoding has it.
    uint64_t lo = U32(), hi = U32();
    return (int64_t)(lo | hi << 32);
  }
  double F64() {
    uint64_t u = (uint64_t)I64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  float F32() {
    uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  std::string Raw(size_t n) {
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(P + Pos), n);
    Pos += n;
    return s;
  }
  std::string Str() {
    int32_t n = I32();
    // Null (-1) and empty (0) strings both come back empty. The test also keeps a negative length
    // from becoming a huge size_t.
    if (n <= 0) return {};
    return Raw((size_t)n);
  }
  void SkipStrings() {
    int32_t n = I32();
    for (int32_t i = 0; i < n && Ok; ++i) Str();
  }
  NodeId Node() {
    NodeId n;
    uint8_t e = U8();
    // The low six bits name one of the forms that Out::Node writes. The top two announce the extra
    // fields of an expanded node ID, which are dropped but must still be read, or the fields
    // behind them would be taken from the wrong place.
    switch (e & 0x3F) {
      case 0: n.Num = U8(); break;
      case 1: n.Ns = U8(), n.Num = U16(); break;
      case 2: n.Ns = U16(), n.Num = U32(); break;
      case 3: n.Ns = U16(), n.Kind = 's', n.Bytes = Str(); break;
      case 4: n.Ns = U16(), n.Kind = 'g', n.Bytes = Raw(16); break;
      case 5: n.Ns = U16(), n.Kind = 'b', n.Bytes = Str(); break;
      // The length of an unknown form is unknown too, so nothing after it could be read reliably.
      default: Ok = false;
    }
    if (e & 0x80) Str();  // namespace URI of an expanded node ID
    if (e & 0x40) U32();  // server index
    return n;
  }
  std::string LocalizedText() {
    // Bit 1 announces a locale and bit 2 the text, in that order. The locale is read only to get
    // past it.
    uint8_t m = U8();
    if (m & 1) Str();
    return m & 2 ? Str() : std::string();
  }
  // A diagnostic nests its inner one; a peer's nesting deeper than any server's is refused
  // (each level would take a frame of the stack).
  void Diagnostic() {
    for (int depth = 0; Ok; ++depth) {
      if (depth > kMaxDiagnosticDepth) {
        Ok = false;
        return;
      }
      uint8_t m = U8();
      // Each of these four bits stands for one 32-bit field. 0x10 adds a string, 0x20 a status
      // code and 0x40 an inner diagnostic; that one comes last, so going round the loop again
      // reads it.
      for (uint8_t bit : {0x01, 0x02, 0x04, 0x08})
        if (m & bit) U32();
      if (m & 0x10) Str();
      if (m & 0x20) U32();
      if (!(m & 0x40)) return;
    }
  }
  void Diagnostics() {
    int32_t n = I32();
    for (int32_t i = 0; i < n && Ok; ++i) Diagnostic();
  }
  void Extension() {
    Node();
    uint8_t e = U8();
    // Encoding 1 is a byte string and 2 is XML. Both carry a length, so Str can skip either; with
    // 0 there is no body.
    if (e == 1 || e == 2) Str();
  }
  // The response header: its service result.
  uint32_t Header() {
    I64();
    U32();
    uint32_t result = U32();
    // From here on the fields are read only to move Pos past them: Call takes whatever follows the
    // header as the response's body.
    Diagnostic();
    SkipStrings();
    Extension();
    return result;
  }
};

// The top bit marks a failure. Uncertain codes, such as 0x40000000, are not bad and still come
// with a usable value.
bool Bad(uint32_t status) { return (status & 0x80000000u) != 0; }

// Reduces a status to the three main OPC qualities: 0x80340000 gives 0x00 (bad), 0x40000000 gives
// 0x40 (uncertain) and 0 gives 0xC0 (good). Bad is tested first, so a code with both top bits set
// counts as bad.
uint16_t Quality(uint32_t status) {
  if (Bad(status)) return 0x00;
  if (status & 0x40000000u) return 0x40;
  return kQualityGood;
}

// Built-in type of a data type node (namespace 0) and the variant type number clients see.
uint16_t VariantType(uint32_t builtin) {
  switch (builtin) {
    case 1: return 11;  // Boolean: VT_BOOL
    case 2: return 16;  // SByte: VT_I1
    case 3: return 17;  // Byte: VT_UI1
    case 4: return 2;   // Int16
    case 5: return 18;  // UInt16
    case 6: return 3;   // Int32
    case 7: return 19;  // UInt32
    case 8: return 20;  // Int64
    case 9: return 21;  // UInt64
    case 10: return 4;  // Float
    case 11: return 5;  // Double
    case 12: return kVtString;
    case 13: return 7;   // DateTime: VT_DATE
    default: return 12;  // VT_VARIANT
  }
}

std::string Number(double d) {
  char buf[40];
  // Fifteen digits hide the rounding noise of binary fractions: 0.1 + 0.2 comes out as "0.3", not
  // "0.30000000000000004".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

// The scalar value of a variant as text; false for what has no text here.
bool VariantText(In& in, std::string& text) {
  // The first byte has the type in its low six bits and the array flag at 0x80. On false the text
  // may already be overwritten and the cursor may stand inside the value, so Read passes a
  // temporary text and ReadAttribute a copy of its cursor.
  uint8_t t = in.U8();
  if (t & 0x80) return false;  // arrays are not items' values here
  switch (t & 0x3F) {
    case 0: text.clear(); return true;
    case 1: text = in.U8() ? "True" : "False"; return in.Ok;
    // to_string sees an int here, not a character: the byte 0xFE reads "-2" as an SByte and "254"
    // as a Byte.
    case 2: text = std::to_string((int8_t)in.U8()); return in.Ok;
    case 3: text = std::to_string(in.U8()); return in.Ok;
    case 4: text = std::to_string((int16_t)in.U16()); return in.Ok;
    case 5: text = std::to_string(in.U16()); return in.Ok;
    case 6: text = std::to_string(in.I32()); return in.Ok;
    case 7: text = std::to_string(in.U32()); return in.Ok;
    case 8: text = std::to_string(in.I64()); return in.Ok;
    case 9: text = std::to_string((uint64_t)in.I64()); return in.Ok;
    case 10: text = Number(in.F32()); return in.Ok;
    case 11: text = Number(in.F64()); return in.Ok;
    case 12: text = cp1252::FromUtf8(in.Str()); return in.Ok;
    case 13: text = std::to_string(in.I64()); return in.Ok;
    case 17: text = Format(in.Node()); return in.Ok;
    case 19: text = std::to_string(in.U32()); return in.Ok;
    case 21: text = cp1252::FromUtf8(in.LocalizedText()); return in.Ok;
    default: return false;
  }
}

// The variant of `builtin` type that `text` stands for; false when it does not convert.
bool EncodeValue(Out& o, uint32_t builtin, const std::string& text) {
  // A comma counts as a decimal point, so "3,5" is 3.5. strtod takes the number at the start and
  // ignores what follows, so "12 bar" is 12. When this function returns false, the type byte may
  // already be in `o`; the caller has to drop that buffer, as Write does.
  std::string t;
  for (char c : text) t += c == ',' ? '.' : c;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  bool number = end != t.c_str();
  std::string up;
  for (char c : t) up += (char)std::toupper((unsigned char)c);
  // Tests the range before `put` casts, because casting a double that does not fit the integer
  // type is undefined. The test sees the unrounded value: for an SByte 127.2 is refused, while
  // 126.5 passes and, in the default rounding mode, goes to the even neighbour 126.
  auto integer = [&](double lo, double hi, auto put) {
    if (!number || std::isnan(d) || d < lo || d > hi) return false;
    put(std::nearbyint(d));
    return true;
  };
  switch (builtin) {
    case 1: {
      // The word TRUE anywhere in the text, in either case, or a number other than 0 means true.
      // Text with neither a number nor one of the two words is refused.
      bool b = up.find("TRUE") != std::string::npos || (number && d != 0);
      if (!number && up.find("TRUE") == std::string::npos && up.find("FALSE") == std::string::npos)
        return false;
      o.U8(1), o.U8(b ? 1 : 0);
      return true;
    }
    case 2: o.U8(2); return integer(-128, 127, [&](double v) { o.U8((uint8_t)(int8_t)v); });
    case 3: o.U8(3); return integer(0, 255, [&](double v) { o.U8((uint8_t)v); });
    case 4: o.U8(4); return integer(-32768, 32767, [&](double v) { o.U16((uint16_t)(int16_t)v); });
    case 5: o.U8(5); return integer(0, 65535, [&](double v) { o.U16((uint16_t)v); });
    case 6:
      o.U8(6);
      return integer(-2147483648.0, 2147483647.0, [&](double v) { o.I32((int32_t)v); });
    case 7: o.U8(7); return integer(0, 4294967295.0, [&](double v) { o.U32((uint32_t)v); });
    // The limits here and for UInt64 lie a little below 2^63 (about 9.223e18) and 2^64 (about
    // 1.845e19), so the cast cannot overflow at the edge.
    case 8: o.U8(8); return integer(-9.2e18, 9.2e18, [&](double v) { o.I64((int64_t)v); });
    case 9: o.U8(9); return integer(0, 1.8e19, [&](double v) { o.I64((int64_t)(uint64_t)v); });
    case 10:
      if (!number) return false;
      o.U8(10), o.F32((float)d);
      return true;
    case 11:
      if (!number) return false;
      o.U8(11), o.F64(d);
      return true;
    // Uses the original text, not `t`, so commas in a string item survive.
    case 12: o.U8(12), o.Str(cp1252::ToUtf8(text)); return true;
    default: return false;
  }
}

// ---- the connection ----

struct Endpoint {
  // Dial uses Host and Port. Url is only told to the server, in the hello and when a session is
  // created.
  std::string Host, Port = "4840", Url;
};

// Host "name[:port]" (empty: this computer) and the server's URL give where to connect: the host
// named in the dialog, on the URL's port when the URL has one.
Endpoint Where(const std::string& host, const std::string& url) {
  auto split = [](const std::string& authority, std::string& name, std::string& port) {
    size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
      name = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    } else {
      name = authority;
      port.clear();
    }
  };
  Endpoint e;
  std::string hostName, hostPort, urlName, urlPort;
  split(host, hostName, hostPort);
  e.Host = hostName.empty() ? "localhost" : hostName;
  if (!hostPort.empty()) e.Port = hostPort;
  if (url.rfind("opc.tcp://", 0) == 0) {
    std::string rest = url.substr(10);
    split(rest.substr(0, rest.find('/')), urlName, urlPort);
    // The URL's port wins over the host's, since a host's discovery may sit on another port than
    // the server it reports.
    if (!urlPort.empty()) e.Port = urlPort;
    e.Url = url;
  } else {
    e.Url = "opc.tcp://" + e.Host + ":" + e.Port;
  }
  return e;
}

// Owns one socket and the secure channel on it. Open comes first, then Call as often as needed,
// one request at a time. fd_ is -1 whenever there is no usable connection, and after a loss it
// stays so until Open is called again.
class Connection {
public:
  explicit Connection(int timeoutMs) : timeout_(timeoutMs) {}
  ~Connection() { Close(); }

  // The whole of a connection's opening (and of the session made on it, until EndConnect)
  // shares one deadline; so does each call after it. A peer that answers byte by byte cannot
  // hold the caller longer.
  void BeginConnect(int ms) {
    Deadline(ms);
    connecting_ = true;
  }
  void EndConnect() { connecting_ = false; }

  bool Open(const Endpoint& e, std::string& error) {
    url_ = e.Url;
    // Inside BeginConnect and EndConnect the deadline is already running, and restarting it would
    // give each step the full time again.
    if (!connecting_) Deadline(timeout_);
    if (!Dial(e, error)) return false;
    Out hello;
    hello.U32(0), hello.U32(kReceiveBufferSize), hello.U32(65536), hello.U32(kMaxMessageSize),
        hello.U32(0), hello.Str(url_);
    if (!SendMessage("HEL", hello.B)) return Fail(error, "cannot send to " + e.Host);
    std::string type;
    std::vector<uint8_t> body;
    // A server that refuses the hello sends ERR with a code and a reason, which are worth more to
    // the user than a general message.
    if (!Receive(type, body) || type != "ACK")
      return Fail(error, type == "ERR" ? ErrorText(body) : "no acknowledgement");
    In ack{body.data(), body.size()};
    ack.U32();
    ack.U32();
    uint32_t serverReceive = ack.U32();
    if (serverReceive >= 8192) sendLimit_ = serverReceive;
    // The secure channel, without security.
    Out open;
    // Channel 0 asks for a new channel. The two nulls after the policy are the client's
    // certificate and the thumbprint of the server's, neither of which exists without security.
    open.U32(0);
    open.Str(kPolicyNone), open.Null(), open.Null();
    // Both counters start at 1 here and run on through the later calls and the closing message.
    open.U32(++sequence_), open.U32(++requestId_);
    open.Type(kOpenChannelRequest);
    open.Header({}, requestId_, (uint32_t)timeout_);
    open.U32(0), open.U32(0), open.U32(1);  // version, issue, mode None
    open.Null();                            // no nonce
    open.U32(3600000);
    if (!SendMessage("OPN", open.B)) return Fail(error, "cannot open a channel");
    if (!Receive(type, body) || type != "OPN")
      return Fail(error, type == "ERR" ? ErrorText(body) : "no channel");
    In r{body.data(), body.size()};
    channel_ = r.U32();
    // Skips the policy and the two certificate fields, then the sequence and request numbers, to
    // reach the type of the answer.
    r.Str(), r.Str(), r.Str();
    r.U32(), r.U32();
    NodeId t = r.Node();
    if (t.Num != kOpenChannelResponse) return Fail(error, "channel refused");
    if (Bad(r.Header())) return Fail(error, "channel refused");
    r.U32();
    r.U32();  // channel id again
    // Together with channel_ this goes at the head of each later message.
    token_ = r.U32();
    if (!r.Ok) return Fail(error, "broken channel answer");
    return true;
  }

  // One service call: the response's body after its type, or false (the connection is then
  // unusable, or the server answered with a fault).
  bool Call(uint32_t requestType, const Out& request, uint32_t responseType,
            std::vector<uint8_t>& response, uint32_t& serviceResult) {
    if (fd_ < 0) return false;
    if (!connecting_) Deadline(timeout_);
    Out m;
    m.U32(channel_), m.U32(token_);
    // Kept in a local, since answers are matched against exactly this number.
    uint32_t id = ++requestId_;
    m.U32(++sequence_), m.U32(id);
    m.Type(requestType);
    m.B.insert(m.B.end(), request.B.begin(), request.B.end());
    // A request goes out as a single chunk. The 8 added bytes are the message header that
    // SendMessage puts in front.
    if (m.B.size() + 8 > sendLimit_ || !SendMessage("MSG", m.B)) return Broken();
    std::vector<uint8_t> all;
    for (;;) {
      std::string type;
      std::vector<uint8_t> body;
      char chunk = 0;
      // The shortest valid body is the 16 bytes of channel, token, sequence number and request
      // number, which the lines below read and cut off.
      if (!Receive(type, body, &chunk) || type != "MSG" || body.size() < 16) return Broken();
      In h{body.data(), body.size()};
      h.U32(), h.U32(), h.U32();
      uint32_t rid = h.U32();
      if (rid != id) continue;  // an answer to a request given up on
      // 'A' means the server gave up partway through its answer, so the chunks collected so far
      // are worthless.
      if (chunk == 'A') return Broken();
      // The four numbers are repeated in each chunk, while the response's type and header stand
      // only at the start of the first. With the numbers cut off, the joined chunks decode as one
      // message.
      all.insert(all.end(), body.begin() + 16, body.end());
      if (chunk == 'F') break;
      if (all.size() > kMaxMessageSize) return Broken();
    }
    In r{all.data(), all.size()};
    NodeId t = r.Node();
    serviceResult = r.Header();
    if (!r.Ok) return Broken();
    // The answer was complete and the stream is still in step, so the connection stays open here,
    // unlike after Broken.
    if (t.Num == kServiceFault || t.Num != responseType) return false;
    // Pos now stands behind the response header, at the first field of the service's own answer.
    response.assign(all.begin() + (long)r.Pos, all.end());
    return !Bad(serviceResult);
  }

  void Close() {
    if (fd_ < 0) return;
    // The farewell never waits long for a peer that does not read.
    Deadline(std::min(timeout_, 500));
    Out m;
    m.U32(channel_), m.U32(token_), m.U32(++sequence_), m.U32(++requestId_);
    m.Type(kCloseChannelRequest);
    m.Header({}, requestId_, 0);
    // The result does not matter, as the socket is closed next either way.
    SendMessage("CLO", m.B);
    ::close(fd_);
    fd_ = -1;
  }

  const std::string& Url() const { return url_; }
  int Timeout() const { return timeout_; }

private:
  static bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
  }
  // After a message sent or read only in part, nobody knows where the next one starts, so the
  // socket cannot be used again. With fd_ at -1 later calls fail at once and Close has nothing to
  // do.
  bool Broken() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  }
  static std::string ErrorText(const std::vector<uint8_t>& body) {
    In r{body.data(), body.size()};
    uint32_t code = r.U32();
    std::string reason = r.Str();
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", code);
    return "server error " + std::string(buf) + (reason.empty() ? "" : " (" + reason + ")");
  }

  void Deadline(int ms) {
    // A negative time counts as 0, a deadline that has already passed. The steady clock keeps
    // changes to the system time from stretching or cutting a wait.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
  }
  // What is left of the deadline, for one wait (0: it has passed).
  int Left() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline_ - std::chrono::steady_clock::now())
                    .count();
    // One wait is never longer than timeout_, even while connecting. With 5000 ms left and a
    // timeout of 3000, poll waits 3000 at most; WaitFor then sees that time remains and waits
    // again.
    return (int)std::clamp<long long>(left, 0, timeout_);
  }
  // Waits for `events` on the socket within what is left of the deadline.
  bool WaitFor(int fd, short events) const {
    for (;;) {
      int left = Left();
      if (left <= 0) return false;
      pollfd p{fd, events, 0};
      int rc = poll(&p, 1, left);
      // poll also returns 1 for an error or a hang-up. The caller's next send, recv or getsockopt
      // then reports it.
      if (rc == 1) return true;
      // A signal cut the wait short. Going round works out the remaining time afresh, so
      // interruptions do not add to it.
      if (rc < 0 && errno == EINTR) continue;
      if (rc == 0 && Left() > 0) continue;
      return false;
    }
  }

  bool Dial(const Endpoint& e, std::string& error) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(e.Host.c_str(), e.Port.c_str(), &hints, &list) != 0 || !list)
      return Fail(error, "host " + e.Host + " not found");
    // Tries the addresses of the host in turn until one connects, for example IPv6 and then IPv4.
    // They share one deadline.
    for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
      int fd =
          ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) continue;
      int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
      // The socket does not block, so connect normally returns before it is done. The socket turns
      // writable when the attempt ends, whether it worked or not, and only SO_ERROR tells which.
      if (rc < 0 && errno == EINPROGRESS) {
        int err = 0;
        socklen_t len = sizeof err;
        if (WaitFor(fd, POLLOUT) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
            err == 0)
          rc = 0;
      }
      if (rc == 0) {
        fd_ = fd;
      } else {
        ::close(fd);
      }
    }
    freeaddrinfo(list);
    if (fd_ < 0) return Fail(error, "no OPC UA server at " + e.Host + ":" + e.Port);
    return true;
  }

  bool SendMessage(const char* type, const std::vector<uint8_t>& body) {
    Out m;
    m.Raw(std::string(type, 3));
    m.U8('F');
    // The size counts the whole message, including the 3 letters, the chunk mark and these 4
    // bytes: a body of 20 bytes is announced as 28.
    m.U32((uint32_t)body.size() + 8);
    m.B.insert(m.B.end(), body.begin(), body.end());
    size_t done = 0;
    while (done < m.B.size()) {
      if (!WaitFor(fd_, POLLOUT)) return false;
      // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
      // error code, where SIGPIPE would end the process.
      ssize_t n = ::send(fd_, m.B.data() + done, m.B.size() - done, MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return false;
      }
      done += (size_t)n;
    }
    return true;
  }

  bool ReadExactly(uint8_t* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (!WaitFor(fd_, POLLIN)) return false;
      ssize_t got = ::recv(fd_, dst + done, n - done, 0);
      // 0 means that the peer closed the connection. EAGAIN and EINTR only mean to wait again,
      // still under the same deadline.
      if (got <= 0) {
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return false;
      }
      done += (size_t)got;
    }
    return true;
  }

  bool Receive(std::string& type, std::vector<uint8_t>& body, char* chunk = nullptr) {
    if (fd_ < 0) return false;
    uint8_t h[8];
    if (!ReadExactly(h, 8)) return false;
    type.assign(reinterpret_cast<char*>(h), 3);
    if (chunk) *chunk = (char)h[3];
    uint32_t size = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
    // A size below 8 would wrap in the subtraction that follows. The upper limit is checked before
    // the buffer is allocated, so a peer cannot demand gigabytes with one header.
    if (size < 8 || size > kReceiveBufferSize) return false;
    body.resize(size - 8);
    return ReadExactly(body.data(), body.size());
  }

  int timeout_;
  bool connecting_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  int fd_ = -1;
  std::string url_;
  uint32_t channel_ = 0, token_ = 0, sequence_ = 0, requestId_ = 0;
  size_t sendLimit_ = 65536;
};

// ---- a session on one server ----

class UaServer : public Server {
public:
  UaServer(int timeoutMs, int connectMs) : conn_(timeoutMs), connectMs_(connectMs) {}
  ~UaServer() override {
    // The token is there as soon as the session is created, so a session whose activation failed
    // is closed as well. Members are destroyed after this body runs, so the channel is still open
    // for this call, and conn_ closes it afterwards.
    if (!auth_.empty()) {
      Out req;
      req.Header(auth_, 0, (uint32_t)conn_.Timeout());
      req.U8(1);  // delete subscriptions
      std::vector<uint8_t> resp;
      uint32_t result;
      // In these encodings a response's number is its request's plus 3, as with 461 and 464.
      // Failure is ignored, since the connection ends anyway.
      conn_.Call(kCloseSessionRequest, req, kCloseSessionRequest + 3, resp, result);
    }
  }

  bool Open(const Endpoint& e, std::string& error) {
    // One deadline covers the dialling, the channel and both session calls, so a slow server
    // cannot use up a fresh timeout at each step.
    conn_.BeginConnect(connectMs_);
    bool ok = OpenSession(e, error);
    conn_.EndConnect();
    if (!ok && error.empty()) error = "no answer in time";
    return ok;
  }

  bool OpenSession(const Endpoint& e, std::string& error) {
    if (!conn_.Open(e, error)) return false;
    // Create the session.
    Out cs;
    cs.Header({}, 1, (uint32_t)conn_.Timeout());
    cs.Str("urn:quandrel:opc-client"), cs.Str("urn:quandrel");
    // A localized text whose mask 2 says that only the text follows, without a locale.
    cs.U8(2), cs.Str("Quandrel");
    cs.U32(1);  // client
    cs.Null(), cs.Null(), cs.I32(-1);
    cs.Null();  // server URI
    cs.Str(conn_.Url());
    cs.Str("Quandrel");
    std::string nonce(32, '\0');
    std::random_device rd;
    for (char& c : nonce) c = (char)rd();
    cs.Str(nonce);
    cs.Null();  // no certificate
    cs.F64(60000);
    cs.U32(0);
    std::vector<uint8_t> r;
    uint32_t result = 0;
    if (!conn_.Call(kCreateSessionRequest, cs, kCreateSessionResponse, r, result))
      return Fail(error, "the server refused a session");
    In in{r.data(), r.size()};
    in.Node();  // session id
    // The token may be any kind of node ID. Taking its encoded bytes from the answer means it goes
    // back in precisely the form the server chose.
    size_t from = in.Pos;
    in.Node();
    auth_.assign(r.begin() + (long)from, r.begin() + (long)in.Pos);
    in.F64();
    in.Str(), in.Str();
    // The policy of an anonymous user on an endpoint without security.
    std::string policy, fallback;
    int32_t endpoints = in.I32();
    for (int32_t i = 0; i < endpoints && in.Ok; ++i) {
      // The fields of an endpoint have no lengths of their own to jump by, so each one is read in
      // order even though only the security mode and the user tokens are wanted.
      in.Str();
      in.Str(), in.Str(), in.LocalizedText(), in.U32(), in.Str(), in.Str(), in.SkipStrings();
      in.Str();
      uint32_t mode = in.U32();
      in.Str();
      int32_t tokens = in.I32();
      for (int32_t k = 0; k < tokens && in.Ok; ++k) {
        std::string id = in.Str();
        uint32_t type = in.U32();
        in.Str(), in.Str(), in.Str();
        // Type 0 is the anonymous token. One on an endpoint with mode 1 (no security) matches this
        // channel and is preferred; the first one found elsewhere is kept in case there is no such
        // endpoint.
        if (type != 0) continue;
        if (mode == 1 && policy.empty()) policy = id;
        if (fallback.empty()) fallback = id;
      }
      in.Str();
      in.U8();
    }
    // The last resort when the server lists no anonymous token at all; the server then decides
    // whether to accept it.
    if (policy.empty()) policy = fallback.empty() ? "anonymous" : fallback;
    // Activate it as an anonymous user.
    Out as;
    as.Header(auth_, 2, (uint32_t)conn_.Timeout());
    as.Null(), as.Null();  // client signature
    as.I32(-1);            // software certificates
    as.I32(-1);            // locales
    as.Type(kAnonymousToken);
    as.U8(1);
    // The token is encoded on its own first, because its length in bytes has to stand before it.
    Out token;
    token.Str(policy);
    as.Str(std::string(token.B.begin(), token.B.end()));
    as.Null(), as.Null();  // user token signature
    if (!conn_.Call(kActivateSessionRequest, as, kActivateSessionResponse, r, result))
      return Fail(error, "the server refused an anonymous session");
    return true;
  }

  int AddGroup(const std::string&, bool, int updateRate, uint32_t& group) override {
    // No group is created on the server. The update rate becomes the age that Read allows a cached
    // value to have, which gives much the same effect as a group read from the cache. A negative
    // rate counts as 0.
    maxAge_ = std::max(0, updateRate);
    group = 1;
    return kOk;
  }
  int RemoveGroup(uint32_t) override { return kOk; }

  int AddItem(uint32_t, const std::string& itemId, uint16_t& canonicalType,
              uint32_t& serverHandle) override {
    NodeId node;
    if (!Parse(itemId, node)) return kUnknownItem;
    uint32_t status = 0;
    std::vector<uint8_t> v;
    // Attribute 14 is the node's data type. Asking for it also shows whether the node exists and
    // has a type, before a handle is given out.
    if (!ReadAttribute(node, 14, 0, status, v)) return kFail;
    if (Bad(status)) return kUnknownItem;
    In in{v.data(), v.size()};
    uint8_t t = in.U8();
    if ((t & 0x3F) != 17) return kUnknownItem;
    NodeId type = in.Node();
    // A data type defined by the server itself, outside namespace 0, becomes 0. Such an item can
    // still be read when its value has a text, but EncodeValue refuses to write it.
    uint32_t builtin = type.Ns == 0 && type.Kind == 'i' ? type.Num : 0;
    items_.push_back({node, builtin});
    canonicalType = VariantType(builtin);
    // Taken after the push, so the first item gets handle 1 and 0 is never valid; Read and Write
    // subtract 1 again.
    serverHandle = (uint32_t)items_.size();
    return kOk;
  }

  int Read(uint32_t, uint32_t serverHandle, std::string& text, uint16_t& quality) override {
    if (serverHandle == 0 || serverHandle > items_.size()) return kFail;
    uint32_t status = 0;
    std::vector<uint8_t> v;
    if (!ReadAttribute(items_[serverHandle - 1].Node, 13, maxAge_, status, v)) return kFail;
    if (Bad(status)) {
      quality = Quality(status);
      return kFail;
    }
    In in{v.data(), v.size()};
    // VariantText may change its target before it fails, so the caller's text is set only after
    // success.
    std::string t;
    if (!VariantText(in, t)) return kBadType;
    text = t;
    quality = Quality(status);
    return kOk;
  }

  int Write(uint32_t, uint32_t serverHandle, const std::string& text) override {
    if (serverHandle == 0 || serverHandle > items_.size()) return kFail;
    const Item& item = items_[serverHandle - 1];
    Out req;
    req.Header(auth_, 3, (uint32_t)conn_.Timeout());
    req.I32(1);
    req.Node(item.Node);
    // Attribute 13 is the value, and the null after it means no index range, so the whole value is
    // written.
    req.U32(13);
    req.Null();
    req.U8(0x01);  // a value only
    // Checked before anything is sent: a text that does not convert drops the half-built request
    // and leaves the connection as it was.
    if (!EncodeValue(req, item.Builtin, text)) return kBadType;
    std::vector<uint8_t> r;
    uint32_t result = 0;
    if (!conn_.Call(kWriteRequest, req, kWriteResponse, r, result)) return kFail;
    In in{r.data(), r.size()};
    // The service can succeed while the write itself is refused, for instance on a read-only node,
    // so the status of this one node is checked too.
    if (in.I32() < 1) return kFail;
    uint32_t status = in.U32();
    return in.Ok && !Bad(status) ? kOk : kFail;
  }

  int Browse(std::vector<std::string>& ids) override {
    ids.clear();
    // Walks the address space breadth first, one request per node. `seen` holds the nodes already
    // queued, so one that can be reached by several paths is listed once and references in a
    // circle come to an end.
    std::deque<NodeId> todo{NodeId{0, 'i', 85, {}}};  // the Objects folder
    std::set<std::string> seen{Format(todo.front())};
    // The limit counts objects as well as variables. It is tested between requests, so one large
    // answer can carry the count past 20000.
    while (!todo.empty() && seen.size() < 20000) {
      NodeId node = todo.front();
      todo.pop_front();
      Out req;
      req.Header(auth_, 4, (uint32_t)conn_.Timeout());
      req.U8(0), req.U8(0), req.I64(0), req.U32(0);  // the whole address space
      req.U32(0);
      req.I32(1);
      req.Node(node);
      req.U32(0);      // forward
      req.Type(33);    // hierarchical references
      req.U8(1);       // and their subtypes
      req.U32(1 | 2);  // objects and variables
      req.U32(0x3F);
      std::vector<uint8_t> r;
      uint32_t result = 0;
      // A failure partway still gives the caller the items found so far; only a failure before the
      // first one is reported.
      if (!conn_.Call(kBrowseRequest, req, kBrowseResponse, r, result))
        return ids.empty() ? kFail : kOk;
      In in{r.data(), r.size()};
      int32_t results = in.I32();
      for (int32_t i = 0; i < results && in.Ok; ++i) {
        in.U32();
        in.Str();  // continuation point: the first answer is all this lists
        int32_t refs = in.I32();
        for (int32_t k = 0; k < refs && in.Ok; ++k) {
          in.Node();
          in.U8();
          NodeId target = in.Node();
          in.U16(), in.Str();
          in.LocalizedText();
          uint32_t nodeClass = in.U32();
          in.Node();
          // The standard nodes of namespace 0 (the server's own object) are no items.
          if (!in.Ok || target.Ns == 0) continue;
          std::string text = Format(target);
          if (!seen.insert(text).second) continue;
          // Class 2 is a variable. Objects are not listed but are queued all the same, and
          // variables are queued too, since they can have children.
          if (nodeClass == 2) ids.push_back(text);
          todo.push_back(target);
        }
      }
    }
    return kOk;
  }

  // Finds the servers a discovery endpoint knows: their first opc.tcp URL each.
  bool FindServers(const Endpoint& e, std::vector<std::string>& out) {
    std::string error;
    conn_.BeginConnect(connectMs_);
    bool opened = conn_.Open(e, error);
    // Ends the shared deadline, so the call below gets its own full timeout.
    conn_.EndConnect();
    if (!opened) return false;
    Out req;
    req.Header({}, 1, (uint32_t)conn_.Timeout());
    req.Str(e.Url);
    req.I32(-1), req.I32(-1);
    std::vector<uint8_t> r;
    uint32_t result = 0;
    if (!conn_.Call(kFindServersRequest, req, kFindServersResponse, r, result)) return false;
    In in{r.data(), r.size()};
    int32_t n = in.I32();
    for (int32_t i = 0; i < n && in.Ok; ++i) {
      in.Str(), in.Str(), in.LocalizedText(), in.U32(), in.Str(), in.Str();
      int32_t urls = in.I32();
      std::string chosen;
      for (int32_t k = 0; k < urls && in.Ok; ++k) {
        std::string url = in.Str();
        // Servers can also report addresses for other transports, such as HTTPS, which this client
        // does not speak. A server with none of the wanted kind is left out.
        if (chosen.empty() && url.rfind("opc.tcp://", 0) == 0) chosen = url;
      }
      if (!chosen.empty()) out.push_back(cp1252::FromUtf8(chosen));
    }
    return in.Ok;
  }

private:
  // What AddItem learned about an item: Read needs only the node, Write also needs the type to
  // encode the text for.
  struct Item {
    NodeId Node;
    uint32_t Builtin;
  };
  static bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
  }
  // One attribute of one node: its status and the encoded variant.
  bool ReadAttribute(const NodeId& node, uint32_t attribute, int maxAge, uint32_t& status,
                     std::vector<uint8_t>& variant) {
    Out req;
    req.Header(auth_, 5, (uint32_t)conn_.Timeout());
    // The largest age in ms that a cached value may have; 0 asks the server for a fresh one.
    req.F64(maxAge);
    req.U32(3);  // no time stamps
    req.I32(1);
    req.Node(node);
    req.U32(attribute);
    req.Null();
    req.U16(0), req.Null();
    std::vector<uint8_t> r;
    uint32_t result = 0;
    if (!conn_.Call(kReadRequest, req, kReadResponse, r, result)) return false;
    In in{r.data(), r.size()};
    if (in.I32() < 1) return false;
    uint8_t mask = in.U8();
    status = 0;
    variant.clear();
    // The mask tells which parts were sent: 1 the value, 2 the status. A missing status means
    // good, which is why it starts at 0.
    if (mask & 0x01) {
      // The value comes first; the status after it can be found only past a value of a known type.
      size_t at = in.Pos;
      // Only the copy moves past the value. For a value without a text, an array say, the status
      // stays 0 and the bytes are still handed on, so Read ends with kBadType.
      In probe = in;
      std::string ignored;
      if (VariantText(probe, ignored) && (mask & 0x02)) status = probe.U32();
      // Runs to the end of the answer, status included. That does no harm, as the callers decode
      // just the one value at the start.
      variant.assign(r.begin() + (long)at, r.end());
    } else if (mask & 0x02) {
      status = in.U32();
    }
    return in.Ok;
  }

  Connection conn_;
  int connectMs_;
  std::vector<uint8_t> auth_;
  // Only ever grows: handle n is entry n - 1, so removing an entry would make later handles point
  // at other items.
  std::vector<Item> items_;
  int maxAge_ = 0;
};

}  // namespace

std::vector<std::string> UaBackend::ListServers(const std::string& host) {
  std::vector<std::string> out;
  UaServer discovery(TimeoutMs, ConnectTimeoutMs);
  // The result is dropped because an unreachable host simply gives an empty list. No session is
  // opened for discovery, so the destructor has only the channel to close.
  discovery.FindServers(Where(host, ""), out);
  return out;
}

std::unique_ptr<Server> UaBackend::Connect(const std::string& host, const std::string& server,
                                           std::string& error) {
  auto s = std::make_unique<UaServer>(TimeoutMs, ConnectTimeoutMs);
  // On failure `s` is destroyed on the way out, which closes whatever session and channel had
  // already been opened.
  if (!s->Open(Where(host, server), error)) return nullptr;
  return s;
}

}  // namespace opc
