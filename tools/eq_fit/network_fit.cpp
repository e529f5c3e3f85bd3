/*
 * Fits a small tanh network that maps requested band gains to design gains, using damped
 * Gauss-Newton (Levenberg-Marquardt) over 430 parameters. Forward scales the request to [-1, 1],
 * passes it through twenty tanh units and maps each output linearly onto its band's output range.
 * BuildNormalEquations accumulates J'WJ and J'We of the weighted design-gain residuals, and
 * FitTable solves the damped system for the free parameters with CholeskySolve, keeping a step
 * only when TableCost drops. InitialiseTable must run first, since it sets the ranges and the ten
 * fixed values.
 */
#include "network_fit.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "reproducible_math.h"

namespace eq_fit {

namespace {

constexpr int kHidden = 20;
constexpr int kFeatures = kBands + 1;         // the inputs and the bias input
constexpr int kHiddenFeatures = kHidden + 1;  // the hidden units and the bias input
constexpr int kFirstLayer = kHidden * kFeatures;
// w1 (20 x 10 = 200), w2 (10 x 20 = 200), b1 (20) and b2 (10) add up to 430.
constexpr int kParameters = 430;

// Parameter vector: W1 (row j, column k), W2 (row m, column j), b1, b2, as in the table.
int FirstLayerIndex(int j, int k) { return k < kBands ? j * kBands + k : 400 + j; }
// w1 takes 0..199, w2 200..399, b1 400..419 and b2 420..429; the bias column maps into the bias
// block, e.g. FirstLayerIndex(3, 10) = 403 and SecondLayerIndex(2, 20) = 422.
int SecondLayerIndex(int m, int j) { return j < kHidden ? 200 + m * kHidden + j : 420 + m; }

// Output ranges (dB) and the ten weights and biases every table carries.
constexpr double kOutputMinimum[kBands] = {-17.4019832, -22.3205778, -22.4259964, -22.4832619, -22.0645272,
                                           -22.2274294, -22.3514356, -22.3486003, -21.0444409, -14.4877195};
// Forward maps a second-layer sum of -1 to the minimum and +1 to the maximum; outputs outside that
// interval are not clipped.
constexpr double kOutputMaximum[kBands] = {17.1063121, 22.3205778, 22.4259964, 22.4832619, 22.0645272,
                                           22.2274294, 22.48714,   22.3486003, 20.9285333, 14.6779507};
constexpr double kFixedW1Row0[4] = {-0.22663, 0.0493885, -0.00263614, 0.00336055};
constexpr double kFixedW2Row0[4] = {-4.56897, 0.513144, -0.109075, 0.251148};
constexpr double kFixedB1First = 0.000431969;
constexpr double kFixedB2First = 0.0100162;

// Indices of w1[0][0..3], w2[0][0..3], b1[0] and b2[0]: FitTable leaves them out of the solve, so
// they keep the values InitialiseTable writes.
bool IsFixed(int index) {
  return (index >= 0 && index < 4) || (index >= 200 && index < 204) || index == 400 || index == 420;
}

std::vector<double> ToVector(const PARAMETERS& t) {
  std::vector<double> v(kParameters);
  for (int j = 0; j < kHidden; ++j) {
    for (int k = 0; k < kBands; ++k) v[FirstLayerIndex(j, k)] = t.w1[j][k];
    v[FirstLayerIndex(j, kBands)] = t.b1[j];
  }
  for (int m = 0; m < kBands; ++m) {
    for (int j = 0; j < kHidden; ++j) v[SecondLayerIndex(m, j)] = t.w2[m][j];
    v[SecondLayerIndex(m, kHidden)] = t.b2[m];
  }
  return v;
}

void FromVector(const std::vector<double>& v, PARAMETERS* t) {
  for (int j = 0; j < kHidden; ++j) {
    for (int k = 0; k < kBands; ++k) t->w1[j][k] = v[FirstLayerIndex(j, k)];
    t->b1[j] = v[FirstLayerIndex(j, kBands)];
  }
  for (int m = 0; m < kBands; ++m) {
    for (int j = 0; j < kHidden; ++j) t->w2[m][j] = v[SecondLayerIndex(m, j)];
    t->b2[m] = v[SecondLayerIndex(m, kHidden)];
  }
}

// design_m changes by this much per unit of the second-layer sum, so it scales every derivative of
// that output.
double HalfRange(const PARAMETERS& t, int m) { return (t.output_maximum[m] - t.output_minimum[m]) / 2.0; }

// One forward pass, keeping what the derivatives need.
struct Activations {
  double features[kFeatures];
  double hidden[kHiddenFeatures];
  double design[kBands];
};

void Forward(const PARAMETERS& t, const double* requested, Activations* a) {
  for (int k = 0; k < kBands; ++k) {
    // With input limits of -12 and 12, a 6 dB request becomes 2 * 18 / 24 - 1 = 0.5.
    a->features[k] = 2.0 * (requested[k] - t.input_minimum[k]) / (t.input_maximum[k] - t.input_minimum[k]) - 1.0;
  }
  // The constant 1 in the last slot lets each bias be handled as one more weight column when the
  // Jacobian is built.
  a->features[kBands] = 1.0;
  for (int j = 0; j < kHidden; ++j) {
    double sum = t.b1[j];
    for (int k = 0; k < kBands; ++k) sum += t.w1[j][k] * a->features[k];
    a->hidden[j] = ReproducibleMath::Tanh(sum);
  }
  a->hidden[kHidden] = 1.0;
  for (int m = 0; m < kBands; ++m) {
    double z = t.b2[m];
    for (int j = 0; j < kHidden; ++j) z += t.w2[m][j] * a->hidden[j];
    a->design[m] = t.output_minimum[m] + HalfRange(t, m) * (z + 1.0);
  }
}

// Gauss-Newton normal equations J'WJ and J'We of the design-gain residuals. Each output depends
// on the whole first layer but only its own row of the second, and the first-layer Jacobian
// factors as (hidden-unit term) x (input feature): the blocks are accumulated in that form.
struct NormalEquations {
  std::vector<double> hessian;   // kParameters^2, row-major
  std::vector<double> gradient;  // kParameters
  double cost = 0.0;
};

void BuildNormalEquations(const PARAMETERS& t, const std::vector<TrainingPair>& set, NormalEquations* ne) {
  // first is the first-layer by first-layer block, cross pairs the first layer with each output's
  // second-layer row, and second holds the hidden-unit products shared by all outputs;
  // second-layer rows of different outputs never interact, so those Hessian blocks stay zero.
  std::vector<double> first(kFirstLayer * kFirstLayer, 0.0);
  std::vector<double> cross(kBands * kFirstLayer * kHiddenFeatures, 0.0);
  std::vector<double> second(kHiddenFeatures * kHiddenFeatures, 0.0);
  std::vector<double> first_gradient(kFirstLayer, 0.0);
  std::vector<double> second_gradient(kBands * kHiddenFeatures, 0.0);
  double cost = 0.0;

  for (const TrainingPair& pair : set) {
    Activations a;
    Forward(t, pair.requested, &a);
    const double w = pair.weight;
    double error[kBands];
    double unit[kBands][kHidden];  // d design_m / d (hidden unit j's input)
    for (int m = 0; m < kBands; ++m) {
      error[m] = a.design[m] - pair.design[m];
      cost += w * error[m] * error[m];
      const double s = HalfRange(t, m);
      for (int j = 0; j < kHidden; ++j) {
        // Derivative of design_m with respect to hidden unit j's input, using tanh' = 1 - tanh^2;
        // the derivative for w1[j][k] is this times features[k].
        unit[m][j] = s * t.w2[m][j] * (1.0 - a.hidden[j] * a.hidden[j]);
      }
    }
    double unit_products[kHidden][kHidden];
    for (int j = 0; j < kHidden; ++j) {
      // Only i >= j is accumulated; the symmetric put below fills the other half.
      for (int i = j; i < kHidden; ++i) {
        double sum = 0.0;
        for (int m = 0; m < kBands; ++m) sum += unit[m][j] * unit[m][i];
        unit_products[j][i] = sum;
      }
    }
    double feature_products[kFeatures][kFeatures];
    for (int k = 0; k < kFeatures; ++k) {
      for (int l = 0; l < kFeatures; ++l) {
        feature_products[k][l] = w * a.features[k] * a.features[l];
      }
    }
    for (int j = 0; j < kHidden; ++j) {
      for (int i = j; i < kHidden; ++i) {
        const double u = unit_products[j][i];
        for (int k = 0; k < kFeatures; ++k) {
          // Entry ((j, k), (i, l)) of the 220 x 220 first-layer block, with rows and columns
          // indexed j * kFeatures + k.
          double* row = &first[(j * kFeatures + k) * kFirstLayer + i * kFeatures];
          for (int l = 0; l < kFeatures; ++l) row[l] += u * feature_products[k][l];
        }
      }
    }
    for (int m = 0; m < kBands; ++m) {
      const double s = HalfRange(t, m);
      for (int j = 0; j < kHidden; ++j) {
        for (int k = 0; k < kFeatures; ++k) {
          const double d = w * unit[m][j] * a.features[k];
          first_gradient[j * kFeatures + k] += d * error[m];
          double* row = &cross[(m * kFirstLayer + j * kFeatures + k) * kHiddenFeatures];
          // The derivative for w2[m][i], or for b2[m] when i is the bias slot, is s * hidden[i].
          for (int i = 0; i < kHiddenFeatures; ++i) row[i] += d * s * a.hidden[i];
        }
      }
      for (int i = 0; i < kHiddenFeatures; ++i) {
        second_gradient[m * kHiddenFeatures + i] += w * error[m] * s * a.hidden[i];
      }
    }
    for (int i = 0; i < kHiddenFeatures; ++i) {
      for (int l = 0; l < kHiddenFeatures; ++l) {
        second[i * kHiddenFeatures + l] += w * a.hidden[i] * a.hidden[l];
      }
    }
  }

  // Scatter the blocks into the full matrix in parameter order.
  ne->hessian.assign(kParameters * kParameters, 0.0);
  ne->gradient.assign(kParameters, 0.0);
  ne->cost = cost;
  auto put = [&](int r, int c, double v) {
    ne->hessian[r * kParameters + c] = v;
    ne->hessian[c * kParameters + r] = v;
  };
  for (int j = 0; j < kHidden; ++j) {
    for (int i = j; i < kHidden; ++i) {
      for (int k = 0; k < kFeatures; ++k) {
        for (int l = 0; l < kFeatures; ++l) {
          // Within a diagonal block only l >= k is needed, because put writes both (r, c) and (c,
          // r).
          if (i == j && l < k) continue;
          put(FirstLayerIndex(j, k), FirstLayerIndex(i, l),
              first[(j * kFeatures + k) * kFirstLayer + i * kFeatures + l]);
        }
      }
    }
  }
  for (int m = 0; m < kBands; ++m) {
    // second was summed without the output scale, so each output's copy is multiplied by HalfRange
    // squared here.
    const double s2 = HalfRange(t, m) * HalfRange(t, m);
    for (int p = 0; p < kFirstLayer; ++p) {
      const int r = FirstLayerIndex(p / kFeatures, p % kFeatures);
      for (int i = 0; i < kHiddenFeatures; ++i) {
        put(r, SecondLayerIndex(m, i), cross[(m * kFirstLayer + p) * kHiddenFeatures + i]);
      }
    }
    for (int i = 0; i < kHiddenFeatures; ++i) {
      for (int l = i; l < kHiddenFeatures; ++l) {
        put(SecondLayerIndex(m, i), SecondLayerIndex(m, l), s2 * second[i * kHiddenFeatures + l]);
      }
      ne->gradient[SecondLayerIndex(m, i)] = second_gradient[m * kHiddenFeatures + i];
    }
  }
  for (int p = 0; p < kFirstLayer; ++p) {
    ne->gradient[FirstLayerIndex(p / kFeatures, p % kFeatures)] = first_gradient[p];
  }
}

// Solves A x = b in place (b becomes x) for symmetric positive definite A (n x n, destroyed).
bool CholeskySolve(std::vector<double>& a, std::vector<double>& b, int n) {
  // Overwrites the lower triangle with the factor L of A = L L', reading only the lower triangle
  // of A.
  for (int j = 0; j < n; ++j) {
    double diagonal = a[j * n + j];
    for (int k = 0; k < j; ++k) diagonal -= a[j * n + k] * a[j * n + k];
    // Rejects a zero, negative or NaN pivot, so that FitTable can raise the damping and retry.
    if (!(diagonal > 0.0)) return false;
    const double root = std::sqrt(diagonal);
    a[j * n + j] = root;
    for (int i = j + 1; i < n; ++i) {
      double sum = a[i * n + j];
      for (int k = 0; k < j; ++k) sum -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = sum / root;
    }
  }
  // Forward substitution solves L y = b; back substitution with L', read as a[k * n + i], then
  // gives x.
  for (int i = 0; i < n; ++i) {
    double sum = b[i];
    for (int k = 0; k < i; ++k) sum -= a[i * n + k] * b[k];
    b[i] = sum / a[i * n + i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int k = i + 1; k < n; ++k) sum -= a[k * n + i] * b[k];
    b[i] = sum / a[i * n + i];
  }
  return true;
}

}  // namespace

void InitialiseTable(uint64_t seed, PARAMETERS* table) {
  Random random(seed);
  for (int k = 0; k < kBands; ++k) {
    table->input_minimum[k] = -kRequestLimitDb;
    table->input_maximum[k] = kRequestLimitDb;
    table->output_minimum[k] = kOutputMinimum[k];
    table->output_maximum[k] = kOutputMaximum[k];
  }
  for (int j = 0; j < kHidden; ++j) {
    for (int k = 0; k < kBands; ++k) table->w1[j][k] = random.Uniform(-0.5, 0.5);
    table->b1[j] = random.Uniform(-0.1, 0.1);
  }
  for (int m = 0; m < kBands; ++m) {
    for (int j = 0; j < kHidden; ++j) table->w2[m][j] = random.Uniform(-0.5, 0.5);
    table->b2[m] = 0.0;
  }
  // Writes the ten fixed values over the random start; they must sit at the indices IsFixed
  // excludes from fitting.
  for (int k = 0; k < 4; ++k) {
    table->w1[0][k] = kFixedW1Row0[k];
    table->w2[0][k] = kFixedW2Row0[k];
  }
  table->b1[0] = kFixedB1First;
  table->b2[0] = kFixedB2First;
}

// Weighted sum of squared design-gain errors, the same cost BuildNormalEquations reports.
double TableCost(const PARAMETERS& table, const std::vector<TrainingPair>& set) {
  double cost = 0.0;
  for (const TrainingPair& pair : set) {
    Activations a;
    Forward(table, pair.requested, &a);
    for (int m = 0; m < kBands; ++m) {
      const double e = a.design[m] - pair.design[m];
      cost += pair.weight * e * e;
    }
  }
  return cost;
}

double FitTable(const std::vector<TrainingPair>& set, int iterations, PARAMETERS* table) {
  std::vector<int> free_indices;
  for (int p = 0; p < kParameters; ++p) {
    if (!IsFixed(p)) free_indices.push_back(p);
  }
  // 430 minus the ten fixed indices leaves n = 420 unknowns.
  const int n = static_cast<int>(free_indices.size());
  std::vector<double> parameters = ToVector(*table);
  double damping = 1e-3;
  double cost = TableCost(*table, set);
  NormalEquations ne;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    BuildNormalEquations(*table, set, &ne);
    bool improved = false;
    for (int attempt = 0; attempt < 30 && !improved; ++attempt) {
      std::vector<double> a(n * n), step(n);
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
          a[r * n + c] = ne.hessian[free_indices[r] * kParameters + free_indices[c]];
        }
        // Marquardt damping scales each diagonal entry by 1 + damping; the 1e-9 keeps a zero
        // diagonal positive so the factorisation can go on.
        a[r * n + r] += damping * (a[r * n + r] + 1e-9);
        // The step solves the damped system (J'WJ + D) step = -J'We for the linearised cost.
        step[r] = -ne.gradient[free_indices[r]];
      }
      if (CholeskySolve(a, step, n)) {
        std::vector<double> trial = parameters;
        for (int r = 0; r < n; ++r) trial[free_indices[r]] += step[r];
        PARAMETERS candidate = *table;
        FromVector(trial, &candidate);
        const double trial_cost = TableCost(candidate, set);
        if (trial_cost < cost) {
          parameters = trial;
          *table = candidate;
          cost = trial_cost;
          // An accepted step lowers the damping threefold, never below 1e-12, moving toward plain
          // Gauss-Newton.
          damping = damping / 3.0 < 1e-12 ? 1e-12 : damping / 3.0;
          improved = true;
          break;
        }
      }
      // A failed factorisation or a step that does not lower the cost raises the damping fourfold;
      // after 30 such attempts the fit stops, and the table keeps its last accepted values.
      damping *= 4.0;
    }
    if (iteration % 10 == 0 || !improved) {
      std::fprintf(stderr, "eq_fit: iteration %d, rms %.6f dB, damping %.3g\n", iteration,
                   std::sqrt(cost / (static_cast<double>(set.size()) * kBands)), damping);
    }
    if (!improved) break;
  }
  return cost;
}

}  // namespace eq_fit
