// formula_eval.cpp: runs compiled formulas, and the table of slot functions
// that lets the toolkit call them as plain surface functions.
#include <array>
#include <limits>
#include <utility>

#include <surfkit/scene/formula_steps.h>

namespace surfkit {

namespace {

// The stack machine shares one memo between sine and cosine (it is large
// enough); a one-instruction formula has a memo each.
template <Memo M = Memo::shared>
[[gnu::always_inline]] inline Real leaf_value(const FormulaOp& op, Real u, Real v) {
  return leaf_value<M>(op.code, op, u, v);
}
[[gnu::always_inline]] inline Real on_top(const FormulaOp& op, Real top, Real u, Real v) {
  return on_top<Memo::shared>(op.code, op.leaf, op, [top] { return top; }, u, v);
}

// The stack machine. The top value lives in a local; the first instruction
// always pushes, so the run starts with it on top and the stack empty.
template <int Capacity>
Real run(const FormulaOp* op, const FormulaOp* end, Real u, Real v) {
  Real stack[Capacity];
  int depth = 0;
  Real top = leaf_value(*op, u, v);
  for (++op; op != end; ++op) {
    switch (op->code) {
      case FormulaCode::constant:
      case FormulaCode::variable:
      case FormulaCode::function_of_variable:
      case FormulaCode::constant_times_function:
      case FormulaCode::variable_times_function:
        stack[depth++] = top;
        top = leaf_value(*op, u, v);
        break;
      case FormulaCode::add: top = stack[--depth] + top; break;
      case FormulaCode::subtract: top = stack[--depth] - top; break;
      case FormulaCode::multiply: top = stack[--depth] * top; break;
      case FormulaCode::divide: top = stack[--depth] / top; break;
      case FormulaCode::power:
      case FormulaCode::atan2:
      case FormulaCode::min:
      case FormulaCode::max:
        --depth;
        top = formula_binary(op->code, stack[depth], top);
        break;
      default: top = on_top(*op, top, u, v); break;
    }
  }
  return top;
}

// A formula that never holds a second value ((2 + cos(v))*cos(u) is a leaf,
// add_leaf, multiply_leaf), of N instructions: the loop unrolled, so top stays
// in a register from one instruction to the next instead of going through
// memory, which costs more than the instructions themselves.
template <int N>
Real run_flat(const FormulaOp* op, Real u, Real v) {
  Real top = leaf_value(op[0], u, v);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((top = on_top(op[I + 1], top, u, v)), ...);
  }(std::make_index_sequence<N - 1>());
  return top;
}
constexpr int kLongestFlat = 6;

// Most formulas need a few values; only deep ones pay for the full stack.
constexpr int kSmallStack = 16;

[[gnu::noinline]] Real run_program(const Formula& formula, Real u, Real v) {
  if (formula.native) return formula.native(u, v);  // its code is empty, so never the one-instruction path
  const FormulaOp* begin = formula.code.data();
  const FormulaOp* end = begin + formula.code.size();
  if (formula.stack_size == 1) {
    switch (formula.code.size()) {  // two instructions always have a shape function
      case 3: return run_flat<3>(begin, u, v);
      case 4: return run_flat<4>(begin, u, v);
      case 5: return run_flat<5>(begin, u, v);
      case kLongestFlat: return run_flat<kLongestFlat>(begin, u, v);
      default: break;
    }
  }
  if (formula.stack_size <= kSmallStack) return run<kSmallStack>(begin, end, u, v);
  return run<kFormulaStackCapacity>(begin, end, u, v);
}

// A formula of a common shape (any of one or two instructions, the example
// scenes' longer ones) runs by the function written for it; any other by the
// stack machine, or in place when it is one instruction (a formula whose
// shape function was cleared).
inline Real evaluate(const Formula& formula, Real u, Real v) {
  if (formula.shaped) return formula.shaped(u, v, formula.code.data());  // a jump, u and v left in place
  if (formula.code.size() == 1) return leaf_value<Memo::each>(formula.code.front(), u, v);
  return run_program(formula, u, v);
}

// ---- Slots --------------------------------------------------------------------
// A slot holds a copy of a one-instruction formula, so its function reaches
// the instruction with one load less than through the Formula and its vector;
// likewise a longer formula's shape function and code.
struct SlotBinding {
  FormulaOp only;          // the formula's one instruction, when formula is null
  const Formula* formula;  // a longer formula
  FormulaShapeFn shaped;   // formula->shaped
  const FormulaOp* code;   // formula->code.data()
};

constexpr SlotBinding kUnbound = {
    FormulaOp{FormulaCode::constant, 0, 0, 0, FormulaCode::constant, nullptr, std::numeric_limits<Real>::quiet_NaN()},
    nullptr, nullptr, nullptr};

// Constant-initialised, so every slot is unbound before any code can run.
constexpr std::array<SlotBinding, kFormulaSlots> all_unbound() {
  std::array<SlotBinding, kFormulaSlots> slots{};
  for (SlotBinding& slot : slots) slot = kUnbound;
  return slots;
}
constinit std::array<SlotBinding, kFormulaSlots> slot_bindings = all_unbound();

template <int Slot>
Real slot_function(Real u, Real v) {
  const SlotBinding& slot = slot_bindings[Slot];
  if (slot.shaped) return slot.shaped(u, v, slot.code);  // first, as in evaluate
  if (!slot.formula) return leaf_value<Memo::each>(slot.only, u, v);
  return run_program(*slot.formula, u, v);
}

// The bound function of a longer formula with a shape function: a jump to it
// with the slot's code, u and v left where the caller put them.
template <int Slot>
Real shaped_slot_function(Real u, Real v) {
  const SlotBinding& slot = slot_bindings[Slot];
  return slot.shaped(u, v, slot.code);
}

template <int... Slots>
constexpr std::array<SurfaceFn, sizeof...(Slots)> make_slot_functions(std::integer_sequence<int, Slots...>) {
  return {slot_function<Slots>...};
}
template <int... Slots>
constexpr std::array<SurfaceFn, sizeof...(Slots)> make_shaped_slot_functions(std::integer_sequence<int, Slots...>) {
  return {shaped_slot_function<Slots>...};
}
constexpr std::array<SurfaceFn, kFormulaSlots> kSlotFunctions =
    make_slot_functions(std::make_integer_sequence<int, kFormulaSlots>());
constexpr std::array<SurfaceFn, kFormulaSlots> kShapedSlotFunctions =
    make_shaped_slot_functions(std::make_integer_sequence<int, kFormulaSlots>());

// ---- Functions made for one shape ---------------------------------------------
// The commonest one-instruction formulas, each a function of its own with the
// operation written out as in C++: no test of the code, no call through a
// pointer. Only a constant needs its slot, to find the value.
template <int X>
Real variable_function(Real u, Real v) {
  return X ? v : u;
}
template <Real (*F)(Real), int X>
Real function_of_variable_function(Real u, Real v) {
  return F(X ? v : u);
}
template <Real (*F)(Real), int X, int Y>
Real variable_times_function(Real u, Real v) {
  return (Y ? v : u) * F(X ? v : u);
}
template <int Slot>
Real constant_function(Real, Real) {
  return slot_bindings[Slot].only.value;
}
template <int Slot, Real (*F)(Real), int X>
Real constant_times_function(Real u, Real v) {
  const Real f = F(X ? v : u);  // first, so that the constant need not wait in memory across the call
  return slot_bindings[Slot].only.value * f;
}

// Indexed [function][x]: sin then cos, u then v.
using ShapeTable = std::array<std::array<SurfaceFn, 2>, 2>;
template <int Slot>
constexpr ShapeTable constant_times_table() {
  return {{{constant_times_function<Slot, memo_sin, 0>, constant_times_function<Slot, memo_sin, 1>},
           {constant_times_function<Slot, memo_cos, 0>, constant_times_function<Slot, memo_cos, 1>}}};
}
template <int... Slots>
constexpr std::array<ShapeTable, sizeof...(Slots)> make_constant_times(std::integer_sequence<int, Slots...>) {
  return {constant_times_table<Slots>()...};
}
template <int... Slots>
constexpr std::array<SurfaceFn, sizeof...(Slots)> make_constants(std::integer_sequence<int, Slots...>) {
  return {constant_function<Slots>...};
}
constexpr std::array<ShapeTable, kFormulaSlots> kConstantTimes =
    make_constant_times(std::make_integer_sequence<int, kFormulaSlots>());
constexpr std::array<SurfaceFn, kFormulaSlots> kConstants =
    make_constants(std::make_integer_sequence<int, kFormulaSlots>());
constexpr ShapeTable kOfVariable = {{{function_of_variable_function<memo_sin, 0>, function_of_variable_function<memo_sin, 1>},
                                     {function_of_variable_function<memo_cos, 0>, function_of_variable_function<memo_cos, 1>}}};
// Indexed [function][x][y].
constexpr std::array<ShapeTable, 2> kVariableTimes = {
    {{{{variable_times_function<memo_sin, 0, 0>, variable_times_function<memo_sin, 0, 1>},
       {variable_times_function<memo_sin, 1, 0>, variable_times_function<memo_sin, 1, 1>}}},
     {{{variable_times_function<memo_cos, 0, 0>, variable_times_function<memo_cos, 0, 1>},
       {variable_times_function<memo_cos, 1, 0>, variable_times_function<memo_cos, 1, 1>}}}}};

// The shape function for slot's one instruction, or null when it has none.
SurfaceFn shape_function(int slot, const FormulaOp& op) {
  const int f = op.function == memo_sin ? 0 : op.function == memo_cos ? 1 : -1;
  const int x = op.variable ? 1 : 0, y = op.second_variable ? 1 : 0;
  switch (op.code) {
    case FormulaCode::constant: return kConstants[static_cast<std::size_t>(slot)];
    case FormulaCode::variable: return x ? variable_function<1> : variable_function<0>;
    case FormulaCode::function_of_variable: return f < 0 ? nullptr : kOfVariable[f][x];
    case FormulaCode::constant_times_function:
      return f < 0 ? nullptr : kConstantTimes[static_cast<std::size_t>(slot)][f][x];
    case FormulaCode::variable_times_function: return f < 0 ? nullptr : kVariableTimes[f][x][y];
    default: return nullptr;
  }
}

}  // namespace

Real evaluate_formula(const Formula& formula, Real u, Real v) { return evaluate(formula, u, v); }

Formula native_formula(SurfaceFn f) {
  Formula formula;  // no function: the default formula, NaN
  if (!f) return formula;
  formula.code.clear();
  formula.stack_size = 0;
  formula.native = f;
  return formula;
}

void bind_formula_slot(int slot, const Formula* formula) {
  if (slot < 0 || slot >= kFormulaSlots) return;
  if (!formula)
    slot_bindings[slot] = kUnbound;
  else if (formula->code.size() == 1)
    slot_bindings[slot] = {formula->code.front(), nullptr, nullptr, nullptr};
  else
    slot_bindings[slot] = {FormulaOp{}, formula, formula->shaped, formula->code.data()};
}

SurfaceFn formula_slot(int slot) {
  if (slot < 0 || slot >= kFormulaSlots) return nullptr;
  return kSlotFunctions[slot];
}

SurfaceFn bound_formula_function(int slot) {
  if (slot < 0 || slot >= kFormulaSlots) return nullptr;
  const SlotBinding& binding = slot_bindings[static_cast<std::size_t>(slot)];
  if (binding.formula && binding.formula->native) return binding.formula->native;
  if (binding.shaped) return kShapedSlotFunctions[static_cast<std::size_t>(slot)];
  if (!binding.formula) {
    if (const SurfaceFn shaped = shape_function(slot, binding.only)) return shaped;
  }
  return kSlotFunctions[static_cast<std::size_t>(slot)];
}

}  // namespace surfkit
