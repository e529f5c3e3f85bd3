// Elementary functions built only from IEEE-754 +, -, *, /, sqrt and exact scaling, so that the
// fit gives the same bits on every machine and C library (library versions may differ in the
// last bit and pick different code paths per CPU).
#ifndef EQ_FIT_REPRODUCIBLE_MATH_H
#define EQ_FIT_REPRODUCIBLE_MATH_H

#include <cmath>

namespace eq_fit {

double ReproducibleExp(double x);
double ReproducibleExpm1(double x);
double ReproducibleLog(double x);
void ReproducibleSinCos(double x, double* sine, double* cosine);

// The Math policy of the shared band design.
struct ReproducibleMath {
  static double Exp10(double x);
  static double Tan(double x);
  static double Cos(double x);
  static double Tanh(double x);
  static double Sqrt(double x) { return std::sqrt(x); }  // correctly rounded by IEEE-754
};

}  // namespace eq_fit

#endif  // EQ_FIT_REPRODUCIBLE_MATH_H
