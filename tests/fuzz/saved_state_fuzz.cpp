#include "saved_state_fuzz.h"
#include "value_tree_fuzz.h"

#include "processor/SavedStateReader.h"
#include "shared/FrameworkTrailer.h"
#include "shared/StateTextCheck.h"
#include "tests/support/ParameterTable.h"

#include <climits>
#include <vector>

namespace {

[[noreturn]] void broken_promise() { __builtin_trap(); }

constexpr size_t kTrailerIdLength = 15;  // "JUCEPrivateData"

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

// The text the check accepts is one JUCE's XML reader reads, no deeper and
// with no more elements than the check allows. Walked without recursion.
void check_text_against_juce(const uint8_t* own, size_t size) {
  if (size <= 8) return;
  const auto declared = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(own + 4));
  if (declared <= 0) return;
  const auto* text = reinterpret_cast<const char*>(own + 8);
  const auto check = qev::state::checkStateText(text, std::min(size - 8, static_cast<size_t>(declared)));
  if (check.status != qev::state::StateTextStatus::wellFormed) return;

  const auto xml = juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(check.length)));
  if (xml == nullptr) broken_promise();
  std::vector<std::pair<const juce::XmlElement*, int>> pending{{xml.get(), 1}};
  int elements = 0;
  while (!pending.empty()) {
    const auto [element, level] = pending.back();
    pending.pop_back();
    if (element->isTextElement()) continue;
    if (level > qev::state::maxStateNesting || ++elements > qev::state::maxStateElements) broken_promise();
    for (const auto* child : element->getChildIterator()) pending.push_back({child, level + 1});
  }
}

}  // namespace

void saved_state_fuzz_one(const uint8_t* data, size_t size) {
  // The VST3 layer: a state that ends in its identifier carries its trailer.
  const auto trailer = qev::state::splitFrameworkTrailer(data, size);
  if (trailer.status == qev::state::FrameworkTrailerStatus::doesNotFit) return;  // refused whole
  const bool has_trailer = trailer.status == qev::state::FrameworkTrailerStatus::sound;
  const size_t own_part = trailer.ownSize;
  if (own_part > size) broken_promise();
  if (has_trailer && (trailer.privateOffset != own_part + sizeof(uint64_t) ||
                      own_part + 2 * sizeof(uint64_t) + kTrailerIdLength + trailer.privateSize != size))
    broken_promise();
  if (own_part == 0) return;  // the layer hands over nothing, and restores nothing
  if (own_part > static_cast<size_t>(INT32_MAX)) return;

  // The plug-in's reader, on a copy of exactly its part, so that any read
  // past it is a finding.
  std::vector<uint8_t> own(data, data + own_part);
  check_text_against_juce(own.data(), own.size());
  static const juce::Identifier root("zqMH3DParams2");
  const juce::ValueTree tree = qev::state::readSavedState(own.data(), static_cast<int>(own.size()), root, defaults());
  if (!tree.isValid()) return;

  if (!tree.getType().toString().equalsIgnoreCase(root.toString())) broken_promise();
  if (tree.getNumProperties() != 0 || tree.getNumChildren() != static_cast<int>(defaults().size())) broken_promise();
  static const juce::Identifier param_type("PARAM");
  static const juce::Identifier id_property("id");
  static const juce::Identifier value_property("value");
  for (const auto& child : tree)
    if (!child.hasType(param_type) || child.getNumProperties() != 2 || child.getNumChildren() != 0) broken_promise();
  for (const auto& parameter : defaults()) {
    int found = 0;
    for (const auto& child : tree) {
      if (child.getProperty(id_property).toString() != parameter.id) continue;
      ++found;
      // A number, not the text it was read from (which a later save would
      // write back at whatever length it had).
      const auto& v = child.getProperty(value_property);
      if (!v.isDouble() || !qev::state::holdsFiniteNumber(v)) broken_promise();
    }
    if (found != 1) broken_promise();
  }

  // The layer restores its private data along with the part the plug-in took:
  // JUCE's reader sees it only when the check accepts it.
  if (has_trailer && trailer.privateSize > 0) value_tree_fuzz_one(data + trailer.privateOffset, trailer.privateSize);
}
