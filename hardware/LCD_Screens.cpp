/*
 * Turns a list of inserts into the character lines of an LCD, and reads and writes that list as a
 * record. ComposeScreen blanks the lines and passes each placed insert to RenderInsert, which
 * picks a renderer by insert type and gets back a string to copy into the row. The numeric
 * renderers first store a sample in the shared LcdPreviewValue, then take either the bound channel
 * value or that sample through ValueOf, so the store must come first. The string renderer does the
 * same with PreviewText. Both samples are plain globals without locking.
 */
#include "hardware/LCD_Screens.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/Geometry.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/Formats.h"
#include "services/RecordFields.h"

// Indexed by TInsertType, so the order must follow that enum.
const char* const kInsertTypeNames[kInsertTypes] = {
    "TEXT", "INT", "FIXED", "FLOAT", "EXP", "HEX", "BOOL", "BIN", "%BAR", "TIME", "DATE", "STRING"};

const char* const kLcdDisplayTypeNames[kLcdDisplayTypes] = {"1x8",  "1x16", "8+8",  "1x20", "1x40",
                                                            "2x8",  "2x12", "2x16", "2x20", "2x24",
                                                            "2x40", "4x16", "4x20"};

namespace {
// What an unbound insert shows: the sample its last rendering chose.
Extended LcdPreviewValue = 0;
std::string PreviewText;
}  // namespace

// The reference stays valid, but the text behind it changes with the next string insert rendered,
// bound or not.
const std::string& LcdPreviewText() { return PreviewText; }

namespace {
// Parallel to kLcdDisplayTypeNames and kColumns: index 2, "8+8", is one line of 16 columns.
constexpr int kLines[kLcdDisplayTypes] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 4, 4};
constexpr int kColumns[kLcdDisplayTypes] = {8, 16, 16, 20, 40, 8, 12, 16, 20, 24, 40, 16, 20};
// Fewer bytes than the smallest insert record (six integers, three strings, three booleans).
constexpr int64_t kMinInsertBytes = 21;
// Field widths beyond any display: a stored width is held to this so that nothing can ask for
// a text of gigabytes.
constexpr int kMaxDigits = 255;

std::string Overflow(int digits) {
  return std::string(size_t(std::clamp(digits, 0, kMaxDigits)), '>');
}

// Only widens: a text longer than the width comes back uncut. The cap leaves room for kMaxDigits
// digits plus a sign and a decimal point.
std::string PadLeft(std::string t, int width) {
  width = std::min(width, kMaxDigits + 2);
  if ((int)t.size() < width) t.insert(0, size_t(width) - t.size(), ' ');
  return t;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// The widest number of n digits, used to build samples. A negative n gives an empty string, which
// RenderFloat relies on when it passes Digits - 1.
std::string Nines(int n) { return std::string(size_t(std::clamp(n, 0, kMaxDigits)), '9'); }

// The value rounded to a 32-bit integer (halves to even); false when it does not fit.
bool Round32(Extended v, int64_t& k) {
  // Written as a negated range test so that NaN fails too. The upper bound still lets 2147483647.5
  // through, which rounds to 2147483648 and is refused by the check after rounding.
  if (!(v >= -2147483648.5L && v <= 2147483647.5L)) return false;
  k = RoundHalfEven(v);
  return k >= INT32_MIN && k <= INT32_MAX;
}

// Mantissa with `digits` significant digits, "E", sign and at least two exponent digits.
std::string ExponentText(int digits, Extended v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  // One digit stands before the decimal point, hence the minus one: 5 digits print -1.2345678E12
  // as -1.2346E+12. The limit of 18 digits also keeps the text well inside the buffer.
  std::snprintf(buf, sizeof buf, "%.*LE", std::clamp(digits, 1, 18) - 1, v);
  return LocalizeDecimalSeparator(buf);
}

std::string ClockText(bool date) {
  std::time_t t = std::chrono::system_clock::to_time_t(timing::Time().WallClock());
  std::tm tm{};
  localtime_r(&t, &tm);
  const TLocaleInfo& l = LocaleInfo();
  return FormatDateTimePattern(date ? l.ShortDateFormat : l.LongTimeFormat, tm.tm_year + 1900,
                               tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Extended ValueOf(const TInsert& in) { return in.ValueRef ? *in.ValueRef : LcdPreviewValue; }

// Removes the sign position of a negative value when no sign is shown.
void DropSign(const TInsert& in, Extended v, std::string& t) {
  // Erases the first character, so the text must arrive without leading blanks; that is why the
  // callers trim first.
  if (!in.Sign && (v < 0 || std::isnan(v)) && !t.empty()) t.erase(0, 1);
}

std::string RenderInt(TInsert& in) {
  LcdPreviewValue = std::nearbyint(TextToFloat((in.Sign ? "-" : "") + Nines(in.Digits)));
  int64_t k = 0;
  bool fits = Round32(ValueOf(in), k);
  // Without a sign position a negative value is shown as zero, so -7 gives "0".
  if (fits && !in.Sign && k < 0) k = 0;
  std::string t = fits ? std::to_string(k < 0 ? -k : k) : std::string();
  // Digits counts the figures alone, since the sign is added afterwards. Passing this test also
  // guarantees that the zero padding below never subtracts to a negative length.
  if (!fits || (int)t.size() > in.Digits) t = Overflow(in.Digits);
  else if (in.LeadingZeros) t.insert(0, size_t(in.Digits) - t.size(), '0');
  if (in.Sign) t.insert(t.begin(), fits && k < 0 ? '-' : ' ');
  if (in.RightAlign) t = PadLeft(t, in.Digits + (in.Sign ? 1 : 0));
  return t;
}

std::string RenderFixed(TInsert& in) {
  LcdPreviewValue = TextToFloat((in.Sign ? "-" : "") + Nines(in.Digits) + "." + Nines(in.Decimals));
  Extended v = ValueOf(in);
  TFormatOptions o = in.LeadingZeros ? TFormatOptions{TFormatOption::Fixed}
                                     : TFormatOptions{TFormatOption::Fixed, TFormatOption::NoZero};
  std::string t = Trim(FloatToFormatText(o, in.Digits, in.Decimals, (double)v));
  DropSign(in, v, t);
  // Digits, decimals, the point and an optional sign: 5 and 2 with a sign give 9 columns, the
  // length of the sample -99999.99.
  if (in.RightAlign) t = PadLeft(t, in.Digits + in.Decimals + 1 + (in.Sign ? 1 : 0));
  return t;
}

std::string RenderFloat(TInsert& in) {
  LcdPreviewValue = TextToFloat((in.Sign ? "-" : "") + Nines(in.Digits - 1) + ".9");
  Extended v = ValueOf(in);
  TFormatOptions o = in.LeadingZeros ? TFormatOptions{TFormatOption::Float}
                                     : TFormatOptions{TFormatOption::NoZero, TFormatOption::Float};
  std::string t = Trim(FloatToFormatText(o, in.Digits, in.Decimals, (double)v));
  DropSign(in, v, t);
  if (in.RightAlign) t = PadLeft(t, in.Digits + 1 + (in.Sign ? 1 : 0));
  return t;
}

std::string RenderExp(TInsert& in) {
  LcdPreviewValue = -1.2345678E12L;
  Extended v = ValueOf(in);
  std::string t = ExponentText(in.Digits, v);
  DropSign(in, v, t);
  // The extra 5 are the point, the E, the exponent sign and two exponent digits.
  if (in.RightAlign) t = PadLeft(t, in.Digits + 5 + (in.Sign ? 1 : 0));
  return t;
}

std::string RenderHex(TInsert& in) {
  LcdPreviewValue = std::nearbyint(TextToFloat(Nines(in.Digits)));
  int64_t k = 0;
  if (!Round32(ValueOf(in), k)) return Overflow(in.Digits);
  static const char* hex = "0123456789ABCDEF";
  std::string t;
  // Negative values appear in two's complement, so -1 needs eight digits and overflows a narrower
  // field. Zero leaves the loop with no text and gets its digits from the padding.
  for (uint32_t n = uint32_t(int32_t(k)); n; n >>= 4) t.insert(t.begin(), hex[n & 15]);
  if ((int)t.size() < in.Digits) t.insert(0, size_t(in.Digits) - t.size(), '0');
  if ((int)t.size() > in.Digits) t = Overflow(in.Digits);
  return t;
}

std::string RenderBin(TInsert& in) {
  LcdPreviewValue = 0;
  // Written back into the insert, because the loop below reads the first character of both texts.
  if (in.HighText.empty()) in.HighText = "1";
  if (in.LowText.empty()) in.LowText = "0";
  int64_t k = 0;
  int digits = std::clamp(in.Digits, 0, kMaxDigits);
  // With 4 digits, 15 is the largest value shown. From 32 digits on every non-negative value fits,
  // and skipping the shift avoids one wider than the type.
  if (!Round32(ValueOf(in), k) || k < 0 || (digits < 32 && k >= (int64_t(1) << digits)))
    return Overflow(in.Digits);
  std::string t;
  for (int bit = digits - 1; bit >= 0; --bit)
    t += (bit < 32 && ((k >> bit) & 1)) ? in.HighText[0] : in.LowText[0];
  return t;
}

std::string RenderBar(TInsert& in) {
  LcdPreviewValue = 100;
  Extended v = ValueOf(in);
  if (!(v >= 0 && v <= 100)) return Overflow(in.Digits);
  if (in.HighText.empty()) in.HighText = "=";
  // Digits is the length at 100 percent: 20 digits at a value of 50 draw 10 blocks.
  int64_t n = RoundHalfEven((Extended)in.Digits / 100 * v);
  std::string t(size_t(std::clamp<int64_t>(n, 0, kMaxDigits)), kLcdBlockChar);
  if (in.RightAlign) t = PadLeft(t, in.Digits);
  return t;
}

std::string RenderString(TInsert& in) {
  PreviewText = "$";
  int digits = std::clamp(in.Digits, 0, kMaxDigits);
  // The sample is one character longer than the field and is cut below: 5 digits build "$ABBCC"
  // and show "$ABBC".
  for (int i = 0; i < digits; ++i) PreviewText += char('A' + ((i + 1) / 2) % 26);
  const std::string& text = in.TextRef ? *in.TextRef : PreviewText;
  std::string t = text.substr(0, size_t(digits));
  if (in.RightAlign) t = PadLeft(t, digits);
  return t;
}
}  // namespace

// ---- inserts and screens ----

void TInsert::RecordFields(TRecordFields& f) {
  // The same calls serve reading and writing, which keeps both directions in step. A change to the
  // fields must be matched in kMinInsertBytes.
  f.Integer("Row", Row);
  f.Integer("Column", Column);
  f.Integer("InsertType", InsertType);
  f.String("Text", Text);
  f.Integer("Channel", Channel);
  f.Integer("Digits", Digits);
  f.Integer("Decimals", Decimals);
  f.Boolean("Sign", Sign);
  f.Boolean("LeadingZeros", LeadingZeros);
  f.Boolean("RightAlign", RightAlign);
  f.String("HighText", HighText);
  f.String("LowText", LowText);
}

TLCDScreen::TLCDScreen() {
  Lines.fill(std::string());
  AddInsert();
}

void TLCDScreen::Assign(const TLCDScreen& source) {
  // Runs before the copy, so the source must be a different screen. The copied inserts keep
  // pointing at the same channel values as the originals.
  ClearInserts();
  Lines = source.Lines;
  for (const auto& in : source.Inserts) Inserts.push_back(std::make_unique<TInsert>(*in));
}

void TLCDScreen::ClearInserts() {
  while (!Inserts.empty()) Inserts.pop_back();
}

TInsert& TLCDScreen::AddInsert() {
  // Each insert has its own allocation, so the returned reference survives later additions and
  // ends only when the insert is removed.
  Inserts.push_back(std::make_unique<TInsert>());
  return *Inserts.back();
}

void TLCDScreen::RecordFields(TRecordFields& f) {
  int n = (int)Inserts.size();
  f.Integer("InsertCount", n);
  if (!f.Reading()) {
    for (auto& in : Inserts) f.Group("Insert", [&] { in->RecordFields(f); });
    return;
  }
  // Checks the stored count before anything is allocated: 210 bytes left allow at most 10 inserts.
  if (n < 0 || n > f.Reader().BytesLeft() / kMinInsertBytes) throw EReadError(kStreamReadMsg);
  std::vector<std::unique_ptr<TInsert>> read;
  for (int i = 0; i < n; ++i) {
    read.push_back(std::make_unique<TInsert>());
    f.Group("Insert", [&] { read.back()->RecordFields(f); });
  }
  // Reached only after every insert was read, so an exception on the way leaves the old list
  // untouched.
  Inserts = std::move(read);
}

void TLCDScreen::WriteScreen(TStream&, TWriter& writer) {
  TRecordFields f(writer);
  RecordFields(f);
}

void TLCDScreen::ReadScreen(TStream&, TReader& reader) {
  TRecordFields f(reader, kNewestRecordVersion);
  RecordFields(f);
}

// ---- rendering ----

std::string RenderInsert(TInsert& in) {
  switch (in.InsertType) {
    case itText: return in.Text;
    case itInt: return RenderInt(in);
    case itFixed: return RenderFixed(in);
    case itFloat: return RenderFloat(in);
    case itExp: return RenderExp(in);
    case itHex: return RenderHex(in);
    // A value of exactly 2.5 still counts as low, and so does the sample 0.
    case itBool: LcdPreviewValue = 0; return ValueOf(in) > 2.5L ? in.HighText : in.LowText;
    case itBin: return RenderBin(in);
    case itBar: return RenderBar(in);
    case itTime: return ClockText(false);
    case itDate: return ClockText(true);
    case itString: return RenderString(in);
    default: return {};
  }
}

void ComposeScreen(TLCDScreen& screen) {
  for (auto& line : screen.Lines) line.assign(kLcdLineLength, ' ');
  for (auto& in : screen.Inserts) {
    if (in->Row < 1 || in->Row > kLcdLineCount || in->Column < 1) continue;
    std::string t = RenderInsert(*in);
    std::string& line = screen.Lines[size_t(in->Row - 1)];
    for (size_t i = 0; i < t.size(); ++i) {
      // Computed in 64 bits so that a huge stored column cannot overflow. A five-character text at
      // column 48 keeps its first three characters.
      int64_t c = int64_t(in->Column) + int64_t(i);
      if (c > kLcdLineLength) break;
      line[size_t(c - 1)] = t[i];
    }
  }
}

std::string InsertCaption(const TInsert& in) {
  if (in.InsertType == itText) return "TEXT(\"" + in.Text + "\")";
  if (in.InsertType == itTime) return "TIME";
  if (in.InsertType == itDate) return "DATE";
  if (in.InsertType == itString) return "$STRING";
  if (in.InsertType < kInsertTypes)
    return std::string(kInsertTypeNames[in.InsertType]) + "(IN" + std::to_string(in.Channel) + ")";
  return "???";
}

int LcdLines(uint8_t displayType) {
  // Drops the top bit: 139 becomes 11, the "4x16" type with four lines.
  int t = displayType % 128;
  return t < kLcdDisplayTypes ? kLines[t] : 1;
}

int LcdColumns(uint8_t displayType) {
  int t = displayType % 128;
  return t < kLcdDisplayTypes ? kColumns[t] : 1;
}
