// The table as C++ source text, every double printed so that it reads back to the same bits.
#ifndef EQ_FIT_TABLE_WRITER_H
#define EQ_FIT_TABLE_WRITER_H

#include <string>

#include "equaliser/quillorant_equalizer.h"

namespace eq_fit {

std::string TableSource(const quillorant_equalizer_neural_10bands44p1k::PARAMETERS& table);

}  // namespace eq_fit

#endif  // EQ_FIT_TABLE_WRITER_H
