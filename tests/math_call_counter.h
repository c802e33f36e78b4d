// math_call_counter.h: the calls made to sin and cos by a program linked with
// math_call_counter.cpp, and the C library's own functions.
#ifndef SURFKIT_TESTS_MATH_CALL_COUNTER_H
#define SURFKIT_TESTS_MATH_CALL_COUNTER_H

extern int sin_calls, cos_calls;

// The C library's function of that name ("sin", "cos"), not the counting one.
double (*library_function(const char* name))(double);

#endif
