// Fits the 10-20(tanh)-10 correction network to (requested, design) gain pairs.
#ifndef EQ_FIT_NETWORK_FIT_H
#define EQ_FIT_NETWORK_FIT_H

#include <cstdint>
#include <vector>

#include "equaliser/quillorant_equalizer.h"
#include "gain_targets.h"

namespace eq_fit {

using quillorant_equalizer_neural_10bands44p1k::PARAMETERS;

// Input and output ranges and the ten fixed weights and biases; random free weights.
void InitialiseTable(uint64_t seed, PARAMETERS* table);

// Weighted sum of squared design-gain errors (dB^2) of the table over the set.
double TableCost(const PARAMETERS& table, const std::vector<TrainingPair>& set);

// Levenberg-Marquardt on every free weight and bias; the fixed ten stay as they are.
// Returns the final cost.
double FitTable(const std::vector<TrainingPair>& set, int iterations, PARAMETERS* table);

}  // namespace eq_fit

#endif  // EQ_FIT_NETWORK_FIT_H
