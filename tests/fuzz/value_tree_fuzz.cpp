/*
 * Checks one input with the bounded check and, only when it reports well-formed, reads it with
 * JUCE, then checks JUCE's own rewrite of that tree; each broken expectation traps.
 */
#include "value_tree_fuzz.h"

#include "shared/ValueTreeCheck.h"

#include <juce_data_structures/juce_data_structures.h>

namespace {

[[noreturn]] void broken_promise() { __builtin_trap(); }

}  // namespace

void value_tree_fuzz_one(const uint8_t* data, size_t size) {
  using qev::state::ValueTreeStatus;
  const auto check = qev::state::checkValueTreeData(data, size);
  if (check.offset > size) broken_promise();
  if (check.status != ValueTreeStatus::wellFormed) return;
  // Accepted data must span at least one byte, so a zero offset traps.
  if (check.offset == 0) broken_promise();

  juce::MemoryInputStream in(data, size, false);
  const juce::ValueTree tree = juce::ValueTree::readFromStream(in);
  if (!tree.isValid() || static_cast<size_t>(in.getPosition()) != check.offset) broken_promise();

  juce::MemoryOutputStream out;
  tree.writeToStream(out);
  const auto again = qev::state::checkValueTreeData(out.getData(), out.getDataSize());
  if (again.status != ValueTreeStatus::wellFormed || again.offset != out.getDataSize()) broken_promise();
}
