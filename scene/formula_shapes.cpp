// formula_shapes.cpp: functions written for the shapes of common programs, the
// sequence of instruction codes known when compiled, so that the values stay in
// registers and nothing tests an instruction's code at run time: the speed of
// the formula written in C++. The operations are formula_steps.h's, in the
// code's order; only the constants, variables and functions are read from the
// instructions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <surfkit/scene/formula_steps.h>

namespace surfkit {

namespace {

// One instruction of a shape: its code, the pushing instruction an add_leaf
// ... divide_leaf takes in (constant for every other code), and the variables
// it names, x (FormulaOp::variable) and y (second_variable): 0 for u, 1 for v,
// -1 for none. Each variable is known when the shape's function is compiled,
// as in C++, so none is chosen at run time.
struct Step {
  FormulaCode code;
  FormulaCode leaf = FormulaCode::constant;
  std::int8_t x = -1, y = -1;
  constexpr bool operator==(const Step&) const = default;
};

constexpr bool takes_leaf(FormulaCode code) {
  return code == FormulaCode::add_leaf || code == FormulaCode::subtract_leaf || code == FormulaCode::multiply_leaf ||
         code == FormulaCode::divide_leaf;
}

// How many variables an instruction of this code names: 0, 1 (x) or 2 (x and y).
constexpr int variables_named(FormulaCode code, FormulaCode leaf) {
  switch (code) {
    case FormulaCode::variable:
    case FormulaCode::function_of_variable:
    case FormulaCode::constant_times_function:
    case FormulaCode::add_variable:
    case FormulaCode::subtract_variable:
    case FormulaCode::multiply_variable:
    case FormulaCode::divide_variable: return 1;
    case FormulaCode::variable_times_function: return 2;
    default: return takes_leaf(code) ? variables_named(leaf, FormulaCode::constant) : 0;
  }
}
// The variables the steps name and leave open (a shape may fix some).
template <std::size_t N>
constexpr int variables_open(const std::array<Step, N>& steps) {
  int n = 0;
  for (const Step& s : steps) {
    const int named = variables_named(s.code, s.leaf);
    n += (named >= 1 && s.x < 0) + (named == 2 && s.y < 0);
  }
  return n;
}
// The steps with their open variables taken from the bits of choice, the first in bit 0.
template <std::size_t N>
constexpr std::array<Step, N> with_variables(std::array<Step, N> steps, unsigned choice) {
  for (Step& s : steps) {
    const int n = variables_named(s.code, s.leaf);
    if (n >= 1 && s.x < 0) s.x = static_cast<std::int8_t>(choice & 1), choice >>= 1;
    if (n == 2 && s.y < 0) s.y = static_cast<std::int8_t>(choice & 1), choice >>= 1;
  }
  return steps;
}

// Where each step finds its operands. A pushed constant is not loaded when
// pushed but where an operation uses it, as compiled code loads a literal:
// else it would wait in memory across any function called in between.
template <std::size_t N>
struct Plan {
  std::array<int, N> before{};  // values on the stack before the step
  // The constant instruction whose value is the step's left operand (the top
  // for a step on the top), and its right operand, or -1 for a value on the stack.
  std::array<int, N> left{}, right{};
  int most = 0;  // most values at once
  int result = -1;  // the constant instruction that is the result (a program of one constant), or -1
};
template <std::size_t N>
constexpr Plan<N> plan_of(const std::array<Step, N>& steps) {
  Plan<N> p;
  std::array<int, N + 1> constant{};  // for each place on the stack
  int depth = 0;
  for (std::size_t i = 0; i < N; ++i) {
    p.before[i] = depth;
    p.left[i] = p.right[i] = -1;
    switch (formula_stack_effect(steps[i].code)) {
      case 1:
        constant[depth++] = steps[i].code == FormulaCode::constant ? static_cast<int>(i) : -1;
        break;
      case -1:
        p.left[i] = constant[depth - 2];
        p.right[i] = constant[depth - 1];
        constant[--depth - 1] = -1;
        break;
      default:
        p.left[i] = constant[depth - 1];
        constant[depth - 1] = -1;
        break;
    }
    if (depth > p.most) p.most = depth;
  }
  p.result = constant[0];
  return p;
}

// The operand at place Place on the stack, or the constant of instruction Constant.
template <int Constant, int Place>
[[gnu::always_inline]] inline Real operand(const Real* s, const FormulaOp* code) {
  if constexpr (Constant >= 0) return code[Constant].value;
  else return s[Place];
}

// One step on a stack whose depth is known when compiled: s[i] with constant
// indices becomes registers, as the named temporaries of a C++ expression do.
template <Step S, int Depth, int Left, int Right, Memo M>
[[gnu::always_inline]] inline void run_step(Real* s, const FormulaOp* code, std::size_t i, Real u, Real v) {
  constexpr int effect = formula_stack_effect(S.code);
  if constexpr (S.code == FormulaCode::constant) {
    // loaded where used
  } else if constexpr (effect == 1) {
    s[Depth] = leaf_value<M>(S.code, code[i], u, v, S.x, S.y);
  } else if constexpr (effect == -1) {
    const Real right = operand<Right, Depth - 1>(s, code);
    const Real left = operand<Left, Depth - 2>(s, code);
    if constexpr (S.code == FormulaCode::add) s[Depth - 2] = left + right;
    else if constexpr (S.code == FormulaCode::subtract) s[Depth - 2] = left - right;
    else if constexpr (S.code == FormulaCode::multiply) s[Depth - 2] = left * right;
    else if constexpr (S.code == FormulaCode::divide) s[Depth - 2] = left / right;
    else s[Depth - 2] = formula_binary(S.code, left, right);
  } else {
    s[Depth - 1] =
        on_top<M>(S.code, S.leaf, code[i], [&] { return operand<Left, Depth - 1>(s, code); }, u, v, S.x, S.y);
  }
}

template <auto Steps>
struct Shape {
  static constexpr std::size_t length = Steps.size();
  static constexpr Plan<length> plan = plan_of(Steps);
  static constexpr Memo memo = length == 1 ? Memo::each : Memo::shared;
  static_assert(plan.before[0] == 0 && plan.most >= 1, "a shape starts by pushing");

  static Real run(Real u, Real v, const FormulaOp* code) {
    Real s[plan.most];
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (run_step<Steps[I], plan.before[I], plan.left[I], plan.right[I], memo>(s, code, I, u, v), ...);
    }(std::make_index_sequence<length>());
    return operand<plan.result, 0>(s, code);
  }
};

// A shape in the table: its steps and its function.
constexpr std::size_t kLongestShape = 12;
struct ShapeEntry {
  std::array<Step, kLongestShape> steps{};
  std::size_t length = 0;
  FormulaShapeFn run = nullptr;
};
template <auto Steps>
constexpr ShapeEntry entry() {
  static_assert(Steps.size() <= kLongestShape);
  ShapeEntry e;
  for (std::size_t i = 0; i < Steps.size(); ++i) e.steps[i] = Steps[i];
  e.length = Steps.size();
  e.run = Shape<Steps>::run;
  return e;
}

// The table of the given shapes, each with every choice of its variables.
template <auto Base, std::size_t Total>
constexpr void add_shape(std::array<ShapeEntry, Total>& table, std::size_t& n) {
  [&]<unsigned... Choice>(std::integer_sequence<unsigned, Choice...>) {
    ((table[n++] = entry<with_variables(Base, Choice)>()), ...);
  }(std::make_integer_sequence<unsigned, 1u << variables_open(Base)>());
}
template <auto... Bases>
constexpr auto shape_table() {
  std::array<ShapeEntry, ((std::size_t{1} << variables_open(Bases)) + ...)> table{};
  std::size_t n = 0;
  (add_shape<Bases>(table, n), ...);
  return table;
}

using C = FormulaCode;
// Pushing steps.
constexpr Step K{C::constant}, X{C::variable}, F{C::function_of_variable}, CF{C::constant_times_function},
    YF{C::variable_times_function};
constexpr Step kPushes[] = {K, X, F, CF, YF};
// Steps on the top.
constexpr Step kOnTop[] = {
    {C::negate},           {C::function},          {C::whole_power},       {C::constant_times},
    {C::add_constant},     {C::subtract_constant}, {C::multiply_constant}, {C::divide_constant},
    {C::power_constant},   {C::add_variable},      {C::subtract_variable}, {C::multiply_variable},
    {C::divide_variable},  {C::add_leaf, C::function_of_variable},      {C::add_leaf, C::constant_times_function},
    {C::add_leaf, C::variable_times_function},      {C::subtract_leaf, C::function_of_variable},
    {C::subtract_leaf, C::constant_times_function}, {C::subtract_leaf, C::variable_times_function},
    {C::multiply_leaf, C::function_of_variable},    {C::multiply_leaf, C::constant_times_function},
    {C::multiply_leaf, C::variable_times_function}, {C::divide_leaf, C::function_of_variable},
    {C::divide_leaf, C::constant_times_function},   {C::divide_leaf, C::variable_times_function},
};
constexpr std::size_t kPushCount = std::size(kPushes), kOnTopCount = std::size(kOnTop);

constexpr Step leaf(C code, Step pushed) { return {code, pushed.code}; }
constexpr Step on(C code) { return {code}; }
constexpr Step add{C::add}, subtract{C::subtract}, multiply{C::multiply};
template <Step... S>
constexpr std::array<Step, sizeof...(S)> steps = {S...};
// a, then b.
template <std::size_t N, std::size_t M>
constexpr std::array<Step, N + M> joined(const std::array<Step, N>& a, const std::array<Step, M>& b) {
  std::array<Step, N + M> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = a[i];
  for (std::size_t i = 0; i < M; ++i) r[N + i] = b[i];
  return r;
}

// Every program of one instruction, for evaluate_formula (the slots have
// their own functions for these).
constexpr auto kSingles = shape_table<steps<K>, steps<X>, steps<F>, steps<CF>, steps<YF>>();

// Every program of two instructions: a push, then a step on it
// (3*sin(v)*cos(u), u/2, u^2, -cos(v)).
template <std::size_t... I>
constexpr auto pairs(std::index_sequence<I...>) {
  return shape_table<steps<kPushes[I / kOnTopCount], kOnTop[I % kOnTopCount]>...>();
}
constexpr auto kPairs = pairs(std::make_index_sequence<kPushCount * kOnTopCount>());

// Longer programs of the example scenes and the manual, and their next of kin.
constexpr auto kLonger = shape_table<
    // (R + cos(v))*cos(u), the torus; (R + r*cos(v))*sin(u)
    steps<K, leaf(C::add_leaf, F), leaf(C::multiply_leaf, F)>,
    steps<K, leaf(C::add_leaf, CF), leaf(C::multiply_leaf, F)>,
    // r*sin(v)*cos(u)*2, cos(u)*sin(v)*r
    steps<CF, leaf(C::multiply_leaf, F), on(C::multiply_constant)>,
    steps<F, leaf(C::multiply_leaf, F), on(C::multiply_constant)>,
    // 0.3*u*v, -u/2
    steps<K, on(C::multiply_variable), on(C::multiply_variable)>,
    steps<X, on(C::negate), on(C::divide_constant)>,
    // v*cos(2*u)
    steps<X, K, on(C::multiply_variable), on(C::function), multiply>,
    // half*v*sin(half*u): the Moebius strip's z
    steps<K, on(C::multiply_variable), K, on(C::multiply_variable), on(C::function), multiply>,
    // (1 + half*v*cos(half*u))*cos(u): its x and y
    steps<K, K, on(C::multiply_variable), K, on(C::multiply_variable), on(C::function), multiply, add,
          leaf(C::multiply_leaf, F)>>();

// A sum or difference of two powers or products of the variables, u^2 + v^2
// or u*u - v*v (the saddle's), then what is commonly done with it:
// (u^2 - v^2)/4, sqrt(u^2 + v^2), sin(sqrt(u^2 + v^2)), exp(-(u^2 + v^2)),
// exp(-0.5*(u*u + v*v)), 2*sqrt(u^2 + v^2) ...
template <auto Two>
constexpr auto two_squares_table() {
  constexpr Step f = on(C::function);
  return shape_table<Two, joined(Two, steps<f>), joined(Two, steps<f, f>),
                     joined(Two, steps<f, on(C::constant_times)>), joined(Two, steps<f, on(C::multiply_constant)>),
                     joined(Two, steps<on(C::negate)>), joined(Two, steps<on(C::negate), f>),
                     joined(Two, steps<on(C::constant_times)>), joined(Two, steps<on(C::constant_times), f>),
                     joined(Two, steps<on(C::multiply_constant)>), joined(Two, steps<on(C::divide_constant)>),
                     joined(Two, steps<on(C::add_constant)>)>();
}
// x^2 (or x^n) or x*x, x fixed: u or v.
constexpr std::array<Step, 2> square(bool product, int x) {
  const std::int8_t named = static_cast<std::int8_t>(x);
  return {Step{C::variable, C::constant, named, -1},
          product ? Step{C::multiply_variable, C::constant, named, -1} : on(C::whole_power)};
}
// Indexed by bits: power or product, which variable comes first, the sign.
template <std::size_t... I>
constexpr auto two_squares(std::index_sequence<I...>) {
  return std::array{two_squares_table<joined(joined(square(I >> 2, (I >> 1) & 1), square(I >> 2, (~I >> 1) & 1)),
                                             steps<I & 1 ? subtract : add>)>()...};
}
constexpr auto kTwoSquares = two_squares(std::make_index_sequence<8>());

// A function of a variable shifted or scaled, sin(2*u), cos(u/2), sin(u + v),
// alone or times a function, a constant: cos(u/2)*sin(v), 2*sin(v/2), cos(u - 1)*3.
template <auto... Inner>
constexpr auto functions_of_table() {
  constexpr Step f = on(C::function);
  return shape_table<joined(Inner, steps<f>)..., joined(Inner, steps<f, leaf(C::multiply_leaf, F)>)...,
                     joined(Inner, steps<f, on(C::constant_times)>)...,
                     joined(Inner, steps<f, on(C::multiply_constant)>)...>();
}
constexpr auto kFunctionsOf = functions_of_table<
    steps<K, on(C::multiply_variable)>, steps<X, on(C::multiply_constant)>, steps<X, on(C::divide_constant)>,
    steps<X, on(C::add_constant)>, steps<X, on(C::subtract_constant)>, steps<X, on(C::add_variable)>,
    steps<X, on(C::subtract_variable)>, steps<X, on(C::multiply_variable)>, steps<X, on(C::divide_variable)>>();

bool matches(const ShapeEntry& e, const std::vector<FormulaOp>& code) {
  if (e.length != code.size()) return false;
  for (std::size_t i = 0; i < e.length; ++i) {
    const FormulaOp& op = code[i];
    const FormulaCode leaf = takes_leaf(op.code) ? op.leaf : FormulaCode::constant;
    const int named = variables_named(op.code, leaf);
    const Step want{op.code, leaf, static_cast<std::int8_t>(named >= 1 ? op.variable : -1),
                    static_cast<std::int8_t>(named == 2 ? op.second_variable : -1)};
    if (e.steps[i] != want) return false;
  }
  return true;
}

}  // namespace

FormulaShapeFn find_formula_shape(const std::vector<FormulaOp>& code) {
  if (code.size() == 1) {
    for (const ShapeEntry& e : kSingles)
      if (matches(e, code)) return e.run;
    return nullptr;
  }
  if (code.size() == 2) {
    for (const ShapeEntry& e : kPairs)
      if (matches(e, code)) return e.run;
    return nullptr;
  }
  for (const ShapeEntry& e : kLonger)
    if (matches(e, code)) return e.run;
  for (const auto& table : kTwoSquares)
    for (const ShapeEntry& e : table)
      if (matches(e, code)) return e.run;
  for (const ShapeEntry& e : kFunctionsOf)
    if (matches(e, code)) return e.run;
  return nullptr;
}

}  // namespace surfkit
