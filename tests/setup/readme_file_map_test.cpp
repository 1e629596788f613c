// The README's file map against the tree: every file of the source folders is listed, and every
// path the map lists is there. Files are added and moved by several hands at once; the failure
// names exactly the paths to add to the map and the paths to take out of it, so a merge that
// forgot the map is caught with its mend spelled out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/files.h"

namespace felt::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = FELT_SOURCE_DIR;

// `a.{h,cpp}` is a.h and a.cpp; one brace group is all the map uses.
std::vector<std::string> expand_braces(const std::string& token) {
  const std::size_t open = token.find('{');
  const std::size_t close = token.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return {token};
  std::vector<std::string> out;
  std::stringstream choices(token.substr(open + 1, close - open - 1));
  for (std::string choice; std::getline(choices, choice, ',');) {
    out.push_back(token.substr(0, open) + choice + token.substr(close + 1));
  }
  return out;
}

// The paths one first cell of the map names. A name without a folder after one with a folder is
// in the same folder (`web/page/index.html`, `felt.js`); before any, it is at the top.
std::vector<std::string> cell_paths(const std::string& cell) {
  static const std::regex quoted("`([^`]+)`");
  std::vector<std::string> out;
  std::string folder;
  for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it) {
    for (std::string path : expand_braces((*it)[1])) {
      if (path.find('/') != std::string::npos) {
        const std::size_t slash = path.rfind('/', path.size() - 2);
        folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
      } else {
        path = folder + path;
      }
      out.push_back(path);
    }
  }
  return out;
}

// Every path in the first cells of the "## File map" table.
std::vector<std::string> map_paths(std::istream& readme) {
  std::vector<std::string> out;
  bool in_map = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) in_map = line == "## File map";
    if (!in_map || line.rfind("| `", 0) != 0) continue;
    const std::size_t end = line.find(" | ", 2);
    for (const std::string& p : cell_paths(line.substr(2, end - 2))) out.push_back(p);
  }
  return out;
}

// What is not the project's own: hidden files, and what .gitignore leaves out (build trees at the
// top, Python's caches, a failed golden's observed screen).
bool ignored(const fs::path& p, bool at_top) {
  const std::string name = p.filename().string();
  return name.empty() || name[0] == '.' || (at_top && name.rfind("build", 0) == 0) ||
         name == "__pycache__" || p.extension() == ".observed";
}

struct MapCheck {
  std::set<std::string> unlisted;  // in the tree, not in the map
  std::set<std::string> absent;    // in the map, not in the tree
};

// Holds `listed` against the tree at `root`. Outside tests/, every file is listed by itself or by
// a folder row that covers it (`man/`); a folder row with paths listed inside it is only their
// heading and covers nothing. Build files (CMakeLists.txt) need no row. Under tests/, each folder
// is named by a path in or below it.
MapCheck check_map(const fs::path& root, const std::vector<std::string>& listed) {
  MapCheck result;
  std::set<std::string> files, covering;
  for (const std::string& path : listed) {
    const std::string bare = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    if (!fs::exists(root / bare)) result.absent.insert(path);
    if (fs::is_directory(root / bare)) {
      covering.insert(bare + "/");
    } else {
      files.insert(bare);
    }
  }
  // Whether the map lists a path below `folder` (which ends in a slash).
  auto inside = [&](const std::string& folder) {
    for (const std::string& path : listed) {
      if (path.size() > folder.size() && path.rfind(folder, 0) == 0) return true;
    }
    return false;
  };
  std::erase_if(covering, inside);
  auto covered = [&](const std::string& file) {
    if (files.count(file)) return true;
    for (const std::string& folder : covering) {
      if (file.rfind(folder, 0) == 0) return true;
    }
    return false;
  };
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || ignored(top.path(), true)) continue;
    if (name == "tests") {
      for (const fs::directory_entry& sub : fs::directory_iterator(top.path())) {
        const std::string folder = "tests/" + sub.path().filename().string();
        const bool named = std::count(listed.begin(), listed.end(), folder) ||
                           std::count(listed.begin(), listed.end(), folder + "/") ||
                           inside(folder + "/");
        if (sub.is_directory() && !ignored(sub.path(), false) && !named) {
          result.unlisted.insert(folder);
        }
      }
      continue;
    }
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::end(it); ++it) {
      if (ignored(it->path(), false)) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string file = fs::relative(it->path(), root).string();
      if (it->is_regular_file() && it->path().filename() != "CMakeLists.txt" && !covered(file)) {
        result.unlisted.insert(file);
      }
    }
  }
  return result;
}

std::string listing(const std::set<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += "\n  " + p;
  return out;
}

TEST(ReadmeFileMap, ListsEveryFileOfTheTreeAndNothingElse) {
  std::ifstream readme(kSource / "README.md");
  ASSERT_TRUE(readme) << (kSource / "README.md");
  const MapCheck check = check_map(kSource, map_paths(readme));
  EXPECT_TRUE(check.unlisted.empty())
      << "files in the tree that the README's file map does not list:" << listing(check.unlisted);
  EXPECT_TRUE(check.absent.empty())
      << "paths the README's file map lists that are not in the tree:" << listing(check.absent);
}

TEST(ReadmeFileMap, CellsSpellPathsAsTheMapWritesThem) {
  struct Case {
    std::string cell;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      // one brace group, the folder kept
      {"`console/screen.{h,cpp}`", {"console/screen.h", "console/screen.cpp"}},
      // a bare name takes the folder of the path before it in the cell
      {"`web/page/index.html`, `felt.js`", {"web/page/index.html", "web/page/felt.js"}},
      {"`web/main.cpp`, `web/options.{h,cpp}`",
       {"web/main.cpp", "web/options.h", "web/options.cpp"}},
      // at the start of a cell a bare name is at the top; folders keep their slash
      {"`play`, `tools/build`, `man/`", {"play", "tools/build", "man/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_paths(c.cell), c.paths) << c.cell;
}

// A small tree: a folder row covers the files below it unless files inside it are listed too,
// when it is only their heading; tests/ folders need only be named.
TEST(ReadmeFileMap, HeadingFoldersCoverNothingAndBothWrongsAreNamed) {
  const ScratchDirectory scratch("file-map");
  const fs::path& root = scratch.path();
  for (const char* file : {"core/a.h", "core/b.h", "core/CMakeLists.txt", "man/x.6", "man/y.6",
                           "tests/core/t.cpp", "tests/new/t.cpp", "build/junk.cpp"}) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "x";
  }
  const MapCheck check =
      check_map(root, {"core/", "core/a.h", "man/", "tests/core", "gone/c.h", "core/d.h"});
  EXPECT_EQ(check.unlisted, (std::set<std::string>{"core/b.h", "tests/new"}));
  EXPECT_EQ(check.absent, (std::set<std::string>{"gone/c.h", "core/d.h"}));
}

}  // namespace
}  // namespace felt::test
