// formula_compile.cpp: formula text to flat code, by recursive descent.
//
//   expression := term (('+' | '-') term)*
//   term       := unary (('*' | '/') unary)*
//   unary      := ('-' | '+') unary | power
//   power      := primary ('^' unary)?          -- right-associative: u^2^3 is u^(2^3)
//   primary    := number | name | name '(' arguments ')' | '(' expression ')'
//
// Code is emitted in postfix order as the parser returns from each operand, so
// the operands of an operator are the two runs of instructions just emitted;
// when a run is a single instruction the operator may fuse it (3*cos(u) is one
// instruction) or fold it (2*pi is one constant) with the evaluator's own
// operations, which keeps every bit.
#include <charconv>
#include <cstdio>
#include <numbers>
#include <system_error>

#include <surfkit/scene/formula_steps.h>

namespace surfkit {

namespace {

// The lexer reports unreadable text as a bad token instead of failing itself; the error is raised
// only when the parser reaches that token, by fail_unexpected or by whichever check wanted
// something else there.
enum class TokenKind { end, number, name, symbol, bad };

// A token is a range of the text, not a copy, so spelling() can recover it at any time. The end
// token has length 0 and stands at the end of the text, where "expected ..." errors then point.
struct Token {
  TokenKind kind = TokenKind::end;
  std::size_t offset = 0;
  std::size_t length = 0;
  double number = 0;          // a number's value
  bool out_of_range = false;  // a bad number because it is beyond double's range
};

bool is_printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The operators whose right operand may be fused into them as a constant or a variable.
bool fuses_right_constant(FormulaCode code) {
  return code == FormulaCode::add || code == FormulaCode::subtract || code == FormulaCode::multiply ||
         code == FormulaCode::divide || code == FormulaCode::power;
}
// Valid only for the five codes fuses_right_constant accepts: any other would come out as
// power_constant.
FormulaCode with_right_constant(FormulaCode code) {
  switch (code) {
    case FormulaCode::add: return FormulaCode::add_constant;
    case FormulaCode::subtract: return FormulaCode::subtract_constant;
    case FormulaCode::multiply: return FormulaCode::multiply_constant;
    case FormulaCode::divide: return FormulaCode::divide_constant;
    default: return FormulaCode::power_constant;
  }
}
// There is no power form, so emit_binary has to keep power away from here; it would come back as
// divide_variable. The same holds for with_right_leaf.
FormulaCode with_right_variable(FormulaCode code) {
  switch (code) {
    case FormulaCode::add: return FormulaCode::add_variable;
    case FormulaCode::subtract: return FormulaCode::subtract_variable;
    case FormulaCode::multiply: return FormulaCode::multiply_variable;
    default: return FormulaCode::divide_variable;
  }
}
FormulaCode with_right_leaf(FormulaCode code) {
  switch (code) {
    case FormulaCode::add: return FormulaCode::add_leaf;
    case FormulaCode::subtract: return FormulaCode::subtract_leaf;
    case FormulaCode::multiply: return FormulaCode::multiply_leaf;
    default: return FormulaCode::divide_leaf;
  }
}
// A pushing instruction that calls a function: one add_leaf ... divide_leaf may take in.
bool is_function_leaf(FormulaCode code) {
  return code == FormulaCode::function_of_variable || code == FormulaCode::constant_times_function ||
         code == FormulaCode::variable_times_function;
}

FormulaOp constant_op(Real value) {
  FormulaOp op;
  op.code = FormulaCode::constant;
  op.value = value;
  return op;
}

// Parser and emitter in one, good for a single compile: failed_ is never reset and the code is
// moved out at the end. One token of lookahead sits in token_. Every parse function that returns
// true has appended to code_ a run that leaves exactly one value on the stack, and has left token_
// on the first token after its construct.
class Compiler {
 public:
  Compiler(std::string_view text, const std::vector<FormulaConstant>& constants, bool uses_uv)
      : text_(text), constants_(constants), uses_uv_(uses_uv) {}

  // On failure only error is written and out stays as it was. Text left over after a complete
  // expression is an error too: "u)" parses u and then stops at the ')'.
  bool compile(Formula& out, FormulaError& error) {
    token_ = lex(0);
    if (token_.kind == TokenKind::end) {
      fail(0, "empty formula");
    } else if (parse_expression() && token_.kind != TokenKind::end) {
      if (is_symbol(')'))
        fail(token_.offset, "unmatched ')'");
      else
        fail_unexpected();
    }
    // The nesting limit bounds the parser's recursion; this second check bounds the evaluator's
    // stack and needs the finished code.
    if (!failed_ && !measure_stack()) fail(0, "formula nested too deeply");
    if (failed_) {
      error = error_;
      return false;
    }
    out.code = std::move(code_);
    out.stack_size = stack_size_;
    // The shape is looked up from the code in its final place, after the move.
    out.shaped = find_formula_shape(out.code);
    return true;
  }

 private:
  // ---- Tokens ----
  Token lex(std::size_t at) const {
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r'))
      ++at;
    Token t;
    t.offset = at;
    if (at == text_.size()) return t;
    char c = text_[at];
    if (is_digit(c) || c == '.') return lex_number(at);
    std::size_t end = at + 1;
    if (is_name_start(c)) {
      while (end < text_.size() && is_name_char(text_[end])) ++end;
      t.kind = TokenKind::name;
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '(' || c == ')' || c == ',') {
      t.kind = TokenKind::symbol;
    } else {
      t.kind = TokenKind::bad;
    }
    t.length = end - at;
    return t;
  }

  // A number is digits with at most one '.', at least one digit, and an
  // optional exponent; letters, digits and dots run on into the same token so
  // "2pi" or "1.2.3" is one bad number rather than two tokens.
  Token lex_number(std::size_t at) const {
    std::size_t end = at, digits = 0;
    while (end < text_.size() && is_digit(text_[end])) ++end, ++digits;
    if (end < text_.size() && text_[end] == '.') {
      ++end;
      while (end < text_.size() && is_digit(text_[end])) ++end, ++digits;
    }
    // A lone "." has no digits and is bad, while "2." and ".5" are good.
    bool good = digits > 0;
    if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
      ++end;
      if (end < text_.size() && (text_[end] == '+' || text_[end] == '-')) ++end;
      std::size_t exponent_digits = 0;
      while (end < text_.size() && is_digit(text_[end])) ++end, ++exponent_digits;
      // An 'e' right after the digits is taken as an exponent, never as the constant e, so "2e" is
      // a bad number.
      good = good && exponent_digits > 0;
    }
    // Whatever is swallowed past this point spoils the number: for "1.2.3" valid_end is 3 and end
    // becomes 5, for "2pi" they are 1 and 3.
    std::size_t valid_end = end;
    while (end < text_.size() && (is_name_char(text_[end]) || text_[end] == '.')) ++end;
    good = good && end == valid_end;

    Token t;
    t.kind = TokenKind::number;
    t.offset = at;
    t.length = end - at;
    if (!good) {
      t.kind = TokenKind::bad;
      return t;
    }
    const char* first = text_.data() + at;
    // from_chars ignores the locale, so '.' is the decimal point everywhere. It must consume the
    // whole token; a value such as 1e999 gives result_out_of_range, which gets its own message.
    auto [ptr, ec] = std::from_chars(first, text_.data() + end, t.number, std::chars_format::general);
    if (ec != std::errc() || ptr != text_.data() + end) {
      t.kind = TokenKind::bad;
      t.out_of_range = ec == std::errc::result_out_of_range;
    }
    return t;
  }

  void advance() { token_ = lex(token_.offset + token_.length); }
  bool is_symbol(char c) const { return token_.kind == TokenKind::symbol && text_[token_.offset] == c; }
  std::string_view spelling(const Token& t) const { return text_.substr(t.offset, t.length); }

  // ---- Errors ----
  bool fail(std::size_t offset, std::string message) {
    if (!failed_) {
      failed_ = true;
      error_.offset = offset;
      error_.message = std::move(message);
    }
    return false;
  }

  // The token in quotes, cut to a readable length.
  std::string quoted(const Token& t) const {
    std::string_view s = spelling(t);
    constexpr std::size_t longest = 24;
    std::string shown(s.substr(0, longest));
    if (s.size() > longest) shown += "...";
    return "'" + shown + "'";
  }

  // The current token where no such token may stand.
  bool fail_unexpected() {
    if (token_.kind != TokenKind::bad) return fail(token_.offset, "unexpected " + quoted(token_));
    // A bad token has at least one character, so this read is in range. The cast to unsigned keeps
    // bytes from 0x80 up positive, for is_printable and for two hex digits.
    unsigned char c = static_cast<unsigned char>(text_[token_.offset]);
    // Tested before the digit check, since an out-of-range number starts with a digit or '.' as
    // well.
    if (token_.out_of_range) return fail(token_.offset, "number out of range " + quoted(token_));
    if (is_digit(c) || c == '.') return fail(token_.offset, "bad number " + quoted(token_));
    if (is_printable(c)) return fail(token_.offset, "unexpected character " + quoted(token_));
    char hex[8];  // a control character or a byte of a multi-byte character
    std::snprintf(hex, sizeof hex, "0x%02X", c);
    return fail(token_.offset, std::string("unexpected byte ") + hex);
  }

  // Entering one more level of parentheses, call, sign or exponent.
  bool enter(std::size_t offset) {
    if (++depth_ > kFormulaMaxNesting) return fail(offset, "formula nested too deeply");
    return true;
  }
  void leave() { --depth_; }

  // ---- Grammar ----
  bool parse_expression() {
    // start stays fixed while the loop runs, so everything emitted so far is the left operand of
    // the next operator and the operators group to the left: 1-2-3 folds to -1, then to -4.
    std::size_t start = code_.size();
    if (!parse_term()) return false;
    while (is_symbol('+') || is_symbol('-')) {
      FormulaCode code = is_symbol('+') ? FormulaCode::add : FormulaCode::subtract;
      advance();
      std::size_t right = code_.size();
      if (!parse_term()) return false;
      emit_binary(code, start, right);
    }
    return true;
  }

  bool parse_term() {
    std::size_t start = code_.size();
    if (!parse_unary()) return false;
    while (is_symbol('*') || is_symbol('/')) {
      FormulaCode code = is_symbol('*') ? FormulaCode::multiply : FormulaCode::divide;
      advance();
      std::size_t right = code_.size();
      if (!parse_unary()) return false;
      emit_binary(code, start, right);
    }
    return true;
  }

  // A sign takes in a whole power, so -2^2 is -(2^2) = -4. Each sign counts as a nesting level
  // because it recurses; a plus emits nothing.
  bool parse_unary() {
    if (!is_symbol('-') && !is_symbol('+')) return parse_power();
    bool minus = is_symbol('-');
    if (!enter(token_.offset)) return false;
    advance();
    std::size_t start = code_.size();
    if (!parse_unary()) return false;
    if (minus) emit_negate(start);
    leave();
    return true;
  }

  bool parse_power() {
    std::size_t start = code_.size();
    if (!parse_primary()) return false;
    if (!is_symbol('^')) return true;
    if (!enter(token_.offset)) return false;
    advance();
    // A bare whole-number literal exponent from 0 to 64 (not itself raised
    // to a power) means repeated multiplication.
    if (token_.kind == TokenKind::number && token_.number >= 0 && token_.number <= 64 &&
        token_.number == static_cast<double>(static_cast<int>(token_.number))) {
      // The value decides, not the spelling, so u^2.0 is a whole power too. A following '^' makes
      // the literal the base of another power: in u^2^3 the 2 must wait, 2^3 folds to 8, and u is
      // then raised to 8 by the power instruction.
      Token after = lex(token_.offset + token_.length);
      if (!(after.kind == TokenKind::symbol && text_[after.offset] == '^')) {
        // Emitted before advance(), which replaces the token holding the exponent.
        emit_whole_power(start, static_cast<int>(token_.number));
        advance();
        leave();
        return true;
      }
    }
    // The exponent is parsed as a unary, which admits a sign (2^-1) and, by recursion, makes
    // powers group to the right.
    std::size_t exponent = code_.size();
    if (!parse_unary()) return false;
    emit_binary(FormulaCode::power, start, exponent);
    leave();
    return true;
  }

  bool parse_primary() {
    if (token_.kind == TokenKind::number) {
      // A literal is rounded to double before it becomes a Real, so it carries double precision
      // only.
      code_.push_back(constant_op(static_cast<Real>(token_.number)));
      advance();
      return true;
    }
    if (token_.kind == TokenKind::name) return parse_name();
    if (is_symbol('(')) {
      if (!enter(token_.offset)) return false;
      advance();
      if (!parse_expression()) return false;
      if (!is_symbol(')')) return fail(token_.offset, "expected ')'");
      advance();
      leave();
      return true;
    }
    if (token_.kind == TokenKind::end || token_.kind == TokenKind::symbol)
      return fail(token_.offset, "expected a number, a name or '('");
    return fail_unexpected();
  }

  bool parse_name() {
    // A copy, because advance() overwrites token_ while later errors still point at the name.
    Token name = token_;
    std::string_view word = spelling(name);
    advance();
    // A '(' after a name always means a call, even if a constant has the same name.
    if (is_symbol('(')) {
      const FormulaFunction* function = find_formula_function(word);
      if (!function) return fail(name.offset, "unknown function '" + std::string(word) + "'");
      return parse_call(name, *function);
    }
    // The order of the lookups decides which meaning wins: u and v when the formula has them, then
    // the caller's constants, then pi and e. A caller may therefore redefine pi, and may name a
    // constant u only where uses_uv_ is false.
    if (uses_uv_ && (word == "u" || word == "v")) {
      FormulaOp op;
      op.code = FormulaCode::variable;
      op.variable = word == "u" ? 0 : 1;
      code_.push_back(op);
      return true;
    }
    for (const FormulaConstant& constant : constants_) {
      if (constant.name == word) {
        code_.push_back(constant_op(constant.value));
        return true;
      }
    }
    if (word == "pi") {
      code_.push_back(constant_op(static_cast<Real>(std::numbers::pi)));
      return true;
    }
    if (word == "e") {
      code_.push_back(constant_op(static_cast<Real>(std::numbers::e)));
      return true;
    }
    // Points at the token after the name, where the '(' was expected.
    if (find_formula_function(word)) return fail(token_.offset, "expected '(' after '" + std::string(word) + "'");
    return fail(name.offset, "unknown variable '" + std::string(word) + "'");
  }

  bool parse_call(const Token& name, const FormulaFunction& function) {
    if (!enter(token_.offset)) return false;
    advance();  // '('
    // Only the first two starts are kept, as no function takes more; further arguments are still
    // parsed and counted, so the message can give their number.
    std::size_t starts[2] = {0, 0};
    int count = 0;
    if (!is_symbol(')')) {
      for (;;) {
        std::size_t start = code_.size();
        if (!parse_expression()) return false;
        if (count < 2) starts[count] = start;
        ++count;
        if (is_symbol(')')) break;
        if (!is_symbol(',')) return fail(token_.offset, "expected ',' or ')'");
        advance();
      }
    }
    // Checked while token_ is still the ')', and before emitting, since starts[] is meaningful
    // only when the count is right. An empty list reaches this with count 0.
    if (count != function.arguments) {
      return fail(name.offset, "'" + std::string(spelling(name)) + "' takes " + std::to_string(function.arguments) +
                                   (function.arguments == 1 ? " argument, not " : " arguments, not ") +
                                   std::to_string(count));
    }
    advance();  // ')'
    // The arguments lie in code_ as two adjacent runs, just like the operands of an operator, so
    // pow(u, 2) goes through emit_binary and becomes power_constant, whereas u^2 becomes
    // whole_power.
    if (function.arguments == 1)
      emit_function(function.one, starts[0]);
    else
      emit_binary(function.two, starts[0], starts[1]);
    leave();
    return true;
  }

  // ---- Emitting ----
  // Each operator receives its operands as the runs of code starting at left
  // and at right; a run of one instruction is a constant, variable or fused leaf.

  void emit_binary(FormulaCode code, std::size_t left, std::size_t right) {
    bool left_alone = right - left == 1, right_alone = code_.size() - right == 1;
    FormulaOp& l = code_[left];
    // A copy, since the cases below pop or overwrite the last instruction; l is a reference
    // because the result may be written over the left operand.
    FormulaOp r = code_.back();
    if (left_alone && right_alone && l.code == FormulaCode::constant && r.code == FormulaCode::constant) {
      l.value = formula_binary(code, l.value, r.value);
      code_.pop_back();
      return;
    }
    if (code == FormulaCode::multiply && left_alone && right_alone && r.code == FormulaCode::function_of_variable &&
        (l.code == FormulaCode::constant || l.code == FormulaCode::variable)) {
      // Saved before l.variable is overwritten below: for v*cos(u), second_variable becomes 1 (the
      // v factor) and variable 0 (the cosine's argument). For 3*cos(u) the factor remains in
      // l.value.
      l.second_variable = l.variable;
      l.code = l.code == FormulaCode::constant ? FormulaCode::constant_times_function
                                               : FormulaCode::variable_times_function;
      l.function = r.function;
      l.variable = r.variable;
      code_.pop_back();
      return;
    }
    if (right_alone && r.code == FormulaCode::constant && fuses_right_constant(code)) {
      // The constant turns into the operator in place and keeps its value: u+2 goes from [u, 2] to
      // [u, add_constant 2] and needs one stack value, not two.
      code_.back().code = with_right_constant(code);
      return;
    }
    if (right_alone && r.code == FormulaCode::variable && fuses_right_constant(code) && code != FormulaCode::power) {
      code_.back().code = with_right_variable(code);
      return;
    }
    if (right_alone && is_function_leaf(r.code) && fuses_right_constant(code) && code != FormulaCode::power) {
      // The leaf's own code moves to leaf before code is overwritten, so the evaluator still knows
      // which function form to compute.
      code_.back().leaf = r.code;
      code_.back().code = with_right_leaf(code);
      return;
    }
    if (code == FormulaCode::multiply && left_alone && l.code == FormulaCode::constant) {
      // By now the right run is longer than one instruction, as the cases above took every single
      // one. The constant moves behind it, so it need not wait on the stack: 2*(u+1) goes from [2,
      // u, add_constant 1] to [u, add_constant 1, constant_times 2]. Its value is copied first
      // because the erase shifts the run over it.
      FormulaOp times = constant_op(l.value);
      times.code = FormulaCode::constant_times;
      code_.erase(code_.begin() + static_cast<std::ptrdiff_t>(left));
      code_.push_back(times);
      return;
    }
    FormulaOp op;
    op.code = code;
    code_.push_back(op);
  }

  // Folds by calling the same function the evaluator would call. A plain variable as argument
  // gives one pushing instruction, which a later operator may fuse; a longer argument gets a
  // separate instruction that works on the top value.
  void emit_function(Real (*function)(Real), std::size_t start) {
    FormulaOp& arg = code_[start];
    if (code_.size() - start == 1 && arg.code == FormulaCode::constant) {
      arg.value = function(arg.value);
      return;
    }
    if (code_.size() - start == 1 && arg.code == FormulaCode::variable) {
      arg.code = FormulaCode::function_of_variable;
      arg.function = function;
      return;
    }
    FormulaOp op;
    op.code = FormulaCode::function;
    op.function = function;
    code_.push_back(op);
  }

  void emit_negate(std::size_t start) {
    if (code_.size() - start == 1 && code_[start].code == FormulaCode::constant) {
      code_[start].value = -code_[start].value;
      return;
    }
    FormulaOp op;
    op.code = FormulaCode::negate;
    code_.push_back(op);
  }

  // n comes from parse_power and lies in 0 to 64, so it fits the std::uint8_t below. A constant
  // base folds, with n = 0 giving 1; any other base keeps its code even for n = 0.
  void emit_whole_power(std::size_t start, int n) {
    if (n == 1) return;  // no multiplication at all
    if (code_.size() - start == 1 && code_[start].code == FormulaCode::constant) {
      code_[start].value = formula_whole_power(code_[start].value, n);
      return;
    }
    FormulaOp op;
    op.code = FormulaCode::whole_power;
    op.whole = static_cast<std::uint8_t>(n);
    code_.push_back(op);
  }

  // The most values on the stack at once; false beyond the evaluator's capacity.
  bool measure_stack() {
    int depth = 0;
    stack_size_ = 0;
    for (const FormulaOp& op : code_) {
      depth += formula_stack_effect(op.code);
      if (depth > stack_size_) stack_size_ = depth;
    }
    return stack_size_ <= kFormulaStackCapacity;
  }

  // The text and the constants are borrowed and have to outlive the Compiler; compile_formula
  // keeps it within its own call.
  std::string_view text_;
  const std::vector<FormulaConstant>& constants_;
  bool uses_uv_;
  Token token_;
  int depth_ = 0;
  std::vector<FormulaOp> code_;
  int stack_size_ = 0;
  bool failed_ = false;
  FormulaError error_;
};

}  // namespace

bool compile_formula(std::string_view text, const std::vector<FormulaConstant>& constants, bool uses_uv,
                     Formula& out, FormulaError& error) {
  Compiler compiler(text, constants, uses_uv);
  return compiler.compile(out, error);
}

}  // namespace surfkit
