// Value trees as JUCE writes them, for the value-tree fuzz seeds and the
// check's tests against JUCE (tests/processor).
#ifndef SONARITH_VALUE_TREE_SAMPLES_H
#define SONARITH_VALUE_TREE_SAMPLES_H

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

namespace value_tree_samples {

// The bytes ValueTree::writeToStream writes for `tree`.
inline std::vector<unsigned char> written(const juce::ValueTree& tree) {
  juce::MemoryOutputStream out;
  tree.writeToStream(out);
  const auto* start = static_cast<const unsigned char*>(out.getData());
  return std::vector<unsigned char>(start, start + out.getDataSize());
}

// Every kind of value JUCE writes, arrays within arrays, children three
// levels deep, text beyond ASCII.
inline juce::ValueTree every_kind_of_value() {
  juce::MemoryBlock binary;
  binary.append("\0\x01\xff", 3);
  juce::Array<juce::var> inner{3.0, juce::var()};
  juce::Array<juce::var> array{1, "two", juce::var(inner), juce::var(juce::Array<juce::var>())};

  juce::ValueTree root("root");
  root.setProperty("int", -123456, nullptr)
      .setProperty("int64", -(juce::int64(1) << 40), nullptr)
      .setProperty("yes", true, nullptr)
      .setProperty("no", false, nullptr)
      .setProperty("double", -2.5e-3, nullptr)
      .setProperty("text", "Sonarith", nullptr)
      .setProperty("emptyText", juce::String(), nullptr)
      .setProperty("unicode", juce::String(juce::CharPointer_UTF8("f\xc3\xbcr \xe2\x82\xac \xf0\x9f\x8e\xa7")), nullptr)
      .setProperty("binary", binary, nullptr)
      .setProperty("emptyBinary", juce::MemoryBlock(), nullptr)
      .setProperty("void", juce::var(), nullptr)
      .setProperty("undefined", juce::var::undefined(), nullptr)
      .setProperty("array", array, nullptr);

  juce::ValueTree middle("middle");
  middle.setProperty("count", 3, nullptr);
  middle.appendChild(juce::ValueTree("leaf").setProperty("note", "deep", nullptr), nullptr);
  middle.appendChild(juce::ValueTree("empty"), nullptr);
  root.appendChild(middle, nullptr);
  root.appendChild(juce::ValueTree("second").setProperty("b", true, nullptr), nullptr);
  return root;
}

// `levels` trees "level", each the only child of the one before and holding
// its depth.
inline juce::ValueTree chain(int levels) {
  juce::ValueTree root("level");
  auto node = root;
  for (int i = 1; i < levels; ++i) {
    juce::ValueTree child("level");
    child.setProperty("depth", i, nullptr);
    node.appendChild(child, nullptr);
    node = child;
  }
  return root;
}

// A tree with `children` children, each holding its index.
inline juce::ValueTree wide_tree(int children) {
  juce::ValueTree root("wide");
  for (int i = 0; i < children; ++i) root.appendChild(juce::ValueTree("c").setProperty("i", i, nullptr), nullptr);
  return root;
}

// The tree the VST3 layer writes as its private data.
inline juce::ValueTree bypass_tree(bool bypassed) {
  juce::ValueTree tree("JUCEPrivateData");
  tree.setProperty("Bypass", juce::var(bypassed), nullptr);
  return tree;
}

}  // namespace value_tree_samples

#endif  // SONARITH_VALUE_TREE_SAMPLES_H
