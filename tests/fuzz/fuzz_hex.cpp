// Reading kept regression inputs written as hexadecimal text.
#include "fuzz_seeds.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character so that the caller
// can report where it stands.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool fuzz_read_hex(const std::string& text, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  int pending = -1;  // high nibble waiting for its partner
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The comment is skipped up to its newline, and the loop's own increment then steps past that
    // newline; a comment with no newline ends the scan.
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    // The cast keeps isspace away from negative char values, which it does not accept.
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int digit = hex_digit(c);
    if (digit < 0) {
      error = "not a hexadecimal digit at offset " + std::to_string(i);
      return false;
    }
    // Digits pair up across white space and comments, so "4 1" gives the same byte 0x41 as "41".
    if (pending < 0) {
      pending = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
      pending = -1;
    }
  }
  // A high nibble still waiting at the end means the count of digits was odd, and the whole input
  // is refused.
  if (pending >= 0) {
    error = "odd number of hexadecimal digits";
    return false;
  }
  return true;
}

bool fuzz_read_kept_inputs(const std::string& folder, std::vector<fuzz_seed>& inputs, std::string& error) {
  inputs.clear();
  std::error_code failure;
  // Errors of the iterator go into failure and are not reported, so a missing folder gives an
  // empty loop and true; inputs come in directory order, which is unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
    if (entry.path().extension() != ".hex") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    fuzz_seed input{entry.path().stem().string(), {}};
    // A decode error already holds its reason and gets the path in front; a file that cannot be
    // read has its reason replaced. The first failure stops the scan, leaving earlier inputs in
    // place.
    if (!file || !fuzz_read_hex(text.str(), input.bytes, error)) {
      error = entry.path().string() + ": " + (file ? error : "cannot read");
      return false;
    }
    inputs.push_back(std::move(input));
  }
  return true;
}
