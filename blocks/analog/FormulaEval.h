#pragma once
// The formula evaluator: a formula text is rewritten step by step, each operation replacing its
// operands and operator by the text of its result, until one number remains. Every
// intermediate value is thus a text with 15 significant digits.
//
// Order: the functions SIN, COS, ABS, LOG, LN, INT (each one everywhere before the next), then
// "^" (right to left), "/", "*", parentheses, "-", "+". Texts are upper case; "." is the decimal
// point. Inside the evaluator the exponent signs of numbers are written "EP" and "EM" so that they
// are never taken for operators.
#include <string>
#include <string_view>

namespace formula {

// The error result.
inline constexpr const char* kError = "#";

// The number text of a result (" 1.50000000000000E+0000"), or "#"; 0 to a negative power,
// LN or LOG of a value not above 0, a division by 0, a negative base with a non-whole exponent,
// unbalanced parentheses and an overflow give "#".
std::string EvaluateFormula(std::string text);
// The same as a value (the value of the 15-digit result text); false for the error result. Its
// texts live in one reused arena, so a simulation step that evaluates takes nothing from the heap.
bool EvaluateFormulaValue(std::string_view text, long double& value);

// " 1.50000000000000E+0000": blank or "-", 15 significant digits, four exponent digits.
// Non-finite values give "#".
std::string NumberText(long double v);
// The number a text starts with (exponents unprotected); 0 when it starts with none.
long double TextNumber(std::string_view text);

// The text between the first `prefix` (such as "SIN(" or "(") and its matching ")", exponents
// unprotected; "#" when the parenthesis is not closed (or `prefix` does not occur).
std::string FunctionArgument(std::string_view prefix, const std::string& text);
// The operands left and right of the first occurrence of `op`; "#" when parentheses do not
// balance. For "+" and "-" the first character of the text is not taken for the operator.
std::string LeftOperand(std::string_view op, const std::string& text);
std::string RightOperand(std::string_view op, const std::string& text);

// Removes blanks, then "++" -> "+", "+-" -> "-", "-+" -> "-", "--" -> "+", each repeatedly.
void NormalizeSigns(std::string& text);
void ProtectExponents(std::string& text);
void UnprotectExponents(std::string& text);
void ReplaceFirst(std::string& text, std::string_view from, std::string_view to);

}  // namespace formula
