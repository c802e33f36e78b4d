// real_memo.h: private to the toolkit: real_sin and real_cos with a memo, for the
// surfaces the toolkit itself defines (the demo's, the scene formulas').
#ifndef SURFKIT_VIEW_REAL_MEMO_H
#define SURFKIT_VIEW_REAL_MEMO_H

#include <cmath>
#include <cstdint>

#include <surfkit/view/real.h>

namespace surfkit {

// The recent arguments (their bits) and values of sin, and of cos, on each
// thread, 64 slots chosen by a hash of the bits: surfaces call them again and
// again with a parameter held fixed or on a grid, and the library gives the
// same bits for the same argument. Every slot starts as the argument +0.
struct MathMemo {
  std::uint64_t key;
  double value;
};
constexpr int math_memo_bits = 6;
struct MathMemoTable {
  MathMemo slot[1 << math_memo_bits];
};
constexpr MathMemoTable math_memo_of_zero(double value_at_zero) {
  MathMemoTable t{};
  for (MathMemo& m : t.slot) m = {0, value_at_zero};
  return t;
}
inline constinit thread_local MathMemoTable sin_memo = math_memo_of_zero(0.0);
inline constinit thread_local MathMemoTable cos_memo = math_memo_of_zero(1.0);

// fn(x) through table; fn is a compile-time constant in all but the formula
// evaluator, which picks sine or cosine at run time and so inlines one memo, not two.
[[gnu::always_inline]] inline Real memo_call(MathMemoTable& table, double (*fn)(double), Real x) {
  const double d = opaque_double(static_cast<double>(x));
  const std::uint64_t key = __builtin_bit_cast(std::uint64_t, d);
  MathMemo& memo = table.slot[(key * 0x9E3779B97F4A7C15ull) >> (64 - math_memo_bits)];
  if (key != memo.key) {
    memo.value = fn(d);
    memo.key = key;
  }
  return static_cast<Real>(memo.value);
}
template <double (*Fn)(double)>
[[gnu::always_inline]] inline Real memo_call(MathMemoTable& table, Real x) {
  return memo_call(table, Fn, x);
}

inline double library_sin(double d) { return std::sin(d); }
inline double library_cos(double d) { return std::cos(d); }
// real_sin and real_cos, bit for bit, remembered.
inline Real memo_sin(Real x) { return memo_call<library_sin>(sin_memo, x); }
inline Real memo_cos(Real x) { return memo_call<library_cos>(cos_memo, x); }

}  // namespace surfkit

#endif
