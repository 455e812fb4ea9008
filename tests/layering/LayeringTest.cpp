// The top-level folders form one stack: every include and every link line of
// a folder library points to its own folder or one below it, as the README's
// Layout states, and no two folder libraries include each other.

#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Ends each entry with a newline, so expected texts do too, and an empty list gives "". Comparing
// whole texts makes a failure print all the breaches.
std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// A small tree: files given by path and text, under a temporary root.
class Tree
{
public:
    // Writes the whole tree before the constructor returns, so a check can follow at once.
    explicit Tree(const std::map<std::string, std::string> &files)
    {
        for (const auto &[path, text] : files) {
            const fs::path file = root() / path;
            // An ofstream doesn't create folders, so the parents must exist before the file is
            // opened.
            fs::create_directories(file.parent_path());
            // Binary mode writes the text unchanged on each platform. The temporary stream closes
            // at the end of the statement, before anything reads the file.
            std::ofstream(file, std::ios::binary) << text;
        }
    }
    fs::path root() const { return fs::path(m_dir.path().toStdString()); }

private:
    // Deletes the folder when destroyed, so a Tree has to outlive the calls that read it; the
    // tests hold it in a local variable.
    QTemporaryDir m_dir;
};

// The stray/ bullet lies behind the next heading. If the parser read past the end of the section,
// it would be reported as a folder not in the tree.
const char *const kReadme = "# Project\n\n## Layout\n\n"
                            "1. `low/`: the bottom. Includes nothing of ours.\n"
                            "2. `high/`: over it. Includes low/.\n\n"
                            "- `tests/`: suites.\n\n## Other\n\n- `stray/`: not part of the Layout.\n";

// The baseline also holds cases that must stay silent: a commented CMake file with a command over
// two lines, a library nested in another's folder, a system header, an include of a file that
// doesn't exist, and a test that includes from the top of the stack.
std::map<std::string, std::string> sound()
{
    return {
        {"README.md", kReadme},
        {"low/CMakeLists.txt", "vro_add_folder_library(vro_low LIBS Qt6::Core)\n"},
        {"low/Low.h", "#pragma once\n#include <vector>\n"},
        {"low/part/CMakeLists.txt", "# a library of its own\nvro_add_folder_library(vro_low_part\n  LIBS vro_low)\n"},
        {"low/part/Part.h", "#pragma once\n#include \"low/Low.h\"\n"},
        {"high/CMakeLists.txt", "vro_add_folder_library(vro_high LIBS vro_low_part vro_low)\n"},
        {"high/High.cpp", "#include \"high/High.h\"\n#include \"low/part/Part.h\"\n#include \"high/Missing.h\"\n"},
        {"high/High.h", "#pragma once\n"},
        {"tests/LowTest.cpp", "#include \"high/High.h\"\n"},
    };
}

TEST(Layering, ASoundTreeHasNoBreach)
{
    const Tree tree(sound());
    const layering::Layout layout = layering::readLayout(tree.root() / "README.md");
    EXPECT_EQ(layout.stack, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(layout.outside, (std::vector<std::string>{"tests"}));
    EXPECT_EQ(joined(layering::check(tree.root())), "");
}

TEST(Layering, EachBreachIsNamedWithItsFileAndLine)
{
    struct Case
    {
        // Printed when the comparison fails, to tell which case it was.
        const char *what;
        // Files laid over the sound tree: a known path replaces the text, a new one adds a file.
        std::map<std::string, std::string> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"an include upward",
         {{"low/Low.h", "#pragma once\n\n  #  include <high/High.h>\n"}},
         "low/Low.h:3: includes \"high/High.h\" of high/, which is above low/ in the README's Layout\n"},
        {"an include of a folder outside the stack",
         {{"high/High.h", "#pragma once\n#include \"tests/LowTest.cpp\"\n"}},
         "high/High.h:2: includes \"tests/LowTest.cpp\" of tests/, which is outside the folder stack\n"},
        {"a link line upward",
         {{"low/part/CMakeLists.txt", "vro_add_folder_library(vro_low_part LIBS vro_low)\n"
                                      "target_link_libraries(vro_low_part PRIVATE\n  vro_high)\n"}},
         "low/part/CMakeLists.txt:2: vro_low_part links vro_high of high/, which is above low/ in the README's "
         "Layout\n"},
        {"a folder the Layout does not name",
         {{"extra/Extra.h", "#pragma once\n"}},
         "extra/: a top-level folder the README's Layout does not name\n"},
        {"a named folder that is gone",
         {{"README.md", std::string(kReadme).replace(std::string(kReadme).find("- `tests/`"), 0, "- `gone/`: x\n")}},
         "gone/: named in the README's Layout but not in the tree\n"},
        {"two libraries of one folder including each other",
         {{"low/Low.h", "#pragma once\n#include \"low/part/Part.h\"\n"}},
         "folder libraries include each other:\n  low/ -> low/part/: low/Low.h:2 includes \"low/part/Part.h\"\n"
         "  low/part/ -> low/: low/part/Part.h:2 includes \"low/Low.h\"\n"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps one change from leaking into the next.
        std::map<std::string, std::string> files = sound();
        for (const auto &[path, text] : c.change)
            files[path] = text;
        const Tree tree(files);
        EXPECT_EQ(joined(layering::check(tree.root())), c.expected) << c.what;
    }
}

TEST(Layering, ALayoutWithoutItsSectionOrStackIsReported)
{
    // Each tree also holds low/, which neither README places in a stack. Expecting a single line
    // proves that check stops before it compares folders.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"# Project\n\nNo layout here.\n", "README.md: no \"## Layout\" section\n"},
        {"## Layout\n\n- `low/`: a bullet only.\n", "README.md: the Layout lists no folder stack\n"},
    };
    for (const auto &[readme, expected] : cases) {
        const Tree tree({{"README.md", readme}, {"low/Low.h", ""}});
        EXPECT_EQ(joined(layering::check(tree.root())), expected) << readme;
    }
}

TEST(Layering, TheProjectKeepsItsStatedStack)
{
    // Runs over the real source tree; VRO_SOURCE_DIR has to be defined by the build as a string
    // with its root.
    const std::vector<std::string> breaches = layering::check(fs::path(VRO_SOURCE_DIR));
    EXPECT_TRUE(breaches.empty()) << joined(breaches);
}

} // namespace

namespace {

// The renderer keeps a single set of changes for the 3D bake: a second
// reader in the 3D view would clear what the other has not taken yet.
TEST(Layering, OneFileOfThe3DViewTakesTheRenderersBakeChanges)
{
    const fs::path folder = fs::path(VRO_SOURCE_DIR) / "view3d";
    std::vector<std::string> readers;
    // Throws if the folder doesn't exist, so a moved view3d fails the test instead of passing with
    // nothing searched.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A plain text search, so even a mention in a comment counts. A file is listed once
        // however many of the names it holds.
        if (text.find("bake3dDirtyIds") != std::string::npos || text.find("bake3dAllDirty") != std::string::npos
            || text.find("bake3dNeedsFullRebuild") != std::string::npos)
            readers.push_back(fs::relative(entry.path(), folder).string());
    }
    // Directory order is unspecified; sorting gives the same failure text on each run.
    std::sort(readers.begin(), readers.end());
    // Paths are relative to view3d, so the one reader must lie directly in that folder. Finding no
    // reader at all fails too.
    EXPECT_EQ(readers, std::vector<std::string>{"BakeChanges.h"});
}

} // namespace
