#include "blocks/analog/FormulaEval.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace formula {

namespace {

// Deep nesting or a runaway rewrite ends in the error result instead of exhausting the stack.
constexpr int kMaxDepth = 200;
constexpr int kMaxRewrites = 100000;

bool IsSign(char c) { return c == '+' || c == '-'; }

// A sign that is an operator or the sign of a number, not the sign of an exponent.
bool IsFreeSign(const std::string& t, size_t i) {
  return IsSign(t[i]) && !(i > 0 && t[i - 1] == 'E');
}

// Start of the operand left of the operator at `pos`; npos when parentheses do not balance.
size_t LeftStart(const std::string& t, size_t pos, bool signBelongs) {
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
size_t RightEnd(const std::string& t, size_t start) {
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
size_t Closing(const std::string& t, size_t start) {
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
size_t FindOp(const std::string& t, char op, size_t from) {
  return from < t.size() ? t.find(op, from) : std::string::npos;
}

std::string Unprotected(std::string s) {
  UnprotectExponents(s);
  return s;
}

std::string Protected(std::string s) {
  ProtectExponents(s);
  return s;
}

std::string Evaluate(std::string text, int depth);

// The value of an operand text through double precision; false for the error result.
bool OperandValue(const std::string& protectedText, int depth, long double& value) {
  std::string r = Evaluate(Unprotected(protectedText), depth + 1);
  if (r == kError) return false;
  value = (long double)(double)TextNumber(r);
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

// Replaces [begin, end) by the result text (protected), in parentheses or not.
bool PutResult(std::string& t, size_t begin, size_t end, long double v, bool parens) {
  std::string r = NumberText(v);
  if (r == kError) return false;
  ProtectExponents(r);
  t.replace(begin, end - begin, parens ? "(" + r + ")" : r);
  NormalizeSigns(t);
  return true;
}

std::string Evaluate(std::string text, int depth) {
  if (depth > kMaxDepth) return kError;
  ProtectExponents(text);
  int rewrites = 0;

  // Functions, each everywhere before the next.
  static const char* const kFunctions[] = {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("};
  for (int f = 0; f < 6; ++f) {
    const std::string prefix = kFunctions[f];
    for (size_t p; (p = text.find(prefix)) != std::string::npos;) {
      if (++rewrites > kMaxRewrites) return kError;
      const size_t start = p + prefix.size();
      const size_t close = Closing(text, start);
      if (close == std::string::npos) return kError;
      long double x;
      if (!OperandValue(text.substr(start, close - start), depth, x)) return kError;
      long double r;
      switch (f) {
        case 0: r = std::sin(x); break;
        case 1: r = std::cos(x); break;
        case 2: r = std::fabs(x); break;
        case 3:
          if (!(x > 0)) return kError;
          r = std::log(x) * (1.0L / std::log(10.0L));
          break;
        case 4:
          if (!(x > 0)) return kError;
          r = std::log(x);
          break;
        default: r = std::floor(x); break;
      }
      if (!PutResult(text, p, close + 1, r, true)) return kError;
    }
  }

  // Powers (right operand first evaluated as a whole: right to left), divisions,
  // multiplications.
  for (char op : {'^', '/', '*'}) {
    for (size_t p; (p = text.find(op)) != std::string::npos;) {
      if (++rewrites > kMaxRewrites) return kError;
      const size_t b = LeftStart(text, p, false);
      const size_t e = RightEnd(text, p + 1);
      if (b == std::string::npos || e == std::string::npos) return kError;
      long double x, y, r;
      if (!OperandValue(text.substr(b, p - b), depth, x)) return kError;
      if (!OperandValue(text.substr(p + 1, e - p - 1), depth, y)) return kError;
      if (op == '^') {
        if (!Pow(x, y, r)) return kError;
      } else if (op == '/') {
        if (y == 0) return kError;
        r = x / y;
      } else {
        r = x * y;
      }
      if (!PutResult(text, b, e, r, true)) return kError;
    }
  }

  // Parentheses.
  for (size_t p; (p = text.find('(')) != std::string::npos;) {
    if (++rewrites > kMaxRewrites) return kError;
    const size_t close = Closing(text, p + 1);
    if (close == std::string::npos) return kError;
    long double v;
    std::string r = Evaluate(Unprotected(text.substr(p + 1, close - p - 1)), depth + 1);
    if (r == kError) return kError;
    v = TextNumber(r);
    if (!PutResult(text, p, close + 1, v, false)) return kError;
  }
  if (text.find(')') != std::string::npos) return kError;

  // Subtractions, then additions, from the left; a leading sign belongs to the first operand.
  for (char op : {'-', '+'}) {
    for (size_t p; (p = FindOp(text, op, 1)) != std::string::npos;) {
      if (++rewrites > kMaxRewrites) return kError;
      const size_t b = LeftStart(text, p, true);
      const size_t e = RightEnd(text, p + 1);
      if (b == std::string::npos || e == std::string::npos) return kError;
      long double x, y;
      if (!OperandValue(text.substr(b, p - b), depth, x)) return kError;
      if (!OperandValue(text.substr(p + 1, e - p - 1), depth, y)) return kError;
      if (!PutResult(text, b, e, op == '-' ? x - y : x + y, false)) return kError;
    }
  }

  UnprotectExponents(text);
  return NumberText(TextNumber(text));
}

}  // namespace

std::string EvaluateFormula(std::string text) { return Evaluate(std::move(text), 0); }

std::string NumberText(long double v) {
  if (!std::isfinite(v)) return kError;
  if (v == 0) v = 0;  // no negative zero
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14Le", std::fabs(v));
  // "1.50000000000000e+00" -> mantissa and exponent
  const char* e = std::strchr(buf, 'e');
  if (!e) return kError;
  const int exponent = std::atoi(e + 1);
  char out[64];
  std::snprintf(out, sizeof out, "%c%.*sE%c%04d", v < 0 ? '-' : ' ', (int)(e - buf), buf,
                exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return out;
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
  return Unprotected(text.substr(start, close - start));
}

std::string LeftOperand(std::string_view op, const std::string& text) {
  const bool additive = op == "+" || op == "-";
  std::string t = Protected(text);
  NormalizeSigns(t);
  const size_t p = additive ? FindOp(t, op[0], 1) : t.find(op);
  if (p == std::string::npos) return kError;
  const size_t b = LeftStart(t, p, additive);
  if (b == std::string::npos) return kError;
  std::string l = t.substr(b, p - b);
  if (!additive) UnprotectExponents(l);
  return l;
}

std::string RightOperand(std::string_view op, const std::string& text) {
  const bool additive = op == "+" || op == "-";
  std::string t = Protected(text);
  const size_t p = additive ? FindOp(t, op[0], 1) : t.find(op);
  if (p == std::string::npos) return kError;
  const size_t e = RightEnd(t, p + op.size());
  if (e == std::string::npos) return kError;
  std::string r = t.substr(p + op.size(), e - p - op.size());
  if (!additive) UnprotectExponents(r);
  return r;
}

void NormalizeSigns(std::string& text) {
  size_t w = 0;
  for (char c : text)
    if (c != ' ') text[w++] = c;
  text.resize(w);
  static const char* const kPairs[4][2] = {{"++", "+"}, {"+-", "-"}, {"-+", "-"}, {"--", "+"}};
  for (const auto& pair : kPairs)
    for (size_t p; (p = text.find(pair[0])) != std::string::npos;) text.replace(p, 2, pair[1]);
}

void ProtectExponents(std::string& text) {
  for (size_t p; (p = text.find("E+")) != std::string::npos;) text[p + 1] = 'P';
  for (size_t p; (p = text.find("E-")) != std::string::npos;) text[p + 1] = 'M';
}

void UnprotectExponents(std::string& text) {
  for (size_t p; (p = text.find("EP")) != std::string::npos;) text[p + 1] = '+';
  for (size_t p; (p = text.find("EM")) != std::string::npos;) text[p + 1] = '-';
}

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  const size_t p = text.find(from);
  if (p != std::string::npos) text.replace(p, from.size(), to);
}

}  // namespace formula
