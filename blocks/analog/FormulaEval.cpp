#include "blocks/analog/FormulaEval.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory_resource>

namespace formula {

namespace {

// Deep nesting or a runaway rewrite ends in the error result instead of exhausting the stack.
constexpr int kMaxDepth = 200;
constexpr int kMaxRewrites = 100000;

// The texts of one evaluation live in one arena that is emptied before the next, so evaluating
// in a simulation step takes nothing from the heap (unless a formula is very long).
using Str = std::pmr::string;

class TArena {
public:
  TArena() : resource_(buffer_.data(), buffer_.size(), std::pmr::new_delete_resource()) {}
  std::pmr::memory_resource* Resource() { return &resource_; }
  void Release() { resource_.release(); }

private:
  alignas(std::max_align_t) std::array<std::byte, 256 * 1024> buffer_;
  std::pmr::monotonic_buffer_resource resource_;
};

TArena& Arena() {
  static TArena arena;
  return arena;
}

// Nested evaluations share the arena; only the outermost one empties it.
int g_evaluations = 0;
struct TEvaluation {
  TEvaluation() {
    if (g_evaluations++ == 0) Arena().Release();
  }
  ~TEvaluation() { --g_evaluations; }
};

Str Make(std::string_view s) { return Str(s, Arena().Resource()); }

bool IsSign(char c) { return c == '+' || c == '-'; }

// A sign that is an operator or the sign of a number, not the sign of an exponent.
bool IsFreeSign(std::string_view t, size_t i) {
  return IsSign(t[i]) && !(i > 0 && t[i - 1] == 'E');
}

// Start of the operand left of the operator at `pos`; npos when parentheses do not balance.
size_t LeftStart(std::string_view t, size_t pos, bool signBelongs) {
  int depth = 0;
  for (size_t k = pos; k-- > 0;) {
    const char c = t[k];
    if (c == ')') {
      ++depth;
    } else if (c == '(') {
      if (depth == 0) return k + 1;
      --depth;
    } else if (depth == 0) {
      if (c == '*' || c == '/') return k + 1;
      if (IsFreeSign(t, k)) return k == 0 ? (signBelongs ? 0 : 1) : k + 1;
    }
  }
  return depth == 0 ? 0 : std::string::npos;
}

// End (one past) of the operand starting at `start`; npos when parentheses do not balance.
size_t RightEnd(std::string_view t, size_t start) {
  int depth = 0;
  for (size_t k = start; k < t.size(); ++k) {
    const char c = t[k];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return k;
      --depth;
    } else if (depth == 0) {
      if (c == '*' || c == '/') return k;
      if (k != start && IsFreeSign(t, k)) return k;
    }
  }
  return depth == 0 ? t.size() : std::string::npos;
}

// Position of the ")" closing the parenthesis opened just before `start`; npos when none.
size_t Closing(std::string_view t, size_t start) {
  int depth = 0;
  for (size_t k = start; k < t.size(); ++k) {
    if (t[k] == '(') {
      ++depth;
    } else if (t[k] == ')') {
      if (depth == 0) return k;
      --depth;
    }
  }
  return std::string::npos;
}

// First occurrence of `op` from `from` on.
size_t FindOp(std::string_view t, char op, size_t from) {
  return from < t.size() ? t.find(op, from) : std::string::npos;
}

template <class S>
void Protect(S& text) {
  for (size_t p; (p = text.find("E+")) != std::string::npos;) text[p + 1] = 'P';
  for (size_t p; (p = text.find("E-")) != std::string::npos;) text[p + 1] = 'M';
}

template <class S>
void Unprotect(S& text) {
  for (size_t p; (p = text.find("EP")) != std::string::npos;) text[p + 1] = '+';
  for (size_t p; (p = text.find("EM")) != std::string::npos;) text[p + 1] = '-';
}

template <class S>
void Normalize(S& text) {
  size_t w = 0;
  for (char c : text)
    if (c != ' ') text[w++] = c;
  text.resize(w);
  static const char* const kPairs[4][2] = {{"++", "+"}, {"+-", "-"}, {"-+", "-"}, {"--", "+"}};
  for (const auto& pair : kPairs)
    for (size_t p; (p = text.find(pair[0])) != std::string::npos;) text.replace(p, 2, pair[1]);
}

// The number text into a buffer; its length, 0 for a value that is not finite.
size_t NumberInto(char (&out)[48], long double v) {
  if (!std::isfinite(v)) return 0;
  if (v == 0) v = 0;  // no negative zero
  char m[48];
  std::snprintf(m, sizeof m, "%.14Le", std::fabs(v));
  const char* e = std::strchr(m, 'e');
  if (!e) return 0;
  const int exponent = std::atoi(e + 1);
  int n = std::snprintf(out, sizeof out, "%c%.*sE%c%04d", v < 0 ? '-' : ' ', (int)(e - m), m,
                        exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return n > 0 ? (size_t)n : 0;
}

// The value of a text, or false for the error result.
bool Evaluate(Str text, int depth, long double& value);

// The value of an operand text through double precision; false for the error result.
bool OperandValue(std::string_view protectedText, int depth, long double& value) {
  Str t = Make(protectedText);
  Unprotect(t);
  if (!Evaluate(std::move(t), depth + 1, value)) return false;
  value = (long double)(double)value;
  return true;
}

bool Pow(long double a, long double b, long double& r) {
  if (a == 0) {
    if (b < 0) return false;  // 0 to a negative power has no value
    r = 0;
    return true;
  }
  if (a > 0) {
    r = std::exp(b * std::log(a));
    return true;
  }
  if (b != std::trunc(b)) return false;
  long double n = std::fabs(b);
  long double p = 1, base = a;
  // Repeated squaring: the same product as multiplying |b| times, without the long loop.
  while (n >= 1) {
    long double half = std::floor(n / 2);
    if (n - 2 * half >= 1) p *= base;
    n = half;
    if (n >= 1) base *= base;
    if (!std::isfinite(p) || !std::isfinite(base)) break;
  }
  if (b < 0) {
    if (p == 0) return false;
    p = 1 / p;
  }
  r = p;
  return true;
}

// Replaces [begin, end) by the result text (protected), in parentheses or not. The value is
// first rounded to its 15-digit text, as every intermediate value is.
bool PutResult(Str& t, size_t begin, size_t end, long double v, bool parens) {
  char buf[48];
  size_t n = NumberInto(buf, v);
  if (n == 0) return false;
  std::string_view r(buf, n);
  Str put(Arena().Resource());
  put.reserve(n + 2);
  if (parens) put.push_back('(');
  put.append(r);
  if (parens) put.push_back(')');
  Protect(put);
  t.replace(begin, end - begin, put);
  Normalize(t);
  return true;
}

bool Evaluate(Str text, int depth, long double& value) {
  if (depth > kMaxDepth) return false;
  Protect(text);
  int rewrites = 0;

  // Functions, each everywhere before the next.
  static constexpr std::string_view kFunctions[] = {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("};
  for (int f = 0; f < 6; ++f) {
    const std::string_view prefix = kFunctions[f];
    for (size_t p; (p = text.find(prefix)) != std::string::npos;) {
      if (++rewrites > kMaxRewrites) return false;
      const size_t start = p + prefix.size();
      const size_t close = Closing(text, start);
      if (close == std::string::npos) return false;
      long double x;
      if (!OperandValue(std::string_view(text).substr(start, close - start), depth, x))
        return false;
      long double r;
      switch (f) {
        case 0: r = std::sin(x); break;
        case 1: r = std::cos(x); break;
        case 2: r = std::fabs(x); break;
        case 3:
          if (!(x > 0)) return false;
          r = std::log(x) * (1.0L / std::log(10.0L));
          break;
        case 4:
          if (!(x > 0)) return false;
          r = std::log(x);
          break;
        default: r = std::floor(x); break;
      }
      if (!PutResult(text, p, close + 1, r, true)) return false;
    }
  }

  // Powers (the right operand evaluated as a whole: right to left), divisions,
  // multiplications.
  for (char op : {'^', '/', '*'}) {
    for (size_t p; (p = text.find(op)) != std::string::npos;) {
      if (++rewrites > kMaxRewrites) return false;
      const size_t b = LeftStart(text, p, false);
      const size_t e = RightEnd(text, p + 1);
      if (b == std::string::npos || e == std::string::npos) return false;
      long double x, y, r;
      const std::string_view view(text);
      if (!OperandValue(view.substr(b, p - b), depth, x)) return false;
      if (!OperandValue(view.substr(p + 1, e - p - 1), depth, y)) return false;
      if (op == '^') {
        if (!Pow(x, y, r)) return false;
      } else if (op == '/') {
        if (y == 0) return false;
        r = x / y;
      } else {
        r = x * y;
      }
      if (!PutResult(text, b, e, r, true)) return false;
    }
  }

  // Parentheses.
  for (size_t p; (p = text.find('(')) != std::string::npos;) {
    if (++rewrites > kMaxRewrites) return false;
    const size_t close = Closing(text, p + 1);
    if (close == std::string::npos) return false;
    Str inner = Make(std::string_view(text).substr(p + 1, close - p - 1));
    Unprotect(inner);
    long double v;
    if (!Evaluate(std::move(inner), depth + 1, v)) return false;
    if (!PutResult(text, p, close + 1, v, false)) return false;
  }
  if (text.find(')') != std::string::npos) return false;

  // Subtractions, then additions, from the left; a leading sign belongs to the first operand.
  for (char op : {'-', '+'}) {
    for (size_t p; (p = FindOp(text, op, 1)) != std::string::npos;) {
      if (++rewrites > kMaxRewrites) return false;
      const size_t b = LeftStart(text, p, true);
      const size_t e = RightEnd(text, p + 1);
      if (b == std::string::npos || e == std::string::npos) return false;
      long double x, y;
      const std::string_view view(text);
      if (!OperandValue(view.substr(b, p - b), depth, x)) return false;
      if (!OperandValue(view.substr(p + 1, e - p - 1), depth, y)) return false;
      if (!PutResult(text, b, e, op == '-' ? x - y : x + y, false)) return false;
    }
  }

  Unprotect(text);
  // The result as its 15-digit text says it.
  char buf[48];
  const size_t n = NumberInto(buf, TextNumber(text));
  if (n == 0) return false;
  value = TextNumber(std::string_view(buf, n));
  return true;
}

}  // namespace

bool EvaluateFormulaValue(std::string_view text, long double& value) {
  TEvaluation scope;
  return Evaluate(Make(text), 0, value);
}

std::string EvaluateFormula(std::string text) {
  long double v;
  if (!EvaluateFormulaValue(text, v)) return kError;
  return NumberText(v);
}

std::string NumberText(long double v) {
  char buf[48];
  const size_t n = NumberInto(buf, v);
  return n == 0 ? std::string(kError) : std::string(buf, n);
}

long double TextNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && IsSign(text[i])) negative = text[i++] == '-';
  if (i >= text.size() || !(std::isdigit((unsigned char)text[i]) || text[i] == '.')) return 0;
  long double v = 0;
  auto res = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) v = HUGE_VALL;
  else if (res.ec != std::errc()) return 0;
  return negative ? -v : v;
}

std::string FunctionArgument(std::string_view prefix, const std::string& text) {
  const size_t p = text.find(prefix);
  if (p == std::string::npos) return kError;
  const size_t start = p + prefix.size();
  const size_t close = Closing(text, start);
  if (close == std::string::npos) return kError;
  std::string arg = text.substr(start, close - start);
  Unprotect(arg);
  return arg;
}

std::string LeftOperand(std::string_view op, const std::string& text) {
  const bool additive = op == "+" || op == "-";
  std::string t = text;
  Protect(t);
  Normalize(t);
  const size_t p = additive ? FindOp(t, op[0], 1) : t.find(op);
  if (p == std::string::npos) return kError;
  const size_t b = LeftStart(t, p, additive);
  if (b == std::string::npos) return kError;
  std::string l = t.substr(b, p - b);
  if (!additive) Unprotect(l);
  return l;
}

std::string RightOperand(std::string_view op, const std::string& text) {
  const bool additive = op == "+" || op == "-";
  std::string t = text;
  Protect(t);
  const size_t p = additive ? FindOp(t, op[0], 1) : t.find(op);
  if (p == std::string::npos) return kError;
  const size_t e = RightEnd(t, p + op.size());
  if (e == std::string::npos) return kError;
  std::string r = t.substr(p + op.size(), e - p - op.size());
  if (!additive) Unprotect(r);
  return r;
}

void NormalizeSigns(std::string& text) { Normalize(text); }
void ProtectExponents(std::string& text) { Protect(text); }
void UnprotectExponents(std::string& text) { Unprotect(text); }

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  const size_t p = text.find(from);
  if (p != std::string::npos) text.replace(p, from.size(), to);
}

}  // namespace formula
