// formula_local.h: private to scene/: the language's functions and the Real
// operations both the evaluator and the compiler's folding use, so a folded
// constant has the bits the evaluator would give.
#ifndef SURFKIT_SCENE_FORMULA_LOCAL_H
#define SURFKIT_SCENE_FORMULA_LOCAL_H

#include <cmath>
#include <string_view>

#include <surfkit/scene/formula.h>
#include <surfkit/view/real_memo.h>

namespace surfkit {

// A function a formula may call by name.
struct FormulaFunction {
  std::string_view name;
  int arguments;              // 1 or 2
  Real (*one)(Real);          // the function of one argument
  FormulaCode two;            // the instruction of a function of two arguments
};

// Every function of the language; null when name is none of them.
const FormulaFunction* find_formula_function(std::string_view name);

// Character classes of names and numbers in ASCII, whatever the locale.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// Whether text is one name as formulas write them.
inline bool is_formula_name(std::string_view text) {
  if (text.empty() || !is_name_start(text[0])) return false;
  for (const char c : text)
    if (!is_name_char(c)) return false;
  return true;
}

// Through the double library: both arguments rounded to double, the result widened back.
Real formula_pow(Real x, Real y);
Real formula_atan2(Real y, Real x);

// The smaller and the larger of two values, as C23's fminimum_num and
// fmaximum_num: a NaN argument gives the other one (a NaN when both are), and
// -0 counts as less than 0. Exact in Real.
inline Real formula_min(Real a, Real b) {
  if (a != a) return b != b ? a + b : b;
  if (b != b) return a;
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}
inline Real formula_max(Real a, Real b) {
  if (a != a) return b != b ? a + b : b;
  if (b != b) return a;
  if (a == b) return std::signbit(a) ? b : a;
  return a < b ? b : a;
}

// x^n by n - 1 multiplications left to right ((x*x)*x for n = 3); 1 for n = 0.
inline Real formula_whole_power(Real x, int n) {
  if (n == 0) return 1;
  Real r = x;
  for (int i = 1; i < n; ++i) r = r * x;
  return r;
}

// left OP right for the instructions that pop their left operand.
inline Real formula_binary(FormulaCode code, Real left, Real right) {
  switch (code) {
    case FormulaCode::add: return left + right;
    case FormulaCode::subtract: return left - right;
    case FormulaCode::multiply: return left * right;
    case FormulaCode::divide: return left / right;
    case FormulaCode::power: return formula_pow(left, right);
    case FormulaCode::atan2: return formula_atan2(left, right);
    case FormulaCode::min: return formula_min(left, right);
    default: return formula_max(left, right);
  }
}

// How many values an instruction adds to the stack.
constexpr int formula_stack_effect(FormulaCode code) {
  switch (code) {
    case FormulaCode::constant:
    case FormulaCode::variable:
    case FormulaCode::function_of_variable:
    case FormulaCode::constant_times_function:
    case FormulaCode::variable_times_function: return 1;
    case FormulaCode::add:
    case FormulaCode::subtract:
    case FormulaCode::multiply:
    case FormulaCode::divide:
    case FormulaCode::power:
    case FormulaCode::atan2:
    case FormulaCode::min:
    case FormulaCode::max: return -1;
    default: return 0;
  }
}

// The most values a formula within the nesting limit keeps on the stack: at
// each level a sum's left operand, a product's left operand and a power's base
// (or a function's first argument) wait, and one value more is on top.
constexpr int kFormulaStackCapacity = 3 * (kFormulaMaxNesting + 1) + 1;

}  // namespace surfkit

#endif
