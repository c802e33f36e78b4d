// formula_steps.h: private to scene/: what each instruction does to the values
// on the stack, written once for the stack machine (formula_eval.cpp) and for
// the functions made for one program's shape (formula_shapes.cpp), so that both
// do the same Real operations in the same order.
#ifndef SURFKIT_SCENE_FORMULA_STEPS_H
#define SURFKIT_SCENE_FORMULA_STEPS_H

#include <surfkit/scene/formula_local.h>

namespace surfkit {

// How sine and cosine are called in place: each with a memo of its own
// inlined (the quickest, for one-instruction formulas), or both through one
// (a little slower, half the code: for the many functions of longer shapes).
enum class Memo { each, shared };

// f(x) for one of the language's functions. Sine and cosine, the commonest, are
// called in place rather than through the pointer: inline, with their memo, they
// cost a fraction of the call.
template <Memo M>
[[gnu::always_inline]] inline Real call_function(Real (*f)(Real), Real x) {
  if constexpr (M == Memo::each) {
    if (f == memo_cos) return memo_call<library_cos>(cos_memo, x);
    if (f == memo_sin) return memo_call<library_sin>(sin_memo, x);
  } else {
    const bool cosine = f == memo_cos;
    if (cosine || f == memo_sin)
      return memo_call(cosine ? cos_memo : sin_memo, cosine ? library_cos : library_sin, x);
  }
  return f(x);
}

// The variable an instruction names: u or v by a branch, not from an array:
// copying an 80-bit value through memory in pieces stalls the store-to-load
// forwarding and cost more than the rest of the call. known is 0 for u, 1 for v
// where the caller knows which when compiled, else -1.
[[gnu::always_inline]] inline Real variable_of(int known, std::uint8_t variable, Real u, Real v) {
  if (known >= 0) return known ? v : u;
  return variable ? v : u;
}

// The value of an instruction that pushes one; x and y the variables it names
// (op.variable and op.second_variable) where known, as for variable_of.
template <Memo M>
[[gnu::always_inline]] inline Real leaf_value(FormulaCode code, const FormulaOp& op, Real u, Real v, int x = -1,
                                              int y = -1) {
  switch (code) {
    case FormulaCode::variable: return variable_of(x, op.variable, u, v);
    case FormulaCode::function_of_variable: return call_function<M>(op.function, variable_of(x, op.variable, u, v));
    case FormulaCode::constant_times_function: {
      // The call first: the constant need not wait in memory across it.
      const Real f = call_function<M>(op.function, variable_of(x, op.variable, u, v));
      return op.value * f;
    }
    case FormulaCode::variable_times_function:
      return variable_of(y, op.second_variable, u, v) * call_function<M>(op.function, variable_of(x, op.variable, u, v));
    default: return op.value;
  }
}

// An instruction that neither pushes nor pops: the new top, from top(), the
// old one, read only where the operation needs it (after a function call, so
// that a constant need not wait in memory across it). leaf is the pushing
// instruction add_leaf ... divide_leaf take in; x and y as for leaf_value.
template <Memo M, class Top>
[[gnu::always_inline]] inline Real on_top(FormulaCode code, FormulaCode leaf, const FormulaOp& op, Top top, Real u,
                                          Real v, int x = -1, int y = -1) {
  switch (code) {
    case FormulaCode::negate: return -top();
    case FormulaCode::function: return call_function<M>(op.function, top());
    case FormulaCode::whole_power: return formula_whole_power(top(), op.whole);
    case FormulaCode::constant_times: return op.value * top();
    case FormulaCode::add_constant: return top() + op.value;
    case FormulaCode::subtract_constant: return top() - op.value;
    case FormulaCode::multiply_constant: return top() * op.value;
    case FormulaCode::divide_constant: return top() / op.value;
    case FormulaCode::power_constant: return formula_pow(top(), op.value);
    case FormulaCode::add_variable: return top() + variable_of(x, op.variable, u, v);
    case FormulaCode::subtract_variable: return top() - variable_of(x, op.variable, u, v);
    case FormulaCode::multiply_variable: return top() * variable_of(x, op.variable, u, v);
    case FormulaCode::divide_variable: return top() / variable_of(x, op.variable, u, v);
    default: break;
  }
  const Real l = leaf_value<M>(leaf, op, u, v, x, y);
  switch (code) {
    case FormulaCode::add_leaf: return top() + l;
    case FormulaCode::subtract_leaf: return top() - l;
    case FormulaCode::multiply_leaf: return top() * l;
    default: return top() / l;  // divide_leaf
  }
}

// The function made for a program of this code's shape (formula_shapes.cpp), or null.
FormulaShapeFn find_formula_shape(const std::vector<FormulaOp>& code);

}  // namespace surfkit

#endif
