#include "tools/CircuitDump.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/BT_Textlabel.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/ElementHost.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "platform/Cp1252.h"
#include "services/ValueStream.h"
#include "tools/CliFile.h"

namespace {

constexpr size_t kHeaderSize = 5;
constexpr size_t kHexShown = 8;  // bytes shown in the hex column before ".."

// One tagged value as it lies in the bytes.
struct Value {
  size_t size = 0;  // tag included
  std::string text; // kind and value, readable
  bool isInteger = false;
  int64_t integer = 0;
};

int64_t LoadSigned(const uint8_t* b, size_t n) {
  uint64_t u = 0;
  for (size_t i = 0; i < n; ++i) u |= uint64_t(b[i]) << (8 * i);
  if (n < 8 && (u >> (8 * n - 1)) & 1) u |= ~uint64_t(0) << (8 * n);
  return (int64_t)u;
}

uint32_t LoadU32(const uint8_t* b) { return (uint32_t)LoadSigned(b, 4) & 0xFFFFFFFFu; }

std::string FormatFloat(long double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.21Lg", x);
  return buf;
}

// Windows-1252 text as a quoted UTF-8 string with control characters escaped.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += cp1252::ToUtf8(std::string_view((const char*)&c, 1));
    }
  }
  return out + "\"";
}

// Parses the tagged value at pos; false when the tag is unknown or the value does not fit
// before end.
bool ParseValue(const std::vector<uint8_t>& bytes, size_t pos, size_t end, Value& v) {
  if (pos >= end) return false;
  const uint8_t* b = bytes.data() + pos;
  size_t left = end - pos - 1;
  auto fixed = [&](size_t n) { return n <= left; };
  switch (b[0]) {
    case 2: case 3: case 4: case 19: {
      size_t n = b[0] == 2 ? 1 : b[0] == 3 ? 2 : b[0] == 4 ? 4 : 8;
      if (!fixed(n)) return false;
      v.size = 1 + n;
      v.isInteger = true;
      v.integer = LoadSigned(b + 1, n);
      v.text = (b[0] == 19 ? "Int64 " : "Integer ") + std::to_string(v.integer);
      return true;
    }
    case 5: {
      if (!fixed(10)) return false;
      v.size = 11;
      v.text = "Float " + FormatFloat(BytesToExtended(b + 1));
      return true;
    }
    case 21: {
      if (!fixed(8)) return false;
      double d;
      std::memcpy(&d, b + 1, 8);
      v.size = 9;
      v.text = "Double " + FormatFloat(d);
      return true;
    }
    case 8: v.size = 1; v.text = "Boolean False"; return true;
    case 9: v.size = 1; v.text = "Boolean True"; return true;
    case 6: {
      if (!fixed(1) || b[1] > left - 1) return false;
      v.size = 2 + b[1];
      v.text = "String " + Quote(std::string_view((const char*)b + 2, b[1]));
      return true;
    }
    case 12: case 20: {
      if (!fixed(4)) return false;
      uint64_t n = LoadU32(b + 1);
      if (n > left - 4) return false;
      v.size = 5 + (size_t)n;
      std::string_view raw((const char*)b + 5, (size_t)n);
      v.text = "String " + Quote(b[0] == 20 ? cp1252::FromUtf8(raw) : std::string(raw)) +
               (b[0] == 20 ? " (UTF-8)" : "");
      return true;
    }
    case 18: {
      if (!fixed(4)) return false;
      uint64_t n = LoadU32(b + 1);
      if (n * 2 > left - 4) return false;
      std::u16string units((size_t)n, u'\0');
      for (size_t i = 0; i < n; ++i) units[i] = char16_t(b[5 + 2 * i] | (b[6 + 2 * i] << 8));
      v.size = 5 + 2 * (size_t)n;
      v.text = "String " + Quote(cp1252::FromUtf16(units.data(), units.size())) + " (UTF-16)";
      return true;
    }
    default: return false;
  }
}

class Printer {
public:
  Printer(const std::vector<uint8_t>& bytes, std::ostream& out) : bytes_(bytes), out_(out) {}

  void Line(size_t off, int indent, size_t n, const std::string& text, const std::string& note = {}) {
    char head[16];
    std::snprintf(head, sizeof head, "%06zX  ", off);
    std::string hex;
    for (size_t i = 0; i < n && i < kHexShown; ++i) {
      char h[4];
      std::snprintf(h, sizeof h, "%02X ", bytes_[off + i]);
      hex += h;
    }
    if (n > kHexShown) hex += "..";
    std::string line = head + std::string((size_t)indent * 2, ' ') + hex;
    if (line.size() < 42) line.resize(42, ' ');
    line += " " + text;
    if (!note.empty()) {
      if (line.size() < 76) line.resize(76, ' ');
      line += "  " + note;
    }
    out_ << line << '\n';
  }

  void Text(size_t off, int indent, const std::string& text) {
    char head[16];
    std::snprintf(head, sizeof head, "%06zX  ", off);
    out_ << head << std::string((size_t)indent * 2, ' ') << text << '\n';
  }

  // Bytes without tags, 16 to a line.
  void Raw(size_t off, size_t n, int indent, const std::string& label) {
    for (size_t done = 0; done < n; done += 16) {
      size_t k = std::min<size_t>(16, n - done);
      std::string hex;
      for (size_t i = 0; i < k; ++i) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X ", bytes_[off + done + i]);
        hex += h;
      }
      char head[16];
      std::snprintf(head, sizeof head, "%06zX  ", off + done);
      out_ << head << std::string((size_t)indent * 2, ' ') << "raw " << hex
           << (done == 0 && !label.empty() ? " " + label : std::string()) << '\n';
    }
  }

  // Tagged values from pos up to end, named by `names` in order; what cannot be read as a value
  // is shown raw. Returns the values read.
  std::vector<Value> Walk(size_t pos, size_t end, int indent, const std::vector<std::string>& names = {}) {
    std::vector<Value> values;
    while (pos < end) {
      Value v;
      if (!ParseValue(bytes_, pos, end, v)) {
        Raw(pos, end - pos, indent, "(no tagged value)");
        break;
      }
      size_t k = values.size();
      Line(pos, indent, v.size, v.text, k < names.size() ? names[k] : std::string());
      values.push_back(v);
      pos += v.size;
    }
    return values;
  }

  // One tagged value at pos (raw when there is none); returns its size.
  size_t One(size_t pos, size_t end, int indent, const std::string& name, Value* out = nullptr) {
    Value v;
    if (!ParseValue(bytes_, pos, end, v)) {
      Raw(pos, end - pos, indent, "(no tagged value)");
      return end - pos;
    }
    Line(pos, indent, v.size, v.text, name);
    if (out) *out = v;
    return v.size;
  }

private:
  const std::vector<uint8_t>& bytes_;
  std::ostream& out_;
};

struct ItemInfo {
  size_t begin = 0, nameEnd = 0, recordEnd = 0, end = 0;
  std::string className;
  std::unique_ptr<TBauteil> object;
};

std::vector<std::string> RecordNames(TBauteil& object, uint8_t version) {
  std::vector<std::string> names{"DataVersion"};
  if (dynamic_cast<TSegment*>(&object)) {
    names.insert(names.end(), {"x1", "y1", "x2", "y2", "DotAtStart", "DotAtEnd"});
  } else if (TIOBauteil* b = dynamic_cast<TIOBauteil*>(&object)) {
    names.insert(names.end(), {"X", "Y", "InputCount", "OutputCount", "Mirrored"});
    if (version >= 3) {
      auto pinNames = [&](const std::vector<TBauteilPin>& pins, const char* side) {
        for (size_t i = 0; i < pins.size(); ++i)
          names.push_back("Inverted " + (pins[i].Name.empty() ? side + std::to_string(i)
                                                                : cp1252::ToUtf8(pins[i].Name)));
      };
      pinNames(b->Inputs, "input ");
      pinNames(b->Outputs, "output ");
    }
    if (version >= 40) names.insert(names.end(), {"RuntimeEditable", "Label"});
  }
  return names;
}

// The text label's record: one tagged Integer, then fixed-width fields.
void DumpTextRecord(Printer& p, const std::vector<uint8_t>& bytes, size_t pos, size_t end) {
  pos += p.One(pos, end, 2, "DataVersion");
  if (end - pos != 94) {
    p.Raw(pos, end - pos, 2, "(unexpected label layout)");
    return;
  }
  auto shortString = [&](size_t at, size_t capacity) {
    size_t n = std::min<size_t>(bytes[at], capacity);
    return Quote(std::string_view((const char*)bytes.data() + at + 1, n));
  };
  p.Line(pos, 2, 32, "ShortString[31] " + shortString(pos, 31), "font name");
  p.Line(pos + 32, 2, 2, "Int16 " + std::to_string(LoadSigned(&bytes[pos + 32], 2)), "font height");
  p.Line(pos + 34, 2, 1, "Byte " + std::to_string(bytes[pos + 34]), "font style");
  char colour[16];
  std::snprintf(colour, sizeof colour, "$%08X", LoadU32(&bytes[pos + 35]));
  p.Line(pos + 35, 2, 4, std::string("Colour ") + colour, "font colour");
  p.Line(pos + 39, 2, 2, "Int16 " + std::to_string(LoadSigned(&bytes[pos + 39], 2)), "X");
  p.Line(pos + 41, 2, 2, "Int16 " + std::to_string(LoadSigned(&bytes[pos + 41], 2)), "Y");
  p.Line(pos + 43, 2, 51, "ShortString[50] " + shortString(pos + 43, 50), "text");
}

}  // namespace

bool DumpCircuitFile(const std::vector<uint8_t>& bytes, std::ostream& out, std::string& error) {
  error.clear();
  const bool project = LooksLikeProject(bytes);
  uint8_t version = project ? bytes[3] : kCircuitFileVersion;

  // Find the items' boundaries by reading them as the board would (without a board).
  std::unique_ptr<TMemoryStream> stream = project ? std::make_unique<TFileImageStream>(bytes)
                                                  : std::make_unique<TMemoryStream>(bytes);
  TPlatine scratch;
  std::vector<ItemInfo> items;
  size_t countPos = project ? kHeaderSize : 0;
  size_t failPos = 0;
  int declared = 0;
  bool failed = false;
  size_t itemsEnd = countPos;
  {
    TReader reader(*stream, 2000);
    try {
      if (project) {
        uint8_t header[kHeaderSize];
        reader.Read(header, kHeaderSize);
      }
      if (stream->Size() > 1) {
        declared = reader.ReadInteger();
        if (declared < 0 || (int64_t)declared > reader.BytesLeft() / 4)
          throw EReadError(declared < 0 ? kInvalidValueMsg : kStreamReadMsg);
      }
      for (int i = 0; i < declared; ++i) {
        ItemInfo info;
        info.begin = (size_t)reader.Position();
        failPos = info.begin;
        info.className = reader.ReadString();
        info.nameEnd = (size_t)reader.Position();
        info.object = CreateObjectByName(info.className);
        info.object->Board = &scratch;
        info.object->LoadFromStream(*stream, reader, version);
        info.recordEnd = (size_t)reader.Position();
        if (TIOBauteil* b = dynamic_cast<TIOBauteil*>(info.object.get()))
          HeadlessElementHost::Instance().BlockRead(scratch, *b, *stream, reader, version);
        info.end = (size_t)reader.Position();
        items.push_back(std::move(info));
      }
      itemsEnd = (size_t)reader.Position();
    } catch (const std::exception& e) {
      failed = true;
      error = e.what();
      if (items.empty() && failPos == 0) failPos = countPos;
    }
  }

  Printer p(bytes, out);
  out << "# " << (project ? "project file" : "circuit stream") << ", " << bytes.size()
      << " bytes, file version " << (int)version << '\n';
  if (project) {
    p.Line(0, 0, kHeaderSize, "Header", "file version " + std::to_string(version));
  }
  size_t end = bytes.size();
  if (bytes.size() <= 1 + countPos) {
    if (bytes.size() > countPos) p.Raw(countPos, bytes.size() - countPos, 0, "(too short for a count)");
    out << "# no items\n";
    return !failed;
  }
  size_t pos = countPos;
  Value count;
  if (!failed || failPos > countPos) pos += p.One(pos, end, 0, "item count", &count);

  for (size_t i = 0; i < items.size(); ++i) {
    ItemInfo& it = items[i];
    p.Text(it.begin, 0, "item " + std::to_string(i + 1) + " of " + std::to_string(declared) + ": " +
                            cp1252::ToUtf8(it.className));
    p.One(it.begin, it.nameEnd, 1, "class name");
    if (dynamic_cast<TText*>(it.object.get())) {
      DumpTextRecord(p, bytes, it.nameEnd, it.recordEnd);
    } else {
      p.Walk(it.nameEnd, it.recordEnd, 1, RecordNames(*it.object, version));
    }
    if (it.end > it.recordEnd) p.Walk(it.recordEnd, it.end, 1, {"HasElement"});
    pos = it.end;
  }

  if (failed) {
    out << "# read error: " << cp1252::ToUtf8(error) << '\n';
    size_t from = std::max(pos, failPos);
    if (from < end) {
      p.Text(from, 0, "not readable as items (by tags):");
      p.Walk(from, end, 1);
    }
    return false;
  }

  pos = itemsEnd;
  if (project && version >= 40 && pos < end) {
    p.Text(pos, 0, "print settings");
    static const char* const names[] = {
        "PrintOffset X", "PrintOffset Y", "PreviewOffset X", "PreviewOffset Y",
        "PrintSizePosition", "PrintScale", "PrintHeadline", "PrintBlackWhite", "PrintCentred",
        "PrintBackground", "PrinterIndex", "PrintOrientation", "PrintLines count"};
    Value v;
    for (const char* name : names) {
      if (pos >= end) break;
      pos += p.One(pos, end, 1, name, &v);
    }
    int64_t lines = v.isInteger ? v.integer : 0;
    for (int64_t i = 0; i < lines && pos < end; ++i)
      pos += p.One(pos, end, 1, "PrintLines " + std::to_string(i));
  }
  if (pos < end) {
    p.Text(pos, 0, project ? "front-panel sections (by tags):" : "after the items (by tags):");
    p.Walk(pos, end, 1);
    if (!project) {
      // A clipboard stream ends after its items; the other commands refuse such a file too.
      error = std::to_string(end - pos) + " bytes follow the circuit stream";
      return false;
    }
  }
  return true;
}
