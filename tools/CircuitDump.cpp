#include "tools/CircuitDump.h"

#include "core/MacroBlock.h"
#include "tools/CliFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/HeadlessProject.h"
#include "app/LibraryPages.h"
#include "app/ProjectFile.h"
#include "core/BT_Textlabel.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/MacroBlock.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "hardware/Io_ports.h"
#include "panel/framework/Design.h"
#include "panel/framework/ElementClasses.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/WindowRecord.h"
#include "platform/Cp1252.h"
#include "services/RecordFields.h"
#include "services/ValueStream.h"
#include "tools/CliFile.h"

namespace {

constexpr size_t kHeaderSize = 5;
constexpr size_t kHexShown = 8;  // bytes shown in the hex column before ".."

// One tagged value as it lies in the bytes.
struct Value {
  size_t size = 0;   // tag included
  std::string text;  // kind and value, readable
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
    case 2:
    case 3:
    case 4:
    case 19: {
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
    case 8:
      v.size = 1;
      v.text = "Boolean False";
      return true;
    case 9:
      v.size = 1;
      v.text = "Boolean True";
      return true;
    case 6: {
      if (!fixed(1) || b[1] > left - 1) return false;
      v.size = 2 + b[1];
      v.text = "String " + Quote(std::string_view((const char*)b + 2, b[1]));
      return true;
    }
    case 12:
    case 20: {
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

  void Line(size_t off, int indent, size_t n, const std::string& text,
            const std::string& note = {}) {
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

  // Bytes without tags, 16 to a line; with `text`, followed by their printable ASCII characters
  // (others shown as '.').
  void Raw(size_t off, size_t n, int indent, const std::string& label, bool text = false) {
    for (size_t done = 0; done < n; done += 16) {
      size_t k = std::min<size_t>(16, n - done);
      std::string hex, chars;
      for (size_t i = 0; i < k; ++i) {
        uint8_t b = bytes_[off + done + i];
        char h[4];
        std::snprintf(h, sizeof h, "%02X ", b);
        hex += h;
        chars += b >= 0x20 && b < 0x7F ? (char)b : '.';
      }
      if (text) {
        hex.resize(16 * 3, ' ');
        hex += " |" + chars + "|";
      }
      char head[16];
      std::snprintf(head, sizeof head, "%06zX  ", off + done);
      out_ << head << std::string((size_t)indent * 2, ' ') << "raw " << hex
           << (done == 0 && !label.empty() ? " " + label : std::string()) << '\n';
    }
  }

  // Tagged values from pos up to end, named by `names` in order; what cannot be read as a value
  // is shown raw. Returns the values read.
  std::vector<Value> Walk(size_t pos, size_t end, int indent,
                          const std::vector<std::string>& names = {}) {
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

// ---- records from their field lists ----------------------------------------------------------

// The text of one listed field as the bytes hold it.
std::string FieldText(const std::vector<uint8_t>& bytes, const TFieldSpan& f) {
  const uint8_t* b = bytes.data() + f.Begin;
  char buf[64];
  switch (f.Kind) {
    case TFieldKind::Tagged: {
      Value v;
      if (ParseValue(bytes, (size_t)f.Begin, (size_t)f.End, v)) return v.text;
      return "?";
    }
    case TFieldKind::RawByte: return "Byte " + std::to_string(b[0]);
    case TFieldKind::RawInt16: return "Int16 " + std::to_string(LoadSigned(b, 2));
    case TFieldKind::RawInt32: return "Int32 " + std::to_string(LoadSigned(b, 4));
    case TFieldKind::RawColour:
      std::snprintf(buf, sizeof buf, "Colour $%08X", LoadU32(b));
      return buf;
    case TFieldKind::RawDouble: {
      double d;
      std::memcpy(&d, b, 8);
      return "Double " + FormatFloat(d);
    }
    case TFieldKind::RawReal48: {
      TMemoryStream ms(std::vector<uint8_t>(b, b + 6));
      TReader r(ms);
      TRecordFields rf(r, kCircuitFileVersion);
      double d = 0;
      rf.RawReal48("", d);
      return "Real48 " + FormatFloat(d);
    }
    case TFieldKind::RawExtended: return "Extended " + FormatFloat(BytesToExtended(b));
    case TFieldKind::ShortString: {
      size_t n = std::min<size_t>(b[0], (size_t)f.Capacity);
      return "ShortString[" + std::to_string(f.Capacity) + "] " +
             Quote(std::string_view((const char*)b + 1, n));
    }
    case TFieldKind::Group:
    case TFieldKind::Part: break;
  }
  return std::string();
}

// Lists the record of `object` lying in bytes [begin, end) from the object's field list, read
// as file version `version`. `list` runs the field list over a reader. What the list does not
// cover is shown by tags.
// `heading` goes before the first field that begins at `from` or later.
// Returns false when the list could not be read to its end. With `walkRest`, bytes behind the
// list up to `end` are shown by tags.
// `list` sees a reader of the record's bytes alone (its positions count from `begin`).
bool ListRecord(Printer& p, const std::vector<uint8_t>& bytes, size_t begin, size_t end, int indent,
                uint8_t version, const std::function<void(TRecordFields&)>& list, size_t from = 0,
                const std::string& heading = {}, bool walkRest = true) {
  bool headed = false;
  // Only the record's own bytes: a copy of everything before it made listing a file quadratic.
  TMemoryStream ms(std::vector<uint8_t>(bytes.begin() + (std::ptrdiff_t)begin,
                                        bytes.begin() + (std::ptrdiff_t)end));
  size_t pos = begin;
  try {
    TReader reader(ms);
    TRecordFields f(reader, version, [&](const TFieldSpan& local) {
      TFieldSpan s = local;  // offsets in the file
      s.Begin += (int64_t)begin;
      s.End += (int64_t)begin;
      int at = indent + s.Depth;
      if (s.Kind == TFieldKind::Group) {
        p.Text((size_t)s.Begin, at, std::string(s.Name));
      } else if (s.Kind == TFieldKind::Part) {
        if (s.End > s.Begin)
          p.Raw((size_t)s.Begin, (size_t)(s.End - s.Begin), at, std::string(s.Name));
      } else {
        size_t n = (size_t)(s.End - s.Begin);
        if (!heading.empty() && !headed && (size_t)s.Begin >= from) {
          p.Text((size_t)s.Begin, indent, heading);
          headed = true;
        }
        p.Line((size_t)s.Begin, at, n, FieldText(bytes, s), std::string(s.Name));
        // A fixed-width text field among an element's class fields also shows its bytes and
        // characters, as the class fields were shown before they had names.
        if (headed && s.Kind == TFieldKind::ShortString && n > kHexShown)
          p.Raw((size_t)s.Begin, n, at + 1, "", true);
      }
      pos = (size_t)s.End;
    });
    list(f);
  } catch (const std::exception&) {
    if (pos < end) p.Raw(pos, end - pos, indent, "(no value of the expected kind)");
    return false;
  }
  if (walkRest && pos < end) p.Walk(pos, end, indent);
  return true;
}

// ---- where the parts of a file lie ----------------------------------------------------------

// An element's placement as it follows its block or its class name: Left, Top, the element's
// record.
struct ElementPart {
  size_t begin = 0, end = 0;
  std::string className;
};

struct ItemInfo {
  size_t begin = 0, nameEnd = 0, recordEnd = 0, end = 0;
  std::string className;
  std::unique_ptr<TBauteil> object;
  bool hasElement = false;
  ElementPart element;
};

struct DecorationInfo {
  size_t begin = 0, nameEnd = 0;
  std::string className;
  ElementPart element;
};

struct Layout {
  size_t countPos = 0;
  int declared = 0;
  std::vector<ItemInfo> items;
  size_t itemsEnd = 0;
  bool itemsDone = false;
  size_t trailerEnd = 0;
  bool trailerDone = false;
  size_t designBegin = 0;
  int decorationsDeclared = 0;
  std::vector<DecorationInfo> decorations;
  size_t settingsBegin = 0, designEnd = 0;
  bool designDone = false;
  size_t windowBegin = 0, windowEnd = 0;
  bool windowDone = false;
  bool failed = false;
  std::string error;
  size_t failFrom = 0;  // start of the part that could not be read
};

void ReadPrintTrailer(TReader& r, uint8_t version) {
  TPlatine settings;
  TRecordFields f(r, version);
  settings.PrintFields(f);
}

void ReadDesignSettings(TReader& r, uint8_t version) {
  TDesign settings;
  TRecordFields f(r, version);
  settings.SettingsFields(f);
}

// Reads the file part by part as the program does, with its element host and front-panel
// design, noting where each part lies. Stops at the first part that cannot be read. A library
// page (`page`, with `project` set for its header) ends after its items, which carry no element
// parts and are read with the library's flags.
void Locate(const std::vector<uint8_t>& bytes, bool project, bool page, uint8_t version,
            HeadlessProject& hp, TPlatine& scratch, Layout& at) {
  std::unique_ptr<TMemoryStream> stream = project && !page
                                              ? std::make_unique<TFileImageStream>(bytes)
                                              : std::make_unique<TMemoryStream>(bytes);
  TReader reader(*stream, 2000);
  auto here = [&] { return (size_t)reader.Position(); };
  at.countPos = project ? kHeaderSize : 0;
  at.failFrom = at.countPos;
  try {
    if (project) {
      uint8_t header[kHeaderSize];
      reader.Read(header, kHeaderSize);
    }
    if (stream->Size() > 1) {
      at.declared = reader.ReadInteger();
      if (at.declared < 0 || (int64_t)at.declared > reader.BytesLeft() / 4)
        throw EReadError(at.declared < 0 ? kInvalidValueMsg : kStreamReadMsg);
    }
    at.failFrom = here();
    struct LibraryFlags {
      bool page, saved = RunState().LoadingLibrary, savedPins = RunState().KeepPortPins;
      explicit LibraryFlags(bool p) : page(p) {
        if (page) RunState().LoadingLibrary = RunState().KeepPortPins = true;
      }
      ~LibraryFlags() {
        RunState().LoadingLibrary = saved;
        RunState().KeepPortPins = savedPins;
      }
    } flags(page);
    for (int i = 0; i < at.declared; ++i) {
      ItemInfo info;
      info.begin = here();
      at.failFrom = info.begin;
      info.className = reader.ReadString();
      info.nameEnd = here();
      info.object = CreateObjectByName(info.className);
      info.object->Board = &scratch;
      // A macro's record goes on with its sub-panel and inner circuit, read as the board reads
      // them (the inner circuit of a clipboard stream has no print settings behind it).
      auto* macro = page ? nullptr : dynamic_cast<MacroBlock*>(info.object.get());
      if (macro)
        macro->OnReadPanel = [&scratch](MacroBlock& m, TStream& s, TReader& r) {
          scratch.ReadMacroPanel(m, s, r);
        };
      TIOBauteil* b = page ? nullptr : dynamic_cast<TIOBauteil*>(info.object.get());
      try {
        info.object->LoadFromStream(*stream, reader, version);
      } catch (...) {
        // What the host made for the half-read block (a macro's inner board) goes before it.
        if (b) hp.Project.BlockRemoving(scratch, *b);
        throw;
      }
      info.recordEnd = here();
      if (b) {
        // Kept before the host reads on, so that an element it created is removed again.
        at.items.push_back(std::move(info));
        hp.Project.BlockRead(scratch, *b, *stream, reader, version);
        ItemInfo& kept = at.items.back();
        kept.end = here();
        if (b->Element) {
          kept.hasElement = kept.end > kept.recordEnd + 1;
          kept.element = {kept.recordEnd + 1, kept.end, std::string(b->Element->ClassName())};
        }
      } else {
        info.end = here();
        at.items.push_back(std::move(info));
      }
    }
    at.itemsEnd = here();
    at.itemsDone = true;
    if (!project || page) return;

    at.failFrom = here();
    if (version >= 40) ReadPrintTrailer(reader, version);
    at.trailerEnd = here();
    at.trailerDone = true;

    TDesign& root = *hp.Panel.RootDesign;
    at.designBegin = at.failFrom = here();
    at.decorationsDeclared = reader.ReadInteger();
    if (at.decorationsDeclared < 0 || at.decorationsDeclared > reader.BytesLeft() / 4)
      throw EReadError(kInvalidValueMsg);
    for (int i = 0; i < at.decorationsDeclared; ++i) {
      DecorationInfo d;
      d.begin = at.failFrom = here();
      d.className = reader.ReadString();
      d.nameEnd = here();
      TFP_Element& e = root.CreateElement(d.className);
      root.ReadElementPlacement(e, *stream, version, reader);
      d.element = {d.nameEnd, here(), std::string(e.ClassName())};
      at.decorations.push_back(d);
    }
    at.settingsBegin = at.failFrom = here();
    ReadDesignSettings(reader, version);
    at.designEnd = here();
    at.designDone = true;

    at.windowBegin = at.failFrom = here();
    TWindowRecord rec;
    ReadWindowRecord(rec, reader, version);
    at.windowEnd = here();
    at.windowDone = true;
  } catch (const std::exception& e) {
    at.failed = true;
    at.error = e.what();
  }
}

// Left, Top, then the element's record from its class's field list.
void DumpElementPart(Printer& p, const std::vector<uint8_t>& bytes, const ElementPart& e,
                     uint8_t version, int indent) {
  // The design stores the placement before the record.
  size_t pos = e.begin;
  bool placed = ListRecord(
      p, bytes, e.begin, e.end, indent, version,
      [&](TRecordFields& f) {
        int32_t left = 0, top = 0;
        f.Integer("Left", left);
        f.Integer("Top", top);
        pos = e.begin + (size_t)f.Reader().Position();  // the reader sees the record alone
      },
      0, {}, false);
  if (!placed) return;
  // The common record, then the class's own fields under a heading.
  size_t classFrom = e.end;
  try {
    std::unique_ptr<TFP_Element> common = CreateElementByName(e.className);
    TMemoryStream ms(std::vector<uint8_t>(bytes.begin() + (std::ptrdiff_t)pos,
                                          bytes.begin() + (std::ptrdiff_t)e.end));
    TReader reader(ms);
    TRecordFields f(reader, version);
    common->CommonFields(f);
    classFrom = pos + (size_t)reader.Position();
  } catch (const std::exception&) {}
  std::unique_ptr<TFP_Element> element = CreateElementByName(e.className);
  ListRecord(
      p, bytes, pos, e.end, indent, version, [&](TRecordFields& f) { element->RecordFields(f); },
      classFrom, "class fields:");
}

}  // namespace

bool DumpCircuitFile(const std::vector<uint8_t>& bytes, HeadlessProject& hp, std::ostream& out,
                     std::string& error, bool page) {
  error.clear();
  // A page has a project's header, unless it is an empty page of 0 or 1 byte.
  const bool project = page ? bytes.size() > 1 : LooksLikeProject(bytes);
  const uint8_t version = project && bytes.size() > 3 ? bytes[3] : kCircuitFileVersion;

  // A project file is judged by the program's own reading; the listing below only shows it.
  bool readOk = true;
  if (page) {
    try {
      std::vector<std::unique_ptr<TBauteil>> items;
      ReadLibraryPage(bytes, items);
    } catch (const std::exception& e) {
      readOk = false;
      error = e.what();
    }
  } else if (project) {
    hp.Session.NewProject();
    try {
      ProjectFromBytes(hp.Project, bytes, false);
    } catch (const std::exception& e) {
      readOk = false;
      error = e.what();
    }
    hp.Session.NewProject();
  } else {
    // A circuit stream likewise, as resave reads it (a file too short for its item count is no
    // circuit stream).
    hp.Session.NewProject();
    try {
      ReadCircuitStream(bytes, hp.Board);
    } catch (const std::exception& e) {
      readOk = false;
      error = e.what();
    }
    hp.Session.NewProject();
  }

  TPlatine scratch;
  scratch.Host = &hp.Project;
  Layout at;
  if (project || !page) Locate(bytes, project, page, version, hp, scratch, at);
  if ((!project || page) && at.failed && readOk) {
    readOk = false;
    error = at.error;
  }
  struct Cleanup {
    HeadlessProject& hp;
    TPlatine& scratch;
    Layout& at;
    ~Cleanup() {
      // Elements go with their blocks, then the decorations with the project.
      for (size_t i = at.items.size(); i-- > 0;)
        if (TIOBauteil* b = dynamic_cast<TIOBauteil*>(at.items[i].object.get()))
          hp.Project.BlockRemoving(scratch, *b);
      at.items.clear();
      hp.Session.NewProject();
    }
  } cleanup{hp, scratch, at};

  Printer p(bytes, out);
  out << "# "
      << (page      ? "library page"
          : project ? "project file"
                    : "circuit stream")
      << ", " << bytes.size() << " bytes, file version " << (int)version << '\n';
  if (project && bytes.size() >= kHeaderSize)
    p.Line(0, 0, kHeaderSize, "Header", "file version " + std::to_string(version));
  const size_t end = bytes.size();
  if (bytes.size() <= 1 + at.countPos) {
    if (bytes.size() > at.countPos)
      p.Raw(at.countPos, bytes.size() - at.countPos, 0, "(too short for a count)");
    out << "# no items\n";
    if (!readOk) out << "# read error: " << cp1252::ToUtf8(error) << '\n';
    return readOk;
  }

  // Everything up to where the reading stopped, part by part.
  if (!at.failed || at.failFrom > at.countPos) p.One(at.countPos, end, 0, "item count");
  for (size_t i = 0; i < at.items.size(); ++i) {
    ItemInfo& it = at.items[i];
    if (at.failed && !at.itemsDone && i + 1 == at.items.size() && it.end == 0) break;
    p.Text(it.begin, 0,
           "item " + std::to_string(i + 1) + " of " + std::to_string(at.declared) + ": " +
               cp1252::ToUtf8(it.className));
    p.One(it.begin, it.nameEnd, 1, "class name");
    {
      std::unique_ptr<TBauteil> fresh = CreateObjectByName(it.className);
      ListRecord(p, bytes, it.nameEnd, it.recordEnd, 1, version,
                 [&](TRecordFields& f) { fresh->RecordFields(f); });
    }
    if (it.end > it.recordEnd) {
      p.One(it.recordEnd, it.end, 1, "HasElement");
      if (it.hasElement) {
        p.Text(it.element.begin, 1, "front-panel element");
        DumpElementPart(p, bytes, it.element, version, 2);
      }
    }
  }
  if (at.trailerDone && version >= 40) {
    p.Text(at.itemsEnd, 0, "print settings");
    TPlatine settings;
    ListRecord(p, bytes, at.itemsEnd, at.trailerEnd, 1, version,
               [&](TRecordFields& f) { settings.PrintFields(f); });
  }
  if (at.designBegin > 0 && (at.designDone || at.failFrom > at.designBegin)) {
    p.Text(at.designBegin, 0, "front-panel design");
    p.One(at.designBegin, end, 1, "decoration count");
    for (size_t i = 0; i < at.decorations.size(); ++i) {
      const DecorationInfo& d = at.decorations[i];
      p.Text(d.begin, 1,
             "decoration " + std::to_string(i + 1) + " of " +
                 std::to_string(at.decorationsDeclared) + ": " + cp1252::ToUtf8(d.className));
      p.One(d.begin, d.nameEnd, 2, "class name");
      DumpElementPart(p, bytes, d.element, version, 2);
    }
    if (at.designDone && at.designEnd > at.settingsBegin) {
      p.Text(at.settingsBegin, 1, "design settings");
      TDesign settings;
      ListRecord(p, bytes, at.settingsBegin, at.designEnd, 2, version,
                 [&](TRecordFields& f) { settings.SettingsFields(f); });
    }
  }
  if (at.windowDone) {
    p.Text(at.windowBegin, 0, "front-panel window");
    TWindowRecord rec;
    ListRecord(p, bytes, at.windowBegin, at.windowEnd, 1, version,
               [&](TRecordFields& f) { WindowRecordFields(rec, f); });
  }

  if (at.failed) {
    // The program's message; a listing that stopped on a file the program reads says so.
    out << (readOk ? "# listing stopped: " : "# read error: ")
        << cp1252::ToUtf8(readOk ? at.error : error) << '\n';
    if (at.failFrom < end) {
      p.Text(at.failFrom, 0,
             at.itemsDone ? "not readable (by tags):" : "not readable as items (by tags):");
      p.Walk(at.failFrom, end, 1);
    }
    return readOk;
  }

  size_t pos = project && !page ? at.windowEnd : at.itemsEnd;
  if (page && pos < end) {
    // What follows a page's items is never read by the library, so it is no error.
    p.Text(pos, 0, "after the items, not read by the library (by tags):");
    p.Walk(pos, end, 1);
  } else if (pos < end) {
    p.Text(pos, 0,
           project ? "after the front-panel window, not read (by tags):"
                   : "after the items (by tags):");
    p.Walk(pos, end, 1);
    if (!project) {
      // A clipboard stream ends after its items; the other commands refuse such a file too.
      error = std::to_string(end - pos) + " bytes follow the circuit stream";
      return false;
    }
  }
  if (!readOk) out << "# read error: " << cp1252::ToUtf8(error) << '\n';
  return readOk;
}
