#include "saved_state_fuzz.h"
#include "value_tree_fuzz.h"

#include "processor/SavedStateReader.h"
#include "tests/support/ParameterTable.h"
#include "tools/host/core/JuceTrailer.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kTrailerId[] = "JUCEPrivateData";
constexpr size_t kTrailerIdLength = sizeof(kTrailerId) - 1;

[[noreturn]] void broken_promise() { __builtin_trap(); }

// The plug-in's parameters at their defaults, as the reader is given them.
const std::vector<qev::state::CurrentValue>& defaults() {
  static const std::vector<qev::state::CurrentValue> values = [] {
    std::vector<qev::state::CurrentValue> v;
    for (const auto& row : qev::test::parameterTable())
      v.push_back({juce::String(row.id), static_cast<float>(row.defaultValue)});
    return v;
  }();
  return values;
}

}  // namespace

void saved_state_fuzz_one(const uint8_t* data, size_t size) {
  // The VST3 layer: a state that ends in its identifier carries its trailer.
  size_t own_part = size;
  const bool has_trailer = size >= kTrailerIdLength + sizeof(uint64_t) &&
                           std::memcmp(data + size - kTrailerIdLength, kTrailerId, kTrailerIdLength) == 0;
  if (has_trailer) {
    const auto before_trailer = sonarith::host::lengthBeforeJuceTrailer(reinterpret_cast<const char*>(data), size);
    if (!before_trailer) return;  // refused whole: the size does not fit
    own_part = *before_trailer;
    const size_t private_size = size - kTrailerIdLength - 2 * sizeof(uint64_t) - own_part;
    if (own_part + 2 * sizeof(uint64_t) + kTrailerIdLength + private_size != size) broken_promise();
    // The private data: JUCE's reader sees it only when the check accepts it.
    if (private_size > 0) value_tree_fuzz_one(data + own_part + sizeof(uint64_t), private_size);
  }
  if (own_part == 0) return;  // the layer hands over nothing
  if (own_part > static_cast<size_t>(INT32_MAX)) return;

  // The plug-in's reader, on a copy of exactly its part, so that any read
  // past it is a finding.
  std::vector<uint8_t> own(data, data + own_part);
  static const juce::Identifier root("zqMH3DParams2");
  const juce::ValueTree tree = qev::state::readSavedState(own.data(), static_cast<int>(own.size()), root, defaults());
  if (!tree.isValid()) return;

  if (!tree.getType().toString().equalsIgnoreCase(root.toString())) broken_promise();
  static const juce::Identifier id_property("id");
  static const juce::Identifier value_property("value");
  for (const auto& parameter : defaults()) {
    bool found = false;
    for (const auto& child : tree) {
      if (child.getProperty(id_property).toString() != parameter.id) continue;
      found = true;
      if (!qev::state::holdsFiniteNumber(child.getProperty(value_property))) broken_promise();
    }
    if (!found) broken_promise();
  }
}
