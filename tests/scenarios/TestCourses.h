// The game's content with the first two levels replaced by the test courses of
// tests/scenarios/courses/: rides that these tests script and measure keep their ground
// while the real levels are designed again.
//
// Test course 1 (level 1) is finished riding straight down: trees beside the line, two
// ramps and two ridges on it. Test course 2 (level 2) has a tree on the straight line at
// y = -260 ("Tree 5"), after the first checkpoints.
#pragma once

#include <filesystem>

namespace scenario_test {

// Copies the content to `dir`/content with the test courses laid over it; returns that root.
inline std::filesystem::path CopyContentWithTestCourses(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path source(FALLLINE_SOURCE_DIR);
  const fs::path root = dir / "content";
  fs::copy(source / "content", root, fs::copy_options::recursive);
  fs::copy(source / "tests/scenarios/courses", root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return root;
}

}  // namespace scenario_test
