// Every registered class, from the one registry: created, painted (plain, mirrored, selected),
// its record round-tripped byte for byte at every version threshold and listed field by field,
// its properties dialog cancelled (nothing changes) and confirmed, its texts present in all three
// languages. A class is covered the moment it is registered; the count makes a class that
// silently drops out of the registration fail the run.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RegisteredClasses.h"
#include "app/ClassRegistration.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/RecordingCanvas.h"
#include "panel/framework/ElementClasses.h"
#include "panel/framework/FP_Element.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

// Circuit classes and element classes the program registers at least: a class that drops out of
// the registration fails the run. Raise the numbers with every class added (while several
// libraries grow at once, a number below the total keeps their changes apart).
constexpr size_t kRegisteredCircuitClasses = 199;
constexpr size_t kRegisteredElementClasses = 37;

// The versions at which records gain fields.
constexpr uint8_t kVersions[] = {2, 3, 40, 43, kNewestRecordVersion};

using Sample = RegisteredClass;

// The block and element classes the program registers (devices have sweeps of their own).
const std::vector<Sample>& AllClasses() {
  static const std::vector<Sample> all = [] {
    std::vector<Sample> out;
    for (const Sample& s : RegisteredClasses())
      if (!s.device) out.push_back(s);
    return out;
  }();
  return all;
}

// A created object of either registry, with its record functions.
struct Object {
  std::unique_ptr<TBauteil> item;
  std::unique_ptr<TFP_Element> element;

  explicit Object(const Sample& s) {
    if (s.element) element = ElementClasses().Create(s.name);
    else item = CircuitClasses().Create(s.name);
  }
  void Fields(TRecordFields& f) {
    if (element) element->RecordFields(f);
    else item->RecordFields(f);
  }
  std::vector<uint8_t> Write(uint8_t version) {
    TMemoryStream ms;
    {
      TWriter w(ms);
      TRecordFields f(w, version);
      Fields(f);
    }
    return ms.Bytes();
  }
  // The whole record as the streams write it.
  std::vector<uint8_t> Save() {
    TMemoryStream ms;
    {
      TWriter w(ms);
      if (element) element->WriteElementData(ms, w);
      else item->SaveToStream(ms, w);
    }
    return ms.Bytes();
  }
  int Edit() { return element ? element->EditProperties() : item->EditProperties(); }
};

class ClassSweep : public ::testing::TestWithParam<Sample> {};

TEST_P(ClassSweep, PaintsPlainMirroredAndSelected) {
  Object o(GetParam());
  RecordingCanvas canvas;
  if (o.element) {
    o.element->Paint(canvas);
    o.element->SetBisteTransparent(true);
    o.element->Paint(canvas);
    return;
  }
  o.item->Paint(canvas);
  if (auto* b = dynamic_cast<TIOBauteil*>(o.item.get())) {
    size_t plain = canvas.Calls.size();
    b->SetMirrored(true);
    b->Paint(canvas);
    b->SetSelected(true);
    b->Paint(canvas);
    // A block draws something, and mirrored and selected it draws at least as much.
    if (GetParam().name != "TIOBauteil") {
      EXPECT_GT(plain, 0u);
      EXPECT_GE(canvas.Calls.size(), 3 * plain);
    }
  }
}

TEST_P(ClassSweep, RecordRoundTripsAtEveryVersionAndIsListedField_by_field) {
  for (uint8_t v : kVersions) {
    SCOPED_TRACE("version " + std::to_string(v));
    Object a(GetParam());
    std::vector<uint8_t> bytes = a.Write(v);
    Object b(GetParam());
    TMemoryStream in(bytes);
    {
      TReader r(in);
      TRecordFields f(r, v);
      b.Fields(f);
      EXPECT_EQ(r.Position(), (int64_t)bytes.size()) << "the reader leaves bytes unread";
    }
    EXPECT_EQ(b.Write(v), bytes);

    // The listing covers every byte, field after field.
    Object c(GetParam());
    TMemoryStream ls(bytes);
    int64_t next = 0;
    bool contiguous = true;
    {
      TReader r(ls);
      TRecordFields f(r, v, [&](const TFieldSpan& s) {
        if (s.Kind == TFieldKind::Group) return;
        contiguous = contiguous && s.Begin == next;
        next = s.End;
      });
      c.Fields(f);
    }
    EXPECT_TRUE(contiguous);
    EXPECT_EQ(next, (int64_t)bytes.size());
  }
}

TEST_P(ClassSweep, SavedRecordReadsBackUnchanged) {
  Object a(GetParam());
  std::vector<uint8_t> saved = a.Save();
  Object b(GetParam());
  TMemoryStream in(saved);
  {
    TReader r(in);
    if (b.element) b.element->ReadElementData(in, r, kNewestRecordVersion);
    else b.item->LoadFromStream(in, r, kNewestRecordVersion);
  }
  EXPECT_EQ(b.Save(), saved);
}

// Elements build their images at their size: every size field of a record (the base's and the
// class's own) set to 32767 is a read error, and a record whose frame makes the element grow
// beyond what may be stored (a border of 65535) reads as an error or as an allowed size.
class ElementSweep : public ClassSweep {};

TEST_P(ElementSweep, OversizedElementsAreReadErrors) {
  Object a(GetParam());
  const std::vector<uint8_t> bytes = a.Save();
  struct Span {
    int64_t begin, end;
    TFieldKind kind;
    std::string name;
  };
  std::vector<Span> spans;
  {
    Object b(GetParam());
    TMemoryStream in(bytes);
    TReader r(in);
    TRecordFields f(r, kNewestRecordVersion, [&](const TFieldSpan& s) {
      spans.push_back({s.Begin, s.End, s.Kind, std::string(s.Name)});
    });
    b.Fields(f);
  }
  auto patched = [&](const Span& s, std::vector<uint8_t> value) {
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + s.begin);
    out.insert(out.end(), value.begin(), value.end());
    out.insert(out.end(), bytes.begin() + s.end, bytes.end());
    return out;
  };
  auto read = [&](const std::vector<uint8_t>& data, Object& into) {
    TMemoryStream in(data);
    TReader r(in);
    into.element->ReadElementData(in, r, kNewestRecordVersion);
  };
  int sizes = 0;
  for (const Span& s : spans) {
    SCOPED_TRACE(s.name + " at " + std::to_string(s.begin));
    const bool raw = s.kind == TFieldKind::RawInt16, tagged = s.kind == TFieldKind::Tagged;
    if (s.name.ends_with("Width") || s.name.ends_with("Height")) {
      if (s.name != "Width" && s.name != "Height" && s.name != "ClientWidth" &&
          s.name != "ClientHeight")
        continue;
      ASSERT_TRUE(raw || tagged);
      ++sizes;
      Object b(GetParam());
      EXPECT_THROW(read(patched(s, raw ? std::vector<uint8_t>{0xFF, 0x7F}
                                       : std::vector<uint8_t>{0x03, 0xFF, 0x7F}),
                        b),
                   EReadError);
    } else if (s.name == "BorderWidth" && tagged) {
      Object b(GetParam());
      try {
        read(patched(s, {0x04, 0xFF, 0xFF, 0x00, 0x00}), b);
        EXPECT_TRUE(ElementSizeAllowed(b.element->Width(), b.element->Height()))
            << b.element->Width() << " x " << b.element->Height();
      } catch (const EReadError&) {}
    }
  }
  EXPECT_GE(sizes, 2);
}

// Memory the heap holds now (small blocks and mapped ones).
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Reading a record costs memory in proportion to its size: an element stored at the largest
// size a record allows (5,792 x 5,792) makes nothing of that size while it is read; what it
// paints is made when it is shown.
TEST_P(ElementSweep, ReadingTheLargestSizeMakesNoImageOfIt) {
  Object a(GetParam());
  const std::vector<uint8_t> bytes = a.Save();
  struct Span {
    int64_t begin, end;
    TFieldKind kind;
  };
  std::vector<Span> spans;
  {
    Object b(GetParam());
    TMemoryStream in(bytes);
    TReader r(in);
    TRecordFields f(r, kNewestRecordVersion, [&](const TFieldSpan& s) {
      if (s.Name == "Width" || s.Name == "Height" || s.Name == "ClientWidth" ||
          s.Name == "ClientHeight")
        spans.push_back({s.Begin, s.End, s.Kind});
    });
    b.Fields(f);
  }
  ASSERT_FALSE(spans.empty());
  // 5792 = 0x16A0, as a raw 16-bit value or tagged as one.
  std::vector<uint8_t> big = bytes;
  for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
    std::vector<uint8_t> value = s->kind == TFieldKind::RawInt16
                                     ? std::vector<uint8_t>{0xA0, 0x16}
                                     : std::vector<uint8_t>{0x03, 0xA0, 0x16};
    big.erase(big.begin() + s->begin, big.begin() + s->end);
    big.insert(big.begin() + s->begin, value.begin(), value.end());
  }
  Object b(GetParam());
  size_t before = HeapInUse();
  try {
    TMemoryStream in(big);
    TReader r(in);
    b.element->ReadElementData(in, r, kNewestRecordVersion);
  } catch (const EReadError&) {
    return;  // a class whose own limits refuse the size
  }
  size_t after = HeapInUse();
  // One image of that size is 134 MB; the record itself a few hundred bytes.
  EXPECT_LT(after > before ? after - before : 0, size_t(16) << 20)
      << b.element->Width() << " x " << b.element->Height();
}

// Extreme numbers in any integer field of an element record (a damaged file): the record is a
// read error, or the element reads, paints and is written again as it is read back.
TEST_P(ElementSweep, ExtremeIntegersAreReadErrorsOrRoundTrip) {
  Object a(GetParam());
  const std::vector<uint8_t> bytes = a.Save();
  std::vector<std::pair<int64_t, int64_t>> tagged, raw16;
  {
    Object b(GetParam());
    TMemoryStream in(bytes);
    TReader r(in);
    TRecordFields f(r, kNewestRecordVersion, [&](const TFieldSpan& s) {
      bool integer = s.Kind == TFieldKind::Tagged && s.End > s.Begin &&
                     bytes[(size_t)s.Begin] >= 2 && bytes[(size_t)s.Begin] <= 4;
      if (integer) tagged.push_back({s.Begin, s.End});
      if (s.Kind == TFieldKind::RawInt16) raw16.push_back({s.Begin, s.End});
    });
    b.Fields(f);
  }
  auto trial = [&](std::pair<int64_t, int64_t> span, std::vector<uint8_t> value) {
    std::vector<uint8_t> data(bytes.begin(), bytes.begin() + span.first);
    data.insert(data.end(), value.begin(), value.end());
    data.insert(data.end(), bytes.begin() + span.second, bytes.end());
    Object b(GetParam());
    try {
      TMemoryStream in(data);
      TReader r(in);
      b.element->ReadElementData(in, r, kNewestRecordVersion);
    } catch (const EReadError&) {
      return;
    }
    RecordingCanvas canvas;
    b.element->Paint(canvas);
    std::vector<uint8_t> written = b.Save();
    Object c(GetParam());
    TMemoryStream in(written);
    TReader r(in);
    ASSERT_NO_THROW(c.element->ReadElementData(in, r, kNewestRecordVersion));
    EXPECT_EQ(c.Save(), written);
  };
  for (auto span : tagged)
    for (int32_t v : {INT32_MAX, INT32_MIN, 65535}) {
      SCOPED_TRACE("integer at " + std::to_string(span.first) + " = " + std::to_string(v));
      uint32_t u = (uint32_t)v;
      trial(span, {0x04, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
    }
  for (auto span : raw16)
    for (uint16_t v : {0x7FFF, 0x8000}) {
      SCOPED_TRACE("raw 16 bits at " + std::to_string(span.first) + " = " + std::to_string(v));
      trial(span, {uint8_t(v), uint8_t(v >> 8)});
    }
}

TEST_P(ClassSweep, PropertiesCancelChangesNothingAndOkKeepsARecord) {
  Object o(GetParam());
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  std::vector<uint8_t> before = o.Save();
  dlg.Cancel();
  o.Edit();
  EXPECT_EQ(o.Save(), before);
  for (const auto& shown : dlg.Shown()) {
    EXPECT_EQ(shown.Caption.find("???"), std::string::npos) << shown.Caption;
    for (const auto& row : shown.Rows) EXPECT_EQ(row.Caption.find("???"), std::string::npos);
  }

  dlg.Ok();
  o.Edit();
  std::vector<uint8_t> after = o.Save();
  Object back(GetParam());
  TMemoryStream in(after);
  {
    TReader r(in);
    if (back.element) back.element->ReadElementData(in, r, kNewestRecordVersion);
    else back.item->LoadFromStream(in, r, kNewestRecordVersion);
  }
  EXPECT_EQ(back.Save(), after);
}

// What a row offers lies inside the range of the field binding behind it: a spin's bounds, a
// combo's entries, and an edit row admits the digits of both ends.
std::vector<std::string> RangeFaults(const TScriptedPropDialog::TShownRow& row) {
  std::vector<std::string> out;
  if (!row.BoundRange) return out;
  auto [lo, hi] = *row.BoundRange;
  auto within = [&](int64_t v) { return v >= lo && v <= hi; };
  auto range = " outside " + std::to_string(lo) + ".." + std::to_string(hi);
  switch (row.Kind) {
    case TPropKind::Spin:
      if (row.Min != row.Max && (!within(row.Min) || !within(row.Max)))
        out.push_back(row.Caption + ": spin " + std::to_string(row.Min) + ".." +
                      std::to_string(row.Max) + range);
      break;
    case TPropKind::Combo:
      if (!row.Items.empty() && (!within(0) || !within((int64_t)row.Items.size() - 1)))
        out.push_back(row.Caption + ": " + std::to_string(row.Items.size()) + " entries" + range);
      break;
    case TPropKind::Edit: {
      size_t digits = std::max(std::to_string(lo).size(), std::to_string(hi).size());
      if (row.MaxLength != 0 && (size_t)row.MaxLength < digits)
        out.push_back(row.Caption + ": " + std::to_string(row.MaxLength) + " characters for" +
                      range);
      break;
    }
    default: break;
  }
  return out;
}

TEST_P(ClassSweep, DialogRowsOfferOnlyWhatTheirBindingsAdmit) {
  Object o(GetParam());
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.Cancel();
  o.Edit();
  for (const auto& shown : dlg.Shown())
    for (const auto& row : shown.Rows)
      for (const std::string& fault : RangeFaults(row)) ADD_FAILURE() << fault;
}

TEST_P(ClassSweep, TextsExistInAllThreeLanguages) {
  StateScope state;
  for (uint8_t lang = 0; lang <= 2; ++lang) {
    ProgramSettings().CurrentLanguage = lang;
    SCOPED_TRACE("language " + std::to_string(lang));
    Object o(GetParam());
    if (o.item) {
      const TBlockClass* row = CircuitClasses().FindRow(GetParam().name);
      ASSERT_NE(row, nullptr);
      if (row->Kind == TClassKind::Block) {
        EXPECT_FALSE(std::string(row->TypeName.Get()).empty());
      }
      if (auto* b = dynamic_cast<TIOBauteil*>(o.item.get())) {
        EXPECT_EQ(b->GetTypeName().find("???"), std::string::npos);
        EXPECT_EQ(b->GetHint().find("???"), std::string::npos);
      }
    } else {
      const TElementClass* row = ElementClasses().FindRow(GetParam().name);
      ASSERT_NE(row, nullptr);
      if (row->Kind == TClassKind::Element) {
        EXPECT_FALSE(std::string(row->TypeName.Get()).empty());
      }
    }
    {
      TScriptedPropDialog dlg;
      TDefaultDlgScope use(dlg);
      dlg.Cancel();
      o.Edit();
      for (const auto& shown : dlg.Shown()) {
        EXPECT_EQ(shown.Caption.find("???"), std::string::npos) << shown.Caption;
        for (const auto& row : shown.Rows)
          EXPECT_EQ(row.Caption.find("???"), std::string::npos) << row.Caption;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Registered, ClassSweep, ::testing::ValuesIn(AllClasses()),
                         RegisteredClassName);

std::vector<Sample> ElementClassSamples() {
  std::vector<Sample> out;
  for (const Sample& s : AllClasses())
    if (s.element) out.push_back(s);
  return out;
}
INSTANTIATE_TEST_SUITE_P(Registered, ElementSweep, ::testing::ValuesIn(ElementClassSamples()),
                         RegisteredClassName);

TEST(ClassSweepCount, EveryClassIsRegistered) {
  size_t circuit = 0, elements = 0;
  for (const Sample& s : AllClasses()) ++(s.element ? elements : circuit);
  EXPECT_GE(circuit, kRegisteredCircuitClasses)
      << "a circuit class dropped out of the registration (tests/app/ClassSweepTest.cpp)";
  EXPECT_GE(elements, kRegisteredElementClasses)
      << "an element class dropped out of the registration (tests/app/ClassSweepTest.cpp)";
}

}  // namespace
