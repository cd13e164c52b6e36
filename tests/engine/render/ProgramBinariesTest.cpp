/*
 * Round-trips a set of compiled shader programs through their cache file format and checks that a
 * file with the wrong key or a damaged shape yields nothing at all, not a partial map.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/gl/ProgramBinaries.h"

using engine::detail::ParseProgramBinaries;
using engine::detail::ProgramBinaryMap;
using engine::detail::SerialiseProgramBinaries;

namespace {

ProgramBinaryMap TwoPrograms() {
  ProgramBinaryMap programs;
  programs["mesh\n"] = {0x8741, {1, 2, 3, 4, 5}};
  // A program with no bytes must survive the trip too, as an entry and not as a missing one.
  programs["quad\n#define FOG\n"] = {0x8741, {}};
  return programs;
}

TEST(ProgramBinariesTest, ReadBackAsWrittenForTheSameKeyOnly) {
  const std::vector<uint8_t> file = SerialiseProgramBinaries(42, TwoPrograms());
  const auto read = ParseProgramBinaries(file, 42);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ(read->at("mesh\n").format, 0x8741u);
  EXPECT_EQ(read->at("mesh\n").bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(read->at("quad\n#define FOG\n").bytes.empty());
  EXPECT_FALSE(ParseProgramBinaries(file, 43).has_value()) << "another driver or source";
}

// Whatever else lies in the file is none of ours: nothing is read from it, and nothing
// reads past its end.
TEST(ProgramBinariesTest, FilesThatAreNotWholeAreRefused) {
  const std::vector<uint8_t> good = SerialiseProgramBinaries(7, TwoPrograms());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"another magic", good},
      {"cut in the header", {good.begin(), good.begin() + 10}},
      {"cut in a program", {good.begin(), good.end() - 3}},
      {"bytes past the last program", good},
      {"a program longer than the file", good},
  };
  // The damage is done by position in the list above, so a case inserted before these shifts the
  // indices.
  cases[1].bytes[0] = 'X';
  cases[4].bytes.push_back(0);
  // The 5 is the length of "mesh\n". With 0x7f on top, the size 5 becomes 0x7f000005, about two
  // billion bytes, far past the end of the file.
  cases[5].bytes[8 + 8 + 4 + 4 + 5 + 4 + 3] = 0x7f;  // the first program's size, high byte
  for (const Case& c : cases) EXPECT_FALSE(ParseProgramBinaries(c.bytes, 7).has_value()) << c.what;
}

}  // namespace
