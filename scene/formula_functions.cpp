// formula_functions.cpp: the functions a formula may call, by name.
#include <cmath>
#include <math.h>

#include <surfkit/scene/formula_local.h>

namespace surfkit {

namespace {

// The double library functions: argument rounded to double, result widened back.
Real lib_tan(Real x) { return static_cast<Real>(::tan(static_cast<double>(x))); }
Real lib_asin(Real x) { return static_cast<Real>(::asin(static_cast<double>(x))); }
Real lib_acos(Real x) { return static_cast<Real>(::acos(static_cast<double>(x))); }
Real lib_atan(Real x) { return static_cast<Real>(::atan(static_cast<double>(x))); }
Real lib_sinh(Real x) { return static_cast<Real>(::sinh(static_cast<double>(x))); }
Real lib_cosh(Real x) { return static_cast<Real>(::cosh(static_cast<double>(x))); }
Real lib_tanh(Real x) { return static_cast<Real>(::tanh(static_cast<double>(x))); }
Real lib_exp(Real x) { return static_cast<Real>(::exp(static_cast<double>(x))); }
// The natural logarithm; lib_log10 is the one to base 10.
Real lib_log(Real x) { return static_cast<Real>(::log(static_cast<double>(x))); }
Real lib_log10(Real x) { return static_cast<Real>(::log10(static_cast<double>(x))); }

// Exact in Real: the result is a whole number already held by Real.
Real exact_floor(Real x) { return std::floor(x); }
Real exact_ceil(Real x) { return std::ceil(x); }

// Fills the instruction field of one-argument functions. The compiler looks at one or two
// according to arguments, so the field that does not apply is never read.
constexpr FormulaCode none = FormulaCode::function;

constinit const FormulaFunction kFunctions[] = {
    {"sin", 1, memo_sin, none},     {"cos", 1, memo_cos, none},       {"tan", 1, lib_tan, none},
    {"asin", 1, lib_asin, none},    {"acos", 1, lib_acos, none},      {"atan", 1, lib_atan, none},
    {"sinh", 1, lib_sinh, none},    {"cosh", 1, lib_cosh, none},      {"tanh", 1, lib_tanh, none},
    {"exp", 1, lib_exp, none},      {"log", 1, lib_log, none},        {"log10", 1, lib_log10, none},
    {"sqrt", 1, real_sqrt, none},   {"abs", 1, real_abs, none},       {"floor", 1, exact_floor, none},
    {"ceil", 1, exact_ceil, none},  {"atan2", 2, nullptr, FormulaCode::atan2},
    {"pow", 2, nullptr, FormulaCode::power},  {"min", 2, nullptr, FormulaCode::min},
    {"max", 2, nullptr, FormulaCode::max},
};

}  // namespace

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid for the whole run and is not to be freed.
const FormulaFunction* find_formula_function(std::string_view name) {
  for (const FormulaFunction& f : kFunctions)
    if (f.name == name) return &f;
  return nullptr;
}

// Follows the library's pow, so a negative base with a fractional exponent gives NaN.
Real formula_pow(Real x, Real y) {
  return static_cast<Real>(::pow(static_cast<double>(x), static_cast<double>(y)));
}
// The ordinate comes first, as in the library: atan2(1, 0) is pi/2.
Real formula_atan2(Real y, Real x) {
  return static_cast<Real>(::atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace surfkit
