// Seed inputs of the saved state harness: the plug-in's own state with and
// without the VST3 layer's trailer, values the reader must mend (texts,
// non-finite and hexadecimal numbers, missing and repeated parameters), what
// the reader drops (unknown elements, attributes and text, a renamed PARAM),
// what JUCE's XML reader reads badly (deep nesting, closed or not, up to
// 50,000 levels; a document type with entities; names it calls invalid), the
// wrapper's edge cases (lengths beyond the data, cut multi-byte text, wrong
// magic) and trailers whose size is right, zero, forged or leaves no room for
// the zero word, or whose private data is a forged value tree, also behind a
// refused own part.
#include "fuzz_seeds.h"
#include "saved_state_fuzz.h"
#include "value_tree_samples.h"

#include "tests/shared/StateTexts.h"
#include "tests/shared/ValueTreeBytes.h"
#include "tests/support/ParameterTable.h"

#include <juce_data_structures/juce_data_structures.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

using bytes = std::vector<uint8_t>;

void append_u32(bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void append_u64(bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void append_text(bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// The framework's binary XML wrapper with a chosen length field.
bytes binary_xml(const std::string& text, int64_t length) {
  bytes b;
  append_u32(b, 0x21324356);  // "VC2!"
  append_u32(b, static_cast<uint32_t>(length));
  append_text(b, text);
  b.push_back(0);
  return b;
}

bytes binary_xml(const std::string& text) { return binary_xml(text, static_cast<int64_t>(text.size())); }

// A state document: every parameter at its default, with the value of the
// parameter at `changed` replaced by `value` (none when changed < 0).
std::string state_text(const std::string& root, int changed = -1, const std::string& value = "") {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">";
  for (const auto& row : qev::test::parameterTable()) {
    char number[32];
    std::snprintf(number, sizeof number, "%.9g", row.defaultValue);
    text += "<PARAM id=\"" + row.id + "\" value=\"" + (row.index == changed ? value : std::string(number)) + "\"/>";
  }
  return text + "</" + root + ">";
}

// The VST3 layer's trailer after `own`: a zero word, the private data, its
// size (or a forged one), the identifier.
bytes with_trailer(bytes own, const bytes& private_data, uint64_t size_field) {
  append_u64(own, 0);
  own.insert(own.end(), private_data.begin(), private_data.end());
  append_u64(own, size_field);
  append_text(own, "JUCEPrivateData");
  return own;
}

// Private data the layer must not hand to JUCE's reader: the layer's own
// tree with Bypass off and INT_MAX children, and a tree 100 levels deep.
bytes forged_bypass_tree() {
  namespace tb = qev::test::treebytes;
  using tb::operator+;
  return tb::name("JUCEPrivateData") + tb::compressed(1) + tb::name("Bypass") + tb::boolValue(false) +
         tb::compressed(INT_MAX);
}

bytes too_deep_tree() {
  namespace tb = qev::test::treebytes;
  return tb::tree(tb::chain(100));
}

}  // namespace

std::vector<fuzz_seed> fuzz_seed_inputs() {
  const std::string plain = state_text("zqMH3DParams2");
  const bytes bypass = value_tree_samples::written(value_tree_samples::bypass_tree(true));
  const bytes forged_tree = forged_bypass_tree();
  const bytes deep_tree = too_deep_tree();
  std::string missing_and_repeated =
      "<zqMH3DParams2><PARAM id=\"width\" value=\"20\"/><PARAM id=\"width\"/>"
      "<PARAM id=\"x\" value=\"  2.5 \"/><PARAM id=\"bogus\" value=\"3\"/>"
      "<OTHER id=\"left\" value=\"0.5\"/></zqMH3DParams2>";
  const std::string cut_utf8 = "<zqMH3DParams2><PARAM id=\"width\" value=\"1\xc3";
  const std::string junk =
      "<zqMH3DParams2 note=\"x\"><PARAM id=\"width\" value=\"14\" extra=\"1\"/><PARAMETER id=\"height\" "
      "value=\"5\"/>text<!-- c --><OTHER><PARAM id=\"length\" value=\"9\"/></OTHER><PARAM id=\"left\" "
      "value=\"0.25\"><inside/></PARAM></zqMH3DParams2>";
  // A private tree of 15 bytes turning the bypass on, its size and the
  // identifier: 38 bytes, no room for the zero word.
  const bytes no_zero_word = [] {
    namespace tb = qev::test::treebytes;
    using tb::operator+;
    bytes b = tb::name("B") + tb::compressed(1) + tb::name("Bypass") + tb::boolValue(true) + tb::compressed(0);
    append_u64(b, b.size());
    append_text(b, "JUCEPrivateData");
    return b;
  }();
  std::vector<fuzz_seed> deep;
  for (const int depth : {100, 5000, 10000, 50000})
    for (const bool closed : {true, false})
      deep.push_back({"nested_" + std::to_string(depth) + (closed ? "_closed" : "_unclosed"),
                      binary_xml(qev::test::nestedState(depth, closed))});
  std::vector<fuzz_seed> seeds{
      {"own_state_with_trailer", with_trailer(binary_xml(plain), bypass, bypass.size())},
      {"own_state_without_trailer", binary_xml(plain)},
      {"empty_private_data", with_trailer(binary_xml(plain), {}, 0)},
      {"forged_private_size", with_trailer(binary_xml(plain), bypass, 0x7fffffffffffULL)},
      {"private_size_one_too_large", with_trailer(binary_xml(plain), bypass, bypass.size() + 1)},
      {"private_data_not_a_tree", with_trailer(binary_xml(plain), bytes(12, 0xee), 12)},
      {"private_tree_counting_int_max_children", with_trailer(binary_xml(plain), forged_tree, forged_tree.size())},
      {"private_tree_too_deep", with_trailer(binary_xml(plain), deep_tree, deep_tree.size())},
      {"root_in_other_case", binary_xml(state_text("ZQMH3DPARAMS2"))},
      {"other_root", binary_xml(state_text("someOtherPlugin"))},
      {"value_as_exponent", binary_xml(state_text("zqMH3DParams2", 7, "1.2e1"))},
      {"value_not_a_number", binary_xml(state_text("zqMH3DParams2", 7, "nan"))},
      {"value_infinite", binary_xml(state_text("zqMH3DParams2", 8, "-inf"))},
      {"value_hexadecimal", binary_xml(state_text("zqMH3DParams2", 9, "0x1p3"))},
      {"value_empty", binary_xml(state_text("zqMH3DParams2", 10, ""))},
      {"missing_and_repeated_parameters", binary_xml(missing_and_repeated)},
      {"length_beyond_the_data", binary_xml(plain, 0x7fffffff)},
      {"length_negative", binary_xml(plain, -5)},
      {"text_cut_inside_a_character", binary_xml(cut_utf8)},
      {"wrong_magic",
       [&] {
         bytes b = binary_xml(plain);
         b[0] ^= 0xff;
         return b;
       }()},
      {"header_only", binary_xml("", 0)},
      {"identifier_alone",
       [] {
         bytes b;
         append_text(b, "JUCEPrivateData");
         return b;
       }()},
      {"trailer_without_room_for_its_zero_word", no_zero_word},
      {"refused_own_part_with_bypass_on",
       [&] {
         bytes own = binary_xml(plain);
         own[3] ^= 0x01;
         return with_trailer(own, bypass, bypass.size());
       }()},
      {"unknown_elements_attributes_and_text", binary_xml(junk)},
      {"document_type_with_entities",
       binary_xml("<!DOCTYPE r [<!ENTITY a \"&a;&a;\">]><zqMH3DParams2>&a;</zqMH3DParams2>")},
      {"names_juce_calls_invalid", binary_xml("<zqMH3DParams2><PARAM 1d=\"width\" value=\"3\"/><-x/></zqMH3DParams2>")},
      {"text_and_cdata_inside", binary_xml("<zqMH3DParams2>a<![CDATA[<PARAM/>]]>b</zqMH3DParams2>")},
      {"many_references", binary_xml("<zqMH3DParams2 a=\"" +
                                     [] {
                                       std::string r;
                                       for (int i = 0; i < 100; ++i) r += "&amp;";
                                       return r;
                                     }() +
                                     "\"/>")},
  };
  seeds.insert(seeds.end(), deep.begin(), deep.end());
  return seeds;
}
