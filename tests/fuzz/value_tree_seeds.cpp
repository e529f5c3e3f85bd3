// Seed inputs of the value-tree harness: trees as JUCE writes them (the VST3
// layer's private data, every kind of value, nested children and arrays)
// and forged ones (counts beyond the data, -2^31, negative
// counts and sizes, fixed-size values of the wrong size, nesting past the
// limit, arrays that do not fill their bytes).
#include "fuzz_seeds.h"
#include "value_tree_fuzz.h"
#include "value_tree_samples.h"

#include "tests/shared/ValueTreeBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <climits>

namespace {

namespace tb = qev::test::treebytes;
using bytes = std::vector<uint8_t>;
using tb::operator+;

// A tree "a" with one property "p" holding `value`.
bytes with_value(const tb::Bytes& value) {
  return tb::name("a") + tb::compressed(1) + tb::name("p") + value + tb::compressed(0);
}

}  // namespace

std::vector<fuzz_seed> fuzz_seed_inputs() {
  using namespace value_tree_samples;
  const juce::ValueTree bypass = bypass_tree(true);
  tb::Bytes nested_arrays = tb::voidValue();
  for (int i = 0; i < 70; ++i) nested_arrays = tb::arrayValue({nested_arrays, tb::intValue(i)});
  const auto a_without_properties = tb::name("a") + tb::compressed(0);
  return {
      {"bypass_tree", written(bypass)},
      {"every_kind_of_value", written(every_kind_of_value())},
      {"wide_tree", written(wide_tree(40))},
      {"deep_as_allowed", written(chain(64))},
      {"one_level_too_deep", written(chain(65))},
      {"tree_then_other_bytes", written(bypass) + tb::raw({0x85, 0xff, 0x00, 0x7f})},
      {"arrays_nested_too_deep", with_value(nested_arrays)},
      {"child_count_int_max", a_without_properties + tb::compressed(INT_MAX)},
      {"child_count_int_min", a_without_properties + tb::raw({0x84, 0, 0, 0, 0x80})},
      {"negative_child_count", a_without_properties + tb::compressed(-7)},
      {"property_count_beyond_the_data", tb::name("a") + tb::compressed(100000) + tb::name("p") + tb::voidValue()},
      {"binary_size_beyond_the_data", with_value(tb::compressed(0x40000000) + tb::raw({8, 1, 2, 3}))},
      {"negative_value_size", with_value(tb::compressed(-5) + tb::raw({8, 1, 2, 3, 4}))},
      {"int_of_eight_bytes", with_value(tb::compressed(9) + tb::raw({1, 1, 2, 3, 4, 5, 6, 7, 8}))},
      {"text_without_its_zero", with_value(tb::compressed(3) + tb::raw({5, 'h', 'i'}))},
      {"array_count_beyond_its_bytes", with_value(tb::compressed(4) + tb::raw({7, 0x04, 0xff, 0xff}))},
      {"array_with_bytes_left_over", with_value(tb::compressed(5) + tb::raw({7, 1, 1, 0, 0}))},
      {"unknown_marker", with_value(tb::compressed(3) + tb::raw({0x2a, 7, 7}))},
      {"empty_type", tb::raw({0, 0, 0})},
      {"empty_property_name", tb::name("a") + tb::compressed(1) + tb::name("") + tb::voidValue() + tb::compressed(0)},
  };
}
