// fuzz_support.h: what every fuzz target shares: typed values read from the
// fuzzer's bytes, a scratch working directory, headless graphics, and checks
// that stop the run with a message (libFuzzer then keeps the input).
#ifndef SURFKIT_FUZZ_FUZZ_SUPPORT_H
#define SURFKIT_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>

#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit_fuzz {

using surfkit::Real;
using surfkit::Word;

// The fuzzer's bytes read front to back; every read past the end gives zeros,
// so any input decodes to some value of every field.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::size_t left() const { return size - at; }
  std::uint8_t byte();
  Word word();
  std::uint32_t u32();
  // Any Real: often a special one (NaN, infinities, signed zeros, the extremes,
  // subnormals), else a small grid value, a scaled one or any 10-byte pattern.
  Real any_real();
  // A finite value in [lo, hi] (32 bits of fraction).
  Real real_in(Real lo, Real hi);
};

// Stops the run with "check failed: what" on stderr when ok is false.
void check(bool ok, const char* what);

// The two Reals have the same 80 bits (a NaN equals only the same NaN).
bool same_bits(Real a, Real b);
// Every field of the two view states has the same bits.
bool same_view(const surfkit::ViewState& a, const surfkit::ViewState& b);
// The six bounds, bit for bit.
bool same_box(const surfkit::Box& a, const surfkit::Box& b);

// Creates a fresh directory under $TMPDIR (or /tmp), makes it the working
// directory, and removes it with its files when the process exits normally.
// Call from LLVMFuzzerInitialize: every path used afterwards is relative to it.
void enter_scratch_directory();

// Headless graphics mode: the window is never opened, the screen is cleared.
void start_headless_graphics();

// Writes bytes to the named file in the working directory (created or emptied).
void write_whole_file(const char* name, const std::uint8_t* bytes, std::size_t count);
// Reads up to capacity bytes of the named file; the count read, -1 when missing.
long read_whole_file(const char* name, std::uint8_t* bytes, std::size_t capacity);

}  // namespace surfkit_fuzz

#endif
