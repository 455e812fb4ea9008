#pragma once

// Reads a source tree and reports where it breaks its stated layering: the
// README's Layout lists the top-level folders bottom to top, and code may
// include only its own folder and those below it. Folder libraries (folders
// whose CMakeLists defines a library) may not include each other in a cycle,
// and their link lines point down like their includes.

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

struct Layout
{
    std::vector<std::string> stack; // bottom first
    std::vector<std::string> outside; // named folders outside the stack
    std::vector<std::string> problems;
};

// The "## Layout" section of a README: numbered lines "N. `folder/`: ..." give
// the stack in order, bulleted lines "- `folder/`: ..." folders outside it.
Layout readLayout(const std::filesystem::path &readme);

// Every breach in the tree at root, one line each, naming file and line.
std::vector<std::string> check(const std::filesystem::path &root);

} // namespace layering
