// formula_test.cpp: formulas against the same expressions written in C++ over
// Real, bit for bit; the error messages and where they point; the slot table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <math.h>
#include <numbers>
#include <string>
#include <vector>

#include <surfkit/scene/formula.h>

namespace {

using surfkit::Formula;
using surfkit::FormulaConstant;
using surfkit::FormulaError;
using surfkit::Real;
using surfkit::real_abs;
using surfkit::real_cos;
using surfkit::real_sin;
using surfkit::real_sqrt;

// Serves both as an argument in the tables below and as the expected result of dividing by a
// signed zero.
constexpr Real inf = std::numeric_limits<Real>::infinity();
// A quiet NaN passes through arithmetic without trapping. Its sign and payload matter here,
// because results are compared as bytes and not with ==.
constexpr Real nan = std::numeric_limits<Real>::quiet_NaN();

// Hides a value from the compiler, which may otherwise work an expression out
// at compile time with its own rules (a NaN's sign, a library call's rounding)
// or rewrite -(u*u) or u - (-v) and so lose the sign of a NaN.
[[gnu::noinline]] Real opaque(Real x) {
  // The volatile store and load make the compiler treat the value as unknown, so the operations
  // applied to it afterwards run at run time, in the order written. noinline alone would still let
  // the compiler study the body and carry a constant across the call.
  volatile Real copy = x;
  return copy;
}
// The double library as the language calls it: argument rounded to double,
// result widened.
Real lib(double (*f)(double), Real x) { return static_cast<Real>(f(static_cast<double>(opaque(x)))); }
// The overload for pow and atan2. Both arguments are rounded to double on their own before the
// call, so 1e4000L reaches the library as infinity and 1e-4000L as zero. The expected value has to
// lose the same digits and range as the formula does.
Real lib(double (*f)(double, double), Real x, Real y) {
  return static_cast<Real>(f(static_cast<double>(opaque(x)), static_cast<double>(opaque(y))));
}
// min and max: C23's fminimum_num and fmaximum_num over Real.
Real minimum(Real x, Real y) { return ::fminimum_numl(opaque(x), opaque(y)); }
// The _num functions prefer a number to a NaN: max(nan, 1) is 1. A plain x > y ? x : y would give
// a result that depends on the order of the arguments, which the swapped cases min(v, u) and
// max(v, u) would show up.
Real maximum(Real x, Real y) { return ::fmaximum_numl(opaque(x), opaque(y)); }

// x * x * ... * x with n factors, multiplied left to right as C++ writes it.
Real product(Real x, int n) {
  // Starting from x and not from 1 means n factors take n - 1 multiplications. The smallest useful
  // n is 1; for n = 0 this would return x, so the u^0 case spells out Real(1) itself.
  Real r = x;
  // The order is part of the expected result, since every multiplication rounds: product(x, 4) is
  // ((x*x)*x)*x, and squaring x*x instead could differ in the last bit.
  for (int i = 1; i < n; ++i) r = r * x;
  return r;
}

// Pi rounded to double and then widened, not pi to the full precision of Real. The formulas'
// built-in pi is expected to have the same bits, so a long double pi here would make every case
// with pi fail.
const Real kPi = static_cast<Real>(std::numbers::pi);
// As with kPi, the double value widened; e^u below passes it to pow.
const Real kE = static_cast<Real>(std::numbers::e);
const Real kThird = Real(1) / 3;  // no double holds it: a constant keeps all of Real

// The constants handed to the compiler, chosen to differ in kind: R is exact in binary, third
// loses digits if it passes through a double, and big_radius has an underscore in its name and a
// value near the top of double's range. The expected expressions repeat these values by hand, so a
// change here must be made there too.
const std::vector<FormulaConstant> kConstants = {{"R", Real(2.5)}, {"third", kThird}, {"big_radius", Real(1e300)}};

// A formula and the C++ function that computes its expected value. want is a plain function
// pointer, so the lambdas in the table can't capture anything; constants they use must be at
// namespace scope.
struct ValueCase {
  const char* text;
  Real (*want)(Real u, Real v);
};

// Each expected value is the formula written in C++, every literal as Real(literal).
const ValueCase kValueCases[] = {
    // The demo's surfaces and other single-instruction shapes.
    {"u", [](Real u, Real) { return u; }},
    {"v", [](Real, Real v) { return v; }},
    {"3*cos(u)", [](Real u, Real) { return Real(3) * real_cos(u); }},
    {"3*sin(u)", [](Real u, Real) { return Real(3) * real_sin(u); }},
    {"v*cos(u)", [](Real u, Real v) { return v * real_cos(u); }},
    {"v*sin(u)", [](Real u, Real v) { return v * real_sin(u); }},
    {"u*sin(v)", [](Real u, Real v) { return u * real_sin(v); }},
    {"cos(v)", [](Real, Real v) { return real_cos(v); }},
    {"2.5", [](Real, Real) { return Real(2.5); }},
    // Operators, precedence and associativity.
    {"u+v*u", [](Real u, Real v) { return u + v * u; }},
    {"(u+v)*u", [](Real u, Real v) { return (u + v) * u; }},
    {"u-v-u", [](Real u, Real v) { return (u - v) - u; }},
    {"u-(v-u)", [](Real u, Real v) { return u - (v - u); }},
    {"u/v/2", [](Real u, Real v) { return (u / v) / Real(2); }},
    {"u*v/u*v", [](Real u, Real v) { return ((u * v) / u) * v; }},
    {"u/v*3", [](Real u, Real v) { return (u / v) * Real(3); }},
    {"1/u", [](Real u, Real) { return Real(1) / u; }},
    {"1-v", [](Real, Real v) { return Real(1) - v; }},
    {"u-2", [](Real u, Real) { return u - Real(2); }},
    {"u+v", [](Real u, Real v) { return u + v; }},
    {"v-u", [](Real u, Real v) { return v - u; }},
    {"u/v", [](Real u, Real v) { return u / v; }},
    {"u*v", [](Real u, Real v) { return u * v; }},
    {"2*u", [](Real u, Real) { return Real(2) * u; }},
    {"u*2", [](Real u, Real) { return u * Real(2); }},
    {"3*(u+v)", [](Real u, Real v) { return Real(3) * (u + v); }},
    {"(u+v)*3", [](Real u, Real v) { return (u + v) * Real(3); }},
    {"(u-v)/(u+v)", [](Real u, Real v) { return (u - v) / (u + v); }},
    {"-u", [](Real u, Real) { return -u; }},
    {"+u", [](Real u, Real) { return u; }},
    {"-+-u", [](Real u, Real) { return -(-u); }},
    {"u - -v", [](Real u, Real v) { return u - opaque(-v); }},
    {"2*-u", [](Real u, Real) { return Real(2) * opaque(-u); }},
    {"-u*v", [](Real u, Real v) { return opaque(-u) * v; }},
    {"-(u+v)", [](Real u, Real v) { return -opaque(u + v); }},
    // Literals: each its double value held as Real, nothing folded in double.
    {"0.1*3*u", [](Real u, Real) { return Real(0.1) * Real(3) * u; }},
    {"u+1e-6", [](Real u, Real) { return u + Real(1e-6); }},
    {"2.5e3*v", [](Real, Real v) { return Real(2.5e3) * v; }},
    {".5*u", [](Real u, Real) { return Real(.5) * u; }},
    {"1.*u+1E2", [](Real u, Real) { return Real(1.) * u + Real(1E2); }},
    {"0.1+0.2", [](Real, Real) { return Real(0.1) + Real(0.2); }},
    {"u*4.9e-324", [](Real u, Real) { return u * Real(4.9e-324); }},
    {"1.7976931348623157e308*v", [](Real, Real v) { return Real(1.7976931348623157e308) * v; }},
    {"0.30000000000000000000001", [](Real, Real) { return Real(0.30000000000000000000001); }},
    // Powers: a bare whole literal from 0 to 64 multiplies; anything else is pow.
    {"u^0", [](Real, Real) { return Real(1); }},
    {"u^1", [](Real u, Real) { return u; }},
    {"u^2", [](Real u, Real) { return u * u; }},
    {"u^3", [](Real u, Real) { return u * u * u; }},
    {"u^2.0", [](Real u, Real) { return u * u; }},
    {"v^64", [](Real, Real v) { return product(v, 64); }},
    {"v^65", [](Real, Real v) { return lib(::pow, v, Real(65)); }},
    {"u^0.5", [](Real u, Real) { return lib(::pow, u, Real(0.5)); }},
    {"u^-1", [](Real u, Real) { return lib(::pow, u, Real(-1)); }},
    {"u^(2)", [](Real u, Real) { return lib(::pow, u, Real(2)); }},
    {"2^-1", [](Real, Real) { return lib(::pow, Real(2), Real(-1)); }},
    {"u^v", [](Real u, Real v) { return lib(::pow, u, v); }},
    {"u^-v", [](Real u, Real v) { return lib(::pow, u, -v); }},
    {"-u^2", [](Real u, Real) { return -opaque(u * u); }},
    {"u^v^2", [](Real u, Real v) { return lib(::pow, u, v * v); }},
    {"u^2^3", [](Real u, Real) { return lib(::pow, u, Real(2) * Real(2) * Real(2)); }},
    {"2^3^2", [](Real, Real) { return lib(::pow, Real(2), Real(3) * Real(3)); }},
    {"(u+v)^3", [](Real u, Real v) { return (u + v) * (u + v) * (u + v); }},
    {"2*u^3", [](Real u, Real) { return Real(2) * (u * u * u); }},
    {"e^u", [](Real u, Real) { return lib(::pow, kE, u); }},
    // Every function.
    {"sin(u+v)", [](Real u, Real v) { return real_sin(u + v); }},
    {"cos(u*v)", [](Real u, Real v) { return real_cos(u * v); }},
    {"tan(u)", [](Real u, Real) { return lib(::tan, u); }},
    {"asin(v)", [](Real, Real v) { return lib(::asin, v); }},
    {"acos(u)", [](Real u, Real) { return lib(::acos, u); }},
    {"atan(u)", [](Real u, Real) { return lib(::atan, u); }},
    {"atan2(u, v)", [](Real u, Real v) { return lib(::atan2, u, v); }},
    {"sinh(u)", [](Real u, Real) { return lib(::sinh, u); }},
    {"cosh(v)", [](Real, Real v) { return lib(::cosh, v); }},
    {"tanh(u)", [](Real u, Real) { return lib(::tanh, u); }},
    {"exp(u)", [](Real u, Real) { return lib(::exp, u); }},
    {"log(u)", [](Real u, Real) { return lib(::log, u); }},
    {"log10(v)", [](Real, Real v) { return lib(::log10, v); }},
    {"sqrt(u)", [](Real u, Real) { return real_sqrt(u); }},
    {"abs(u)", [](Real u, Real) { return real_abs(u); }},
    {"pow(u, v)", [](Real u, Real v) { return lib(::pow, u, v); }},
    {"pow(u, 2)", [](Real u, Real) { return lib(::pow, u, Real(2)); }},
    {"floor(u)", [](Real u, Real) { return std::floor(u); }},
    {"ceil(v)", [](Real, Real v) { return std::ceil(v); }},
    {"min(u, v)", [](Real u, Real v) { return minimum(u, v); }},
    {"max(u, v)", [](Real u, Real v) { return maximum(u, v); }},
    {"min(v, u)", [](Real u, Real v) { return minimum(v, u); }},
    {"max(v, u)", [](Real u, Real v) { return maximum(v, u); }},
    // Nesting and mixtures.
    {"sqrt(u*u+v*v)", [](Real u, Real v) { return real_sqrt(u * u + v * v); }},
    {"atan2(sin(u), cos(v)) + 1", [](Real u, Real v) { return lib(::atan2, real_sin(u), real_cos(v)) + Real(1); }},
    {"max(min(u, v), -1)", [](Real u, Real v) { return maximum(minimum(u, v), Real(-1)); }},
    {"exp(-(u^2+v^2))", [](Real u, Real v) { return lib(::exp, -opaque(u * u + v * v)); }},
    {"sin(cos(tan(u)))", [](Real u, Real) { return real_sin(real_cos(lib(::tan, u))); }},
    {"u*cos(v)*sin(u)", [](Real u, Real v) { return u * real_cos(v) * real_sin(u); }},
    {"(R + third*cos(v))*cos(u)", [](Real u, Real v) { return (Real(2.5) + kThird * real_cos(v)) * real_cos(u); }},
    {"big_radius*u", [](Real u, Real) { return Real(1e300) * u; }},
    {"u-2*sin(v)", [](Real u, Real v) { return u - Real(2) * real_sin(v); }},
    {"1-u*sin(u)", [](Real u, Real) { return Real(1) - u * real_sin(u); }},
    {"v/cos(u)", [](Real u, Real v) { return v / real_cos(u); }},
    {"(u+v)/(v*cos(u))+sqrt(v)", [](Real u, Real v) { return (u + v) / (v * real_cos(u)) + real_sqrt(v); }},
    {"2*(3*cos(u))", [](Real u, Real) { return Real(2) * (Real(3) * real_cos(u)); }},
    // Constant parts, folded or not, keep the bits of the evaluation in order.
    {"2*pi*u", [](Real u, Real) { return Real(2) * kPi * u; }},
    {"u*(2*pi)", [](Real u, Real) { return u * (Real(2) * kPi); }},
    {"u*2*pi", [](Real u, Real) { return u * Real(2) * kPi; }},
    {"sin(2)*3+2^0.5-(1/3)", [](Real, Real) {
       // opaque(2) makes the sine run at run time, as a compiler's own result could differ in the
       // last bit. The sum is taken left to right: (sin(2)*3 + 2^0.5) - 1/3.
       return real_sin(opaque(2)) * Real(3) + lib(::pow, Real(2), Real(0.5)) - (Real(1) / Real(3));
     }},
    {"-(2)^2 + abs(-3) + floor(-2.5) + min(1, 2) + cos(0)", [](Real, Real) {
       // The power binds tighter than the sign, so -(2)^2 is -4 and not 4. The whole line then
       // adds up as -4 + 3 - 3 + 1 + 1 = -2, with floor(-2.5) giving -3.
       return -(Real(2) * Real(2)) + real_abs(opaque(-3)) + std::floor(Real(-2.5)) + minimum(Real(1), Real(2)) +
              real_cos(opaque(0));
     }},
    {"u+1+2", [](Real u, Real) { return u + Real(1) + Real(2); }},
    {"1+2+u", [](Real u, Real) { return Real(1) + Real(2) + u; }},
    {"u+v+u", [](Real u, Real v) { return u + v + u; }},
    {"0.1+u+0.2", [](Real u, Real) { return Real(0.1) + u + Real(0.2); }},
    {"2*3*u*v", [](Real u, Real v) { return Real(2) * Real(3) * u * v; }},
    {"-pi*u", [](Real u, Real) { return opaque(-kPi) * u; }},
    {"-2*cos(u)", [](Real u, Real) { return Real(-2) * real_cos(u); }},
    {"pi/2*sin(v)", [](Real, Real v) { return kPi / Real(2) * real_sin(v); }},
    {"cos(2*pi)*u", [](Real u, Real) { return real_cos(opaque(Real(2) * kPi)) * u; }},
    {"sqrt(2)^3*u", [](Real u, Real) { return product(real_sqrt(opaque(2)), 3) * u; }},
    {"1/0", [](Real, Real) { return Real(1) / opaque(0); }},
    {"0/0*u", [](Real u, Real) { return Real(0) / opaque(0) * u; }},
    // Programs of three instructions and more that have functions of their own
    // (the example scenes', sums of two squares and what is done with them,
    // functions of a variable shifted or scaled),
    // with the variables each way round, and neighbours that have none.
    {"(R + cos(v))*cos(u)", [](Real u, Real v) { return (Real(2.5) + real_cos(v)) * real_cos(u); }},
    {"(R + sin(u))*sin(v)", [](Real u, Real v) { return (Real(2.5) + real_sin(u)) * real_sin(v); }},
    {"(3 + third*cos(u))*sin(u)", [](Real u, Real) { return (Real(3) + kThird * real_cos(u)) * real_sin(u); }},
    {"R*sin(v)*cos(u)*2", [](Real u, Real v) { return Real(2.5) * real_sin(v) * real_cos(u) * Real(2); }},
    {"cos(u)*sin(u)*R", [](Real u, Real) { return real_cos(u) * real_sin(u) * Real(2.5); }},
    {"0.3*u*v", [](Real u, Real v) { return Real(0.3) * u * v; }},
    {"third*v*v", [](Real, Real v) { return kThird * v * v; }},
    {"-v/2", [](Real, Real v) { return opaque(-v) / Real(2); }},
    {"u^2 + v^2", [](Real u, Real v) { return u * u + v * v; }},
    {"v^3 - u^2", [](Real u, Real v) { return v * v * v - u * u; }},
    {"(u^2 - v^2)/4", [](Real u, Real v) { return (u * u - v * v) / Real(4); }},
    {"sqrt(u^2 + v^2)", [](Real u, Real v) { return real_sqrt(u * u + v * v); }},
    {"cos(v^2 + u^2)", [](Real u, Real v) { return real_cos(v * v + u * u); }},
    {"u*u - v*v", [](Real u, Real v) { return u * u - v * v; }},
    {"sin(sqrt(u^2 + v^2))", [](Real u, Real v) { return real_sin(real_sqrt(u * u + v * v)); }},
    {"exp(-0.5*(v*v + u*u))", [](Real u, Real v) { return lib(::exp, Real(-0.5) * (v * v + u * u)); }},
    {"2*sqrt(u^2 - v^2)", [](Real u, Real v) { return Real(2) * real_sqrt(u * u - v * v); }},
    {"sqrt(v*v + u*u)*2", [](Real u, Real v) { return real_sqrt(v * v + u * u) * Real(2); }},
    {"cos(v*v - u*u)*third", [](Real u, Real v) { return real_cos(v * v - u * u) * kThird; }},
    {"-(u^2 - v^2)", [](Real u, Real v) { return -opaque(u * u - v * v); }},
    {"3*(v^2 + u^2)", [](Real u, Real v) { return Real(3) * (v * v + u * u); }},
    {"(u*u + v*v)*0.5", [](Real u, Real v) { return (u * u + v * v) * Real(0.5); }},
    {"v^2 - u^2 + 1", [](Real u, Real v) { return v * v - u * u + Real(1); }},
    {"(u^2 + v^2)/4", [](Real u, Real v) { return (u * u + v * v) / Real(4); }},
    {"v*u + u*v", [](Real u, Real v) { return v * u + u * v; }},
    {"sin(2*u)", [](Real u, Real) { return real_sin(Real(2) * u); }},
    {"cos(v/2)*sin(u)", [](Real u, Real v) { return real_cos(v / Real(2)) * real_sin(u); }},
    {"2*sin(u*third)", [](Real u, Real) { return Real(2) * real_sin(u * kThird); }},
    {"cos(v - 0.5)*3", [](Real, Real v) { return real_cos(v - Real(0.5)) * Real(3); }},
    {"tan(u + 1)*cos(v)", [](Real u, Real v) { return lib(::tan, u + Real(1)) * real_cos(v); }},
    {"sin(v - u)*R", [](Real u, Real v) { return real_sin(v - u) * Real(2.5); }},
    {"cos(u*u)", [](Real u, Real) { return real_cos(u * u); }},
    {"3*sqrt(v/u)", [](Real u, Real v) { return Real(3) * real_sqrt(v / u); }},
    {"v*cos(2*u)", [](Real u, Real v) { return v * real_cos(Real(2) * u); }},
    {"u*sin(third*v)", [](Real u, Real v) { return u * real_sin(kThird * v); }},
    {"0.5*v*sin(0.5*u)", [](Real u, Real v) { return Real(0.5) * v * real_sin(Real(0.5) * u); }},
    {"third*u*exp(R*v)", [](Real u, Real v) { return kThird * u * lib(::exp, Real(2.5) * v); }},
    {"(1 + 0.5*v*cos(0.5*u))*cos(u)",
     [](Real u, Real v) { return (Real(1) + Real(0.5) * v * real_cos(Real(0.5) * u)) * real_cos(u); }},
    {"(1 + third*u*sin(R*v))*sin(v)",
     [](Real u, Real v) { return (Real(1) + kThird * u * real_sin(Real(2.5) * v)) * real_sin(v); }},
};

// A spread of arguments: signed zeros, ordinary values, huge and tiny ones
// (also beyond double's range), the infinities and a NaN.
const Real kArguments[] = {0.0L,     -0.0L,   1.0L,    -1.0L,      0.5L,     -2.25L,         3.7L,
                           Real(0.1), 1e300L, -1e300L, 1e4000L,    -1e4000L, 1e-300L,        1e-4000L,
                           4.9e-324L, 1e-4940L, 64.0L, -7.0L,      inf,      -inf,           nan};

// Renders a Real as 20 hex digits for failure messages, highest byte first, so that sign and
// exponent come before the mantissa: 1 prints as 3fff8000000000000000. Decimal output would hide a
// difference in the last bit or in a NaN's sign.
std::string bits(Real x) {
  unsigned char b[10];
  // The 80-bit extended format has 10 bytes of value; the rest of a long double's storage is
  // padding with no defined content. Copying or comparing sizeof(Real) bytes would bring that
  // padding in.
  std::memcpy(b, &x, 10);
  char text[24];
  // b[9 - i] reverses the little-endian byte order. Each call writes two digits and a terminator,
  // which the next call overwrites; the last one starts at 18 and ends the string at index 20,
  // within the 24 bytes.
  for (int i = 0; i < 10; ++i) std::snprintf(text + 2 * i, 3, "%02x", b[9 - i]);
  return text;
}

// Compiles text and checks its value against want at every pair of arguments,
// through evaluate_formula, the slot's fixed function, the function made for
// the binding, and the stack machine without the program's shape function:
// each takes its own path through the code.
void expect_cpp_bits(const char* text, Real (*want_of)(Real u, Real v)) {
  SCOPED_TRACE(text);
  // One fixed slot serves every formula in turn, which works because the function leaves it
  // unbound at its end.
  constexpr int slot = 7;
  Formula formula;
  FormulaError error;
  // A failed ASSERT returns from this helper only, before anything is bound. The caller's loop
  // goes on with its next formula, and the trace above names the one that failed.
  ASSERT_TRUE(surfkit::compile_formula(text, kConstants, true, formula, error)) << error.message;
  // The copy is needed because the original must keep its shape function for the other paths.
  // Clearing shaped in the copy sends evaluate_formula through the general stack machine, which
  // would otherwise go untested for formulas that have a shape.
  Formula unshaped = formula;
  unshaped.shaped = nullptr;
  surfkit::bind_formula_slot(slot, &formula);
  // bound is asked for after the binding, as it is the function for the formula bound at that
  // moment. fixed belongs to the slot number and would be the same before or after.
  const surfkit::SurfaceFn fixed = surfkit::formula_slot(slot), bound = surfkit::bound_formula_function(slot);
  for (Real u : kArguments) {
    for (Real v : kArguments) {
      // The arguments go through opaque so that the lambda's expression can't be worked out for
      // known values of u and v.
      const Real want = want_of(opaque(u), opaque(v));
      // The index is the path number printed on failure: 0 is evaluate_formula, 1 the slot's fixed
      // function, 2 the function made for the binding, 3 the stack machine alone. Keep the order
      // in step with the comment above the function.
      const Real got[4] = {surfkit::evaluate_formula(formula, u, v), fixed(u, v), bound(u, v),
                           surfkit::evaluate_formula(unshaped, u, v)};
      // Bytes are compared because == calls 0 and -0 equal and a NaN unequal to itself. With 21
      // arguments there are 441 pairs and so 1764 comparisons for one formula. ADD_FAILURE doesn't
      // return, so every mismatch is reported and the slot is still released below.
      for (int path = 0; path < 4; ++path)
        if (std::memcmp(&want, &got[path], 10) != 0)
          ADD_FAILURE() << "path " << path << " at u = " << bits(u) << ", v = " << bits(v) << ": got "
                        << bits(got[path]) << ", want " << bits(want);
    }
  }
  // formula is a local variable, so the slot must let go of it before the function returns.
  surfkit::bind_formula_slot(slot, nullptr);
}

TEST(FormulaTest, ValuesEqualTheCppExpressionBitForBit) {
  // A new formula needs no more than a row in kValueCases; all four paths and all argument pairs
  // follow from the helper.
  for (const ValueCase& c : kValueCases) expect_cpp_bits(c.text, c.want);
}

// Every program of one or two instructions has a function of its own, one for
// each choice of variables: each pushing instruction (a constant, u or v, f(x),
// c*f(x), y*f(x)) alone and with every instruction that works on the top after it.
TEST(FormulaTest, EveryShapeOfOneOrTwoInstructionsEqualsTheCppExpression) {
  // The first instruction of a program: its text and the value it leaves on the stack.
  struct Push {
    const char* text;
    Real (*value)(Real u, Real v);
  };
  // Every form occurs with u and with v, and the products with a variable occur with equal and
  // with different variables, since a mix-up of the two would not show in u*sin(u) alone.
  const Push kPushes[] = {
      {"2.5", [](Real, Real) { return Real(2.5); }},
      {"u", [](Real u, Real) { return u; }},
      {"v", [](Real, Real v) { return v; }},
      {"cos(u)", [](Real u, Real) { return real_cos(u); }},
      {"sin(v)", [](Real, Real v) { return real_sin(v); }},
      {"3*cos(v)", [](Real, Real v) { return Real(3) * real_cos(v); }},
      {"3*sin(u)", [](Real u, Real) { return Real(3) * real_sin(u); }},
      {"u*cos(v)", [](Real u, Real v) { return u * real_cos(v); }},
      {"v*sin(u)", [](Real u, Real v) { return v * real_sin(u); }},
      {"u*sin(u)", [](Real u, Real) { return u * real_sin(u); }},
      {"v*cos(v)", [](Real, Real v) { return v * real_cos(v); }},
  };
  // The second instruction. value gets the pushed value already computed, so any push can be
  // combined with any operation without writing out the product of the two tables.
  struct OnTop {
    const char* text;  // printf format: %s is the pushed value's text
    Real (*value)(Real top, Real u, Real v);
  };
  // The parentheses around %s keep the pushed text whole: (3*cos(v))^3 cubes the product, while
  // 3*cos(v)^3 would cube only the cosine and no longer match value.
  const OnTop kOnTop[] = {
      {"-(%s)", [](Real t, Real, Real) { return -opaque(t); }},
      {"abs(%s)", [](Real t, Real, Real) { return real_abs(t); }},
      {"sin(%s)", [](Real t, Real, Real) { return real_sin(t); }},
      {"(%s)^3", [](Real t, Real, Real) { return product(t, 3); }},
      {"(%s)+0.1", [](Real t, Real, Real) { return t + Real(0.1); }},
      {"(%s)-0.1", [](Real t, Real, Real) { return t - Real(0.1); }},
      {"(%s)*third", [](Real t, Real, Real) { return t * kThird; }},
      {"(%s)/3", [](Real t, Real, Real) { return t / Real(3); }},
      {"(%s)^0.5", [](Real t, Real, Real) { return lib(::pow, t, Real(0.5)); }},
      {"(%s)+u", [](Real t, Real u, Real) { return t + u; }},
      {"(%s)+v", [](Real t, Real, Real v) { return t + v; }},
      {"(%s)-u", [](Real t, Real u, Real) { return t - u; }},
      {"(%s)-v", [](Real t, Real, Real v) { return t - v; }},
      {"(%s)*u", [](Real t, Real u, Real) { return t * u; }},
      {"(%s)*v", [](Real t, Real, Real v) { return t * v; }},
      {"(%s)/u", [](Real t, Real u, Real) { return t / u; }},
      {"(%s)/v", [](Real t, Real, Real v) { return t / v; }},
  };
  // Each operator with each function leaf that may follow it, every variable each way.
  struct Leaf {
    // The right operand, inserted in parentheses so that dividing by 2*sin(u) divides by the whole
    // product.
    const char* text;
    Real (*value)(Real u, Real v);
  };
  const Leaf kLeaves[] = {
      {"cos(u)", [](Real u, Real) { return real_cos(u); }},
      {"sin(v)", [](Real, Real v) { return real_sin(v); }},
      {"tan(u)", [](Real u, Real) { return lib(::tan, u); }},
      {"2*sin(u)", [](Real u, Real) { return Real(2) * real_sin(u); }},
      {"2*cos(v)", [](Real, Real v) { return Real(2) * real_cos(v); }},
      {"u*cos(v)", [](Real u, Real v) { return u * real_cos(v); }},
      {"v*sin(u)", [](Real u, Real v) { return v * real_sin(u); }},
      {"u*cos(u)", [](Real u, Real) { return u * real_cos(u); }},
      {"v*sin(v)", [](Real, Real v) { return v * real_sin(v); }},
  };
  // The position of a character here is the op number tested in the lambda below; the two orders
  // must agree.
  const char kOperators[] = "+-*/";
  // For each of the 11 pushes this checks the push alone, 17 operations on top of it and 4
  // operators with 9 leaves: 54 formulas, 594 in all.
  for (const Push& push : kPushes) {
    expect_cpp_bits(push.text, push.value);
    char text[64];
    for (const OnTop& top : kOnTop) {
      // The table's text is the format string. For example "(%s)-v" with the push "3*sin(u)" gives
      // "(3*sin(u))-v".
      std::snprintf(text, sizeof text, top.text, push.text);
      // expect_cpp_bits takes a plain function pointer, and a lambda with captures doesn't convert
      // to one. Static locals can be used without a capture, so they carry the current pair of
      // rows into it.
      static const Push* p;
      static const OnTop* t;
      // Assigned apart from the declaration, because a static's initializer runs once and would
      // keep the first pair for the rest of the loop. The assignment must come before the call,
      // which reads the pointers through the lambda.
      p = &push, t = &top;
      expect_cpp_bits(text, [](Real u, Real v) { return t->value(p->value(u, v), u, v); });
    }
    for (const Leaf& leaf : kLeaves) {
      for (int o = 0; o < 4; ++o) {
        std::snprintf(text, sizeof text, "(%s)%c(%s)", push.text, kOperators[o], leaf.text);
        // These follow the same pattern as the statics above, with the operator's number as a
        // third value; p here is a separate variable from the earlier one.
        static const Push* p;
        static const Leaf* l;
        static int op;
        p = &push, l = &leaf, op = o;
        expect_cpp_bits(text, [](Real u, Real v) {
          // Both operands are evaluated in full before they are combined, just as the parentheses
          // in the text demand.
          const Real left = p->value(u, v), right = l->value(u, v);
          return op == 0 ? left + right : op == 1 ? left - right : op == 2 ? left * right : left / right;
        });
      }
    }
  }
}

// A constant formula (no u or v) is compiled where the scene wants one number.
TEST(FormulaTest, ConstantFormulasNeedNoVariables) {
  struct Case {
    const char* text;
    Real want;
  };
  const Case kCases[] = {
      {"2*pi", Real(2) * kPi},
      {"-pi/2", -kPi / Real(2)},
      {"e", kE},
      {"R*2", Real(2.5) * Real(2)},
      {"7", Real(7)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Formula formula;
    FormulaError error;
    // The false means that u and v are not known names in this formula; the error table checks
    // that using them is then refused.
    ASSERT_TRUE(surfkit::compile_formula(c.text, kConstants, false, formula, error)) << error.message;
    // NaN for both arguments exposes a program that reads them after all: the arithmetic would
    // carry the NaN into the result, where zeros could go unnoticed.
    Real got = surfkit::evaluate_formula(formula, nan, nan);
    EXPECT_EQ(0, std::memcmp(&c.want, &got, 10)) << bits(got) << " want " << bits(c.want);
  }
}

// A given constant comes before the built-in pi and e of the same name.
TEST(FormulaTest, GivenConstantsShadowPiAndE) {
  Formula formula;
  FormulaError error;
  // The two given values are unlike the built-in ones, so the sum tells which were used: 3 + 2 is
  // exactly 5, while the built-in pi and e would give about 5.86. If just one were shadowed, the
  // sum would not be 5 either.
  ASSERT_TRUE(surfkit::compile_formula("pi+e", {{"pi", 3}, {"e", 2}}, false, formula, error));
  EXPECT_EQ(Real(5), surfkit::evaluate_formula(formula, 0, 0));
}

// One formula that must be refused, with the exact position and wording of the error. text is a
// std::string and not a char pointer because the nesting cases build theirs at run time.
struct ErrorCase {
  const char* name;
  std::string text;
  // When false, u and v are treated as unknown names, as in a formula for a single number.
  bool uses_uv;
  std::size_t offset;
  const char* message;
};

// Offsets count bytes from 0 and point at the token where the error was found.
const ErrorCase kErrorCases[] = {
    {"empty", "", true, 0, "empty formula"},
    {"only_blanks", " \t\n ", true, 0, "empty formula"},
    {"unknown_function", "son(u)", true, 0, "unknown function 'son'"},
    {"unknown_function_later", "2*son(u)", true, 2, "unknown function 'son'"},
    {"names_are_case_sensitive", "Sin(u)", true, 0, "unknown function 'Sin'"},
    {"variable_called", "u(2)", true, 0, "unknown function 'u'"},
    {"unknown_variable", "w+1", true, 0, "unknown variable 'w'"},
    {"u_in_a_constant_formula", "2*u", false, 2, "unknown variable 'u'"},
    {"v_in_a_constant_formula", "v", false, 0, "unknown variable 'v'"},
    {"function_without_parenthesis", "sin u", true, 4, "expected '(' after 'sin'"},
    {"function_at_the_end", "1+sin", true, 5, "expected '(' after 'sin'"},
    {"unclosed", "(u", true, 2, "expected ')'"},
    {"unclosed_inner", "((u)", true, 4, "expected ')'"},
    {"unclosed_before_garbage", "(u v)", true, 3, "expected ')'"},
    {"unmatched_close", "u)", true, 1, "unmatched ')'"},
    {"unmatched_close_later", "(u)+v)", true, 5, "unmatched ')'"},
    {"trailing_name", "u v", true, 2, "unexpected 'v'"},
    {"trailing_number", "2 3", true, 2, "unexpected '3'"},
    {"trailing_open", "u(", true, 0, "unknown function 'u'"},
    {"comma_outside_a_call", "u,v", true, 1, "unexpected ','"},
    {"missing_operand", "u+", true, 2, "expected a number, a name or '('"},
    {"missing_exponent", "u^", true, 2, "expected a number, a name or '('"},
    {"leading_operator", "*u", true, 0, "expected a number, a name or '('"},
    {"empty_parentheses", "()", true, 1, "expected a number, a name or '('"},
    {"doubled_operator", "u*/v", true, 2, "expected a number, a name or '('"},
    {"exponent_without_digits", "1e", true, 0, "bad number '1e'"},
    {"exponent_sign_only", "1e+", true, 0, "bad number '1e+'"},
    {"two_points", "1.2.3", true, 0, "bad number '1.2.3'"},
    {"number_run_into_name", "2pi", true, 0, "bad number '2pi'"},
    {"point_alone", "u+.", true, 2, "bad number '.'"},
    {"hex_is_no_number", "0x10", true, 0, "bad number '0x10'"},
    {"too_large", "u+1e400", true, 2, "number out of range '1e400'"},
    {"too_small", "1e-400", true, 0, "number out of range '1e-400'"},
    {"too_many_arguments", "sin(u, v)", true, 0, "'sin' takes 1 argument, not 2"},
    {"too_few_arguments", "atan2(u)", true, 0, "'atan2' takes 2 arguments, not 1"},
    {"no_arguments", "1+min()", true, 2, "'min' takes 2 arguments, not 0"},
    {"arguments_without_comma", "atan2(u v)", true, 8, "expected ',' or ')'"},
    {"empty_argument", "max(u,)", true, 6, "expected a number, a name or '('"},
    {"unknown_character", "u # v", true, 2, "unexpected character '#'"},
    {"control_byte", "u\x01", true, 1, "unexpected byte 0x01"},
    {"non_ascii_byte", "2*\xCF\x80", true, 2, "unexpected byte 0xCF"},
    {"long_token_is_cut", "u abcdefghijklmnopqrstuvwxyz", true, 2, "unexpected 'abcdefghijklmnopqrstuvwx...'"},
    // The nesting limit: the 201st level is refused where it opens.
    {"parentheses_too_deep", std::string(100000, '('), true, 200, "formula nested too deeply"},
    {"signs_too_deep", std::string(100000, '-') + "u", true, 200, "formula nested too deeply"},
    {"calls_too_deep", [] {
       // Every "sin(" is four bytes long and opens one level. The first 200 calls take bytes 0 to
       // 799, the next name takes 800 to 802, and its parenthesis, which opens level 201, is at
       // 803 = 4 * 200 + 3.
       std::string s;
       for (int i = 0; i < 300; ++i) s += "sin(";
       return s;
     }(), true, 4 * 200 + 3, "formula nested too deeply"},
    {"exponents_too_deep", [] {
       // Powers group to the right, so each ^ goes one level deeper even without parentheses. The
       // carets are at bytes 1, 3, 5 and so on, which puts the 201st at 1 + 2 * 200 = 401.
       std::string s = "u";
       for (int i = 0; i < 100000; ++i) s += "^u";
       return s;
     }(), true, 1 + 2 * 200, "formula nested too deeply"},
};

// The message is compared as a whole, so rewording an error in the compiler means changing the
// table as well.
TEST(FormulaTest, ErrorsSayWhatAndWhere) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.name);
    Formula formula;
    FormulaError error;
    // The checks don't stop the loop, so a wrong offset or message in one row still lets the
    // remaining rows run.
    EXPECT_FALSE(surfkit::compile_formula(c.text, kConstants, c.uses_uv, formula, error));
    EXPECT_EQ(c.offset, error.offset);
    EXPECT_EQ(c.message, error.message);
  }
}

// A failed compile leaves the caller's formula as it was.
TEST(FormulaTest, FailedCompileKeepsTheFormula) {
  Formula formula;
  FormulaError error;
  ASSERT_TRUE(surfkit::compile_formula("u+1", {}, true, formula, error));
  // Breaks off after the operator, when part of a program for "u+" may already have been built;
  // none of it may reach formula.
  EXPECT_FALSE(surfkit::compile_formula("u+", {}, true, formula, error));
  // 2 + 1 = 3 shows that the earlier u+1 is still whole and can be evaluated.
  EXPECT_EQ(Real(3), surfkit::evaluate_formula(formula, 2, 0));
}

// Division by zero is no error: the value is what the arithmetic gives.
TEST(FormulaTest, DivisionByZeroGivesTheArithmeticsValue) {
  Formula formula;
  FormulaError error;
  ASSERT_TRUE(surfkit::compile_formula("1/u", {}, true, formula, error));
  // The sign of the zero decides the sign of the infinity, so both zeros are needed to show that
  // it survives the way into the formula.
  EXPECT_EQ(inf, surfkit::evaluate_formula(formula, 0.0L, 0));
  EXPECT_EQ(-inf, surfkit::evaluate_formula(formula, -0.0L, 0));
}

// Exactly at the limit everything still compiles and keeps its value, also
// where many values wait on the stack at once.
TEST(FormulaTest, NestingUpToTheLimitWorks) {
  // Taken from the library so that the test follows a change of the limit, unlike the error table
  // above, whose offsets have 200 written into them.
  const int limit = surfkit::kFormulaMaxNesting;
  struct Case {
    std::string text;
    Real u;
    Real want;
  };
  std::string parentheses = std::string(limit, '(') + "u+1" + std::string(limit, ')');
  // A plus sign takes a level as well, so 199 minus signs and one plus make exactly 200. The
  // number of minus signs is odd, which is why the expected value below is -0.5.
  std::string signs = std::string(limit - 1, '-') + "+u";  // 199 minus signs
  std::string exponents = "u";
  // Each step adds one level through the exponent. With u = 1 every power is exactly 1, so the
  // result doesn't depend on how pow rounds.
  for (int i = 0; i < limit; ++i) exponents += "^u";  // 1^1^...^1 through pow
  // Level k is "u+u*u^(" level k-1 ")": two levels of nesting each, three values waiting.
  std::string crowded = "u";
  // The value of the innermost "u" at the argument 0.75 used below; it must start in step with the
  // text.
  Real crowded_want = Real(0.75);
  // One level goes to the exponent and one to its parenthesis, so half the limit in rounds reaches
  // the full depth: 100 rounds for 200 levels.
  for (int i = 0; i < limit / 2; ++i) {
    crowded = "u+u*u^(" + crowded + ")";
    // Mirrors the line before from the inside out. After one round the text is u+u*u^(u) and the
    // value 0.75 + 0.75 * pow(0.75, 0.75), which the next round uses as its exponent.
    crowded_want = Real(0.75) + Real(0.75) * lib(::pow, Real(0.75), crowded_want);
  }
  const Case kCases[] = {
      {parentheses, Real(0.5), Real(0.5) + Real(1)},
      {signs, Real(0.5), -Real(0.5)},
      {exponents, Real(1), Real(1)},
      {crowded, Real(0.75), crowded_want},
  };
  for (const Case& c : kCases) {
    // The texts run to hundreds of characters; the first 40 are enough to tell the cases apart in
    // a message.
    SCOPED_TRACE(c.text.substr(0, 40));
    Formula formula;
    FormulaError error;
    ASSERT_TRUE(surfkit::compile_formula(c.text, {}, true, formula, error)) << error.message << " at "
                                                                             << error.offset;
    // None of the texts uses v, so its value plays no part.
    Real got = surfkit::evaluate_formula(formula, c.u, 0);
    EXPECT_EQ(0, std::memcmp(&c.want, &got, 10)) << bits(got) << " want " << bits(c.want);
  }
}

// A long formula that is not deep is no error: only nesting is limited.
TEST(FormulaTest, LongFlatFormulasCompile) {
  // Text and expected value grow together, term by term, so that both add in the same order from
  // the left.
  std::string text = "u";
  Real want = Real(0.25);
  for (int i = 0; i < 100000; ++i) {
    // Even steps subtract v*2 and odd ones add u. With u = 0.25 and v = 3 the value goes 0.25,
    // -5.75, -5.5, -11.5 and so on, falling by 5.75 every two steps to -287499.75 at the end.
    text += i % 2 ? "+u" : "-v*2";
    want = i % 2 ? want + Real(0.25) : want - Real(3) * Real(2);
  }
  Formula formula;
  FormulaError error;
  // The text is about 300000 bytes long with no nesting at all. A compiler that went one call
  // deeper for each term would risk running out of stack here.
  ASSERT_TRUE(surfkit::compile_formula(text, {}, true, formula, error)) << error.message;
  Real got = surfkit::evaluate_formula(formula, Real(0.25), Real(3));
  EXPECT_EQ(0, std::memcmp(&want, &got, 10)) << bits(got) << " want " << bits(want);
}

// Walks the slot table through a sequence of bindings, so the order of the steps matters: each
// check relies on what the steps before it left in slots 3 and 10. Both are empty again at the
// end, before the local formulas go out of scope.
TEST(FormulaTest, SlotsEvaluateTheirBoundFormula) {
  Formula cylinder, helix;
  FormulaError error;
  ASSERT_TRUE(surfkit::compile_formula("3*cos(u)", {}, true, cylinder, error));
  ASSERT_TRUE(surfkit::compile_formula("v-u", {}, true, helix, error));
  surfkit::bind_formula_slot(3, &cylinder);
  surfkit::bind_formula_slot(10, &helix);
  // Fetched once and kept. The checks below call these same pointers after other formulas are
  // bound, which shows that a slot's function looks up its formula at the time of the call.
  surfkit::SurfaceFn a = surfkit::formula_slot(3), b = surfkit::formula_slot(10);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a, b);
  // The formula has no v, so the 9 must have no effect; slot 10 gets the same arguments and gives
  // 9 - 0.5 = 8.5.
  EXPECT_EQ(Real(3) * real_cos(Real(0.5)), a(Real(0.5), 9));
  EXPECT_EQ(Real(9) - Real(0.5), b(Real(0.5), 9));

  // Rebinding one slot leaves the other alone; an unbound slot gives NaN.
  surfkit::bind_formula_slot(3, &helix);
  // a was fetched while cylinder was bound and now gives helix's value, 8.5.
  EXPECT_EQ(Real(9) - Real(0.5), a(Real(0.5), 9));
  surfkit::bind_formula_slot(10, nullptr);
  // An empty slot can still be called: its function gives NaN and leaves it to the caller to
  // notice.
  EXPECT_TRUE(std::isnan(b(Real(0.5), 9)));
  EXPECT_EQ(Real(9) - Real(0.5), a(Real(0.5), 9));
  surfkit::bind_formula_slot(3, nullptr);

  // A binding's own function: a constant keeps to its slot, a native formula is its function.
  Formula two, three;
  // Two formulas of the same shape that differ in nothing but the constant. If the functions made
  // for their bindings shared one stored constant, one of the checks below would see the other
  // slot's number.
  ASSERT_TRUE(surfkit::compile_formula("2", {}, true, two, error));
  ASSERT_TRUE(surfkit::compile_formula("3", {}, true, three, error));
  surfkit::bind_formula_slot(3, &two);
  surfkit::bind_formula_slot(10, &three);
  EXPECT_EQ(Real(2), surfkit::bound_formula_function(3)(0, 0));
  EXPECT_EQ(Real(3), surfkit::bound_formula_function(10)(0, 0));
  // The unary plus turns the lambda into a plain function pointer, the form in which a native
  // function is passed here.
  const Formula native = surfkit::native_formula(+[](Real u, Real v) { return u - v; });
  surfkit::bind_formula_slot(3, &native);
  // The pointers themselves are compared: for a native formula no wrapper is put around the
  // function, so a call costs no detour through the slot.
  EXPECT_EQ(native.native, surfkit::bound_formula_function(3));
  surfkit::bind_formula_slot(3, nullptr);
  surfkit::bind_formula_slot(10, nullptr);
  // After unbinding, slot 3 still yields a function that can be called, and it gives NaN. A null
  // pointer is kept for numbers outside the table, as the next two checks show.
  EXPECT_TRUE(std::isnan(surfkit::bound_formula_function(3)(0, 0)));
  EXPECT_EQ(nullptr, surfkit::bound_formula_function(-1));
  // kFormulaSlots is the first number past the end; the last valid slot is one less.
  EXPECT_EQ(nullptr, surfkit::bound_formula_function(surfkit::kFormulaSlots));

  // Every slot is a function of its own; outside the table there is none.
  for (int i = 0; i < surfkit::kFormulaSlots; ++i)
    for (int j = i + 1; j < surfkit::kFormulaSlots; ++j) EXPECT_NE(surfkit::formula_slot(i), surfkit::formula_slot(j));
  // The same rule as for bound_formula_function: one below and one past the valid range give null,
  // so a caller can test the result before calling it.
  EXPECT_EQ(nullptr, surfkit::formula_slot(-1));
  EXPECT_EQ(nullptr, surfkit::formula_slot(surfkit::kFormulaSlots));
  surfkit::bind_formula_slot(surfkit::kFormulaSlots, &cylinder);  // ignored
}

}  // namespace
