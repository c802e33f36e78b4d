// formula.h: formulas such as "v*cos(u)" compiled once into flat code and
// evaluated exactly in Real; docs/formulas.md is the language's reference.
//
// A formula equals the C++ expression over Real in which each number literal
// is written Real(literal): "0.1*3*u" gives the bits of Real(0.1) * Real(3) * u.
#ifndef SURFKIT_SCENE_FORMULA_H
#define SURFKIT_SCENE_FORMULA_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <surfkit/view/real.h>

namespace surfkit {

// Parentheses, function calls, unary signs and exponents nested deeper than
// this are refused ("formula nested too deeply"), so compiling never runs out of stack.
constexpr int kFormulaMaxNesting = 200;

// Slots of the fixed table of surface functions (formula_slot).
constexpr int kFormulaSlots = 64;

// A named value a formula may use by its name.
struct FormulaConstant {
  std::string name;  // a name as the formula writes it: a letter or '_', then letters, digits, '_'
  Real value;
};

// ---- Compiled code ------------------------------------------------------------
// What one instruction does; "top" is the value on top of the stack, "x" the
// variable the instruction names (u or v), "c" its constant, "f" its function.
enum class FormulaCode : std::uint8_t {
  // Push one value.
  constant,             // c
  variable,             // x
  function_of_variable,  // f(x)
  constant_times_function,  // c * f(x)
  variable_times_function,  // y * f(x), y the second variable
  // Replace top.
  negate,          // -top
  function,        // f(top)
  whole_power,     // top^n by n - 1 multiplications left to right, 1 for n = 0
  constant_times,  // c * top
  // Pop the left operand and combine it with top: left OP top.
  add, subtract, multiply, divide, power, atan2, min, max,
  // Combine top with an immediate right operand: top OP c, top OP x.
  add_constant, subtract_constant, multiply_constant, divide_constant, power_constant,
  add_variable, subtract_variable, multiply_variable, divide_variable,
  // Combine top with a right operand worked out in place: top OP l, l the value
  // the pushing instruction named by "leaf" would push.
  add_leaf, subtract_leaf, multiply_leaf, divide_leaf,
};

// One instruction; only the fields its code reads are meaningful.
struct FormulaOp {
  FormulaCode code = FormulaCode::constant;
  std::uint8_t variable = 0;         // 0 for u, 1 for v: x above
  std::uint8_t second_variable = 0;  // 0 for u, 1 for v: y of variable_times_function
  std::uint8_t whole = 0;            // n of whole_power, 0 to 64
  FormulaCode leaf = FormulaCode::constant;  // the right operand of add_leaf ... divide_leaf
  Real (*function)(Real) = nullptr;  // f above: one of the language's one-argument functions
  Real value = 0;                    // c above
};

// A function written for one program shape: the code's values in the same
// operations and order as the stack machine, its constants, variables and
// functions read from code.
using FormulaShapeFn = Real (*)(Real u, Real v, const FormulaOp* code);

// A compiled formula: plain data that only evaluate_formula reads.
struct Formula {
  // The instructions in order; the value left on the stack is the result.
  // A default Formula is one constant, NaN.
  std::vector<FormulaOp> code{FormulaOp{FormulaCode::constant, 0, 0, 0, FormulaCode::constant, nullptr,
                                        std::numeric_limits<Real>::quiet_NaN()}};
  int stack_size = 1;  // most values on the stack at once
  // Set by compile_formula when a function is written for the code's shape:
  // it runs the code in place of the stack machine. Null after changing code.
  FormulaShapeFn shaped = nullptr;
  // A C++ function in place of code (native_formula): code is then empty.
  SurfaceFn native = nullptr;
};

// A formula that calls a C++ function Real f(Real u, Real v), for surfaces
// built in code: evaluate_formula and the slots call f itself.
Formula native_formula(SurfaceFn f);

// Where and why compiling failed.
struct FormulaError {
  std::size_t offset = 0;  // 0-based byte offset in the formula text where the error was found
  std::string message;     // e.g. "unknown function 'son'", "expected ')'", "empty formula"
};

// ---- Compiling and evaluating -------------------------------------------------
// Compiles text. Names: u and v (only when uses_uv; otherwise u and v are
// "unknown variable 'u'", for constant formulas such as a range end "2*pi"),
// then the given constants, then pi and e. Returns true with out filled, or
// false with error filled (out is then left as it was).
bool compile_formula(std::string_view text, const std::vector<FormulaConstant>& constants, bool uses_uv,
                     Formula& out, FormulaError& error);

// The formula's value at (u, v). Only reads formula: safe from worker threads.
Real evaluate_formula(const Formula& formula, Real u, Real v);

// ---- Formulas as surface functions --------------------------------------------
// The toolkit takes surfaces as plain function pointers: slot i is a fixed
// function that evaluates the formula bound to slot i (NaN while none is).
// Bind before drawing, never while a drawing may call the slots; the formula
// must outlive its binding and be bound again after it changes. Null unbinds.
// Slots outside 0..kFormulaSlots-1 are ignored.
void bind_formula_slot(int slot, const Formula* formula);
// The function of slot i, or null for a slot outside 0..kFormulaSlots-1.
SurfaceFn formula_slot(int slot);
// The quickest function for the formula bound to slot now, giving the bits of
// formula_slot(slot): for the commonest one-instruction shapes (u, v*cos(u),
// 3*sin(u)) a function made for the shape, for a longer formula with a shape
// function (Formula::shaped) a jump to it, for a native formula its own
// function, else formula_slot(slot). It stands for this binding only: ask
// again after binding the slot again. Null outside 0..kFormulaSlots-1.
SurfaceFn bound_formula_function(int slot);

}  // namespace surfkit

#endif
