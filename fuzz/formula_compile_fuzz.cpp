// formula_compile_fuzz.cpp: the formula compiler on any text, and every
// formula it accepts evaluated on a grid of awkward (u, v).
//
// Input: a flags byte (bit 0: u and v allowed; bit 1: the constants a = 0.5,
// big = 1e4000 and pi = 3 given), then the formula's text.
// Checks, against a tiny evaluator written here that reads the text directly
// by recursive descent, with the language's rules and nesting limit:
// - the compiler accepts exactly the texts the evaluator reads, and on an
//   error both stop at the same byte offset, within the text, with a message;
// - an accepted formula's stack fits the evaluator's capacity, and its value at
//   every (u, v) has the evaluator's bits (any NaN matches any NaN: which NaN an
//   operation on two NaNs gives depends on the order the compiler chose).
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <math.h>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include <surfkit/scene/formula.h>
#include <surfkit/scene/formula_local.h>

namespace {

using namespace surfkit_fuzz;
using surfkit::FormulaConstant;

constexpr Real inf = std::numeric_limits<Real>::infinity();
const Real kArguments[] = {0, -Real(0), Real(0.5), Real(-3.25), 1e300L, 1e-4000L, 1e4000L, inf,
                           std::numeric_limits<Real>::quiet_NaN()};

Real lib1(double (*f)(double), Real x) { return static_cast<Real>(f(static_cast<double>(x))); }
Real lib2(double (*f)(double, double), Real x, Real y) {
  return static_cast<Real>(f(static_cast<double>(x), static_cast<double>(y)));
}

// ---- The evaluator written here ----
struct Reader {
  std::string_view s;
  const std::vector<FormulaConstant>& constants;
  bool uses_uv;
  Real u, v;
  std::size_t pos = 0;
  int depth = 0;
  bool failed = false;
  std::size_t error_offset = 0;

  Real fail(std::size_t at) {
    if (!failed) failed = true, error_offset = at;
    return 0;
  }
  int peek() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    return pos < s.size() ? static_cast<unsigned char>(s[pos]) : -1;
  }
  static bool digit(int c) { return c >= '0' && c <= '9'; }
  static bool letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  bool enter() {
    if (++depth > surfkit::kFormulaMaxNesting) return fail(pos), false;
    return true;
  }

  // The end of the number token at pos (a digit or '.'): the mantissa, an
  // exponent mark with its sign, then anything a name or number may hold.
  std::size_t number_end(std::size_t at) const {
    while (at < s.size() && (digit(s[at]) || s[at] == '.')) {
      if (s[at] == '.') {  // only the first point belongs to the mantissa
        ++at;
        while (at < s.size() && digit(s[at])) ++at;
        break;
      }
      ++at;
    }
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
      ++at;
      if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    }
    while (at < s.size() && (letter(s[at]) || digit(s[at]) || s[at] == '.')) ++at;
    return at;
  }
  // The number at pos read by from_chars alone; false when not all of it is one.
  bool read_number(double& d, std::size_t& end) const {
    end = number_end(pos);
    auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + end, d);
    return ec == std::errc() && ptr == s.data() + end;
  }

  Real expression() {
    Real a = term();
    for (int c = peek(); !failed && (c == '+' || c == '-'); c = peek()) {
      ++pos;
      Real b = term();
      a = c == '+' ? a + b : a - b;
    }
    return a;
  }
  Real term() {
    Real a = unary();
    for (int c = peek(); !failed && (c == '*' || c == '/'); c = peek()) {
      ++pos;
      Real b = unary();
      a = c == '*' ? a * b : a / b;
    }
    return a;
  }
  Real unary() {
    int c = peek();
    if (c != '-' && c != '+') return power();
    if (!enter()) return 0;
    ++pos;
    Real a = unary();
    --depth;
    return c == '-' ? -a : a;
  }
  Real power() {
    Real base = primary();
    if (failed || peek() != '^') return base;
    if (!enter()) return 0;
    ++pos;
    double d;
    std::size_t end;
    if (digit(peek()) || peek() == '.') {
      if (read_number(d, end) && d >= 0 && d <= 64 && d == std::floor(d)) {
        std::size_t after = end;
        while (after < s.size() && (s[after] == ' ' || s[after] == '\t' || s[after] == '\n' || s[after] == '\r'))
          ++after;
        if (after == s.size() || s[after] != '^') {
          pos = end;
          --depth;
          Real r = 1;
          for (int i = 0; i < static_cast<int>(d); ++i) r = i == 0 ? base : r * base;
          return r;
        }
      }
    }
    Real exponent = unary();
    --depth;
    return lib2(::pow, base, exponent);
  }
  Real primary() {
    int c = peek();
    std::size_t at = pos;
    if (digit(c) || c == '.') {
      double d;
      std::size_t end;
      if (!read_number(d, end)) return fail(at);
      pos = end;
      return d;
    }
    if (c == '(') {
      if (!enter()) return 0;
      ++pos;
      Real a = expression();
      if (failed) return 0;
      if (peek() != ')') return fail(pos);
      ++pos;
      --depth;
      return a;
    }
    if (!letter(c)) return fail(at);
    std::size_t end = pos;
    while (end < s.size() && (letter(s[end]) || digit(s[end]))) ++end;
    std::string_view name = s.substr(pos, end - pos);
    pos = end;
    if (peek() == '(') return call(name, at);
    if (uses_uv && name == "u") return u;
    if (uses_uv && name == "v") return v;
    for (const FormulaConstant& k : constants)
      if (k.name == name) return k.value;
    if (name == "pi") return std::numbers::pi;
    if (name == "e") return std::numbers::e;
    return fail(arguments_of(name) ? pos : at);  // a function without '(' fails at what follows
  }
  // How many arguments the function takes; 0 for a name that is none.
  static int arguments_of(std::string_view name) {
    static const std::string_view one[] = {"sin", "cos",  "tan", "asin",  "acos", "atan", "sinh", "cosh",
                                           "tanh", "exp", "log", "log10", "sqrt", "abs",  "floor", "ceil"};
    static const std::string_view two[] = {"atan2", "pow", "min", "max"};
    for (std::string_view n : one)
      if (n == name) return 1;
    for (std::string_view n : two)
      if (n == name) return 2;
    return 0;
  }
  Real call(std::string_view name, std::size_t at) {
    const int wanted = arguments_of(name);
    if (!wanted) return fail(at);
    if (!enter()) return 0;
    ++pos;
    Real args[2] = {0, 0};
    int count = 0;
    if (peek() != ')') {
      for (;;) {
        Real a = expression();
        if (failed) return 0;
        if (count < 2) args[count] = a;
        ++count;
        if (peek() == ')') break;
        if (peek() != ',') return fail(pos);
        ++pos;
      }
    }
    if (count != wanted) return fail(at);
    ++pos;
    --depth;
    Real x = args[0], y = args[1];
    if (name == "sin") return surfkit::real_sin(x);
    if (name == "cos") return surfkit::real_cos(x);
    if (name == "tan") return lib1(::tan, x);
    if (name == "asin") return lib1(::asin, x);
    if (name == "acos") return lib1(::acos, x);
    if (name == "atan") return lib1(::atan, x);
    if (name == "sinh") return lib1(::sinh, x);
    if (name == "cosh") return lib1(::cosh, x);
    if (name == "tanh") return lib1(::tanh, x);
    if (name == "exp") return lib1(::exp, x);
    if (name == "log") return lib1(::log, x);
    if (name == "log10") return lib1(::log10, x);
    if (name == "sqrt") return surfkit::real_sqrt(x);
    if (name == "abs") return surfkit::real_abs(x);
    if (name == "floor") return std::floor(x);
    if (name == "ceil") return std::ceil(x);
    if (name == "atan2") return lib2(::atan2, x, y);
    if (name == "pow") return lib2(::pow, x, y);
    if (name == "min") return ::fminimum_numl(x, y);
    return ::fmaximum_numl(x, y);
  }

  // The whole text: its value, or failed with the offset of the first error.
  Real read() {
    if (peek() < 0) return fail(0);
    Real a = expression();
    if (!failed && peek() >= 0) fail(pos);
    return a;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool uses_uv = data[0] & 1;
  std::vector<FormulaConstant> constants;
  if (data[0] & 2) constants = {{"a", Real(0.5)}, {"big", 1e4000L}, {"pi", 3}};
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  surfkit::Formula formula;
  surfkit::FormulaError error;
  const bool ok = surfkit::compile_formula(text, constants, uses_uv, formula, error);

  Reader first{text, constants, uses_uv, 0, 0};
  first.read();
  check(ok == !first.failed, "the compiler accepts exactly what the evaluator reads");
  if (!ok) {
    check(error.offset == first.error_offset, "the error is where the evaluator stops");
    check(error.offset <= text.size() && !error.message.empty(), "the error has a place and a message");
    return 0;
  }
  check(formula.stack_size >= 1 && formula.stack_size <= surfkit::kFormulaStackCapacity, "the stack fits");

  for (Real u : kArguments) {
    for (Real v : kArguments) {
      Reader reader{text, constants, uses_uv, u, v};
      const Real want = reader.read();
      const Real got = surfkit::evaluate_formula(formula, u, v);
      check((want != want && got != got) || same_bits(want, got), "the value has the evaluator's bits");
    }
  }
  return 0;
}
