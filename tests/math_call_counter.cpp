// math_call_counter.cpp: sin and cos of the program that links it, counting
// their calls and passing them on to the C library's. In a file of its own, so
// the counted file's compiler cannot see (nor inline) these definitions.
#include "math_call_counter.h"

#include <dlfcn.h>

int sin_calls = 0, cos_calls = 0;

using MathFn = double (*)(double);

MathFn library_function(const char* name) { return reinterpret_cast<MathFn>(dlsym(RTLD_NEXT, name)); }

extern "C" double sin(double x) noexcept {
  static const MathFn next = library_function("sin");
  ++sin_calls;
  return next(x);
}

extern "C" double cos(double x) noexcept {
  static const MathFn next = library_function("cos");
  ++cos_calls;
  return next(x);
}
