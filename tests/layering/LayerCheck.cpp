/*
 * Reads the folder order from the README, walks the folders of that stack once, and turns the
 * CMake commands and include lines found there into breach messages. The order matters: the
 * CMakeLists are read first, because assigning a source file to its library needs the map from
 * folder to target. Includes are then compared by rank, and those that pass become edges between
 * libraries, which a strongly connected component search checks for cycles. The phases append to
 * one vector of strings, so an empty result means no breach was found.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {
namespace {

// A file that can't be opened yields an empty list, the same as an empty file; readLayout then
// reports the section as absent.
std::vector<std::string> readLines(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the carriage return of CRLF endings. Left in place, it would make "##
        // Layout" fail the exact comparison in readLayout.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "`name/`" at pos: the single folder name, or empty.
std::string folderToken(const std::string &line, size_t pos)
{
    if (pos >= line.size() || line[pos] != '`')
        return {};
    const size_t end = line.find('`', pos + 1);
    if (end == std::string::npos)
        return {};
    std::string token = line.substr(pos + 1, end - pos - 1);
    // The trailing slash is what marks a folder: "`low/`" gives "low", while "`low`", "``" and
    // "`/`" give nothing.
    if (token.size() < 2 || token.back() != '/')
        return {};
    token.pop_back();
    // A nested path such as "low/part/" is refused, since the Layout ranks top-level folders only.
    if (token.find('/') != std::string::npos)
        return {};
    return token;
}

bool isSource(const fs::path &p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c";
}

bool skippedDir(const std::string &name)
{
    return name.empty() || name[0] == '.' || name == "node_modules";
}

// The path of an #include line, or empty.
std::string includedPath(const std::string &line)
{
    // Works on the text of one line without evaluating conditionals. In "  #  include
    // <high/High.h>" i stops at 2 for the hash, 5 for the word and 13 for the bracket, and the
    // result is high/High.h.
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<'))
        return {};
    const char close = line[i] == '"' ? '"' : '>';
    const size_t end = line.find(close, i + 1);
    if (end == std::string::npos)
        return {};
    return line.substr(i + 1, end - i - 1);
}

std::string relativePath(const fs::path &p, const fs::path &root)
{
    // Purely lexical, with forward slashes on each platform; the code that splits off top folders
    // and parents relies on that separator.
    return p.lexically_relative(root).generic_string();
}

// Failures to open or advance end up in ec and end the loop, so an unreadable folder shortens the
// list without an error.
std::vector<fs::path> walk(const fs::path &dir, const std::function<bool(const fs::path &)> &keep)
{
    std::vector<fs::path> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->is_directory() && skippedDir(it->path().filename().string())) {
            // Must be called before the iterator advances; otherwise the increment run by continue
            // would descend into the skipped folder.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && keep(it->path()))
            out.push_back(it->path());
    }
    // Directory order is unspecified. Sorting keeps the messages stable, and also which target or
    // include counts as the first one found.
    std::sort(out.begin(), out.end());
    return out;
}

// One CMake command: its name, arguments and the line it starts on.
struct Command
{
    std::string name;
    std::vector<std::string> args;
    int line = 0;
};

// Joins the lines into one text so that a command may span several of them, then scans for a word
// followed by an opening parenthesis. Nested parentheses only separate arguments, so their
// contents land flat in args.
std::vector<Command> readCommands(const fs::path &file)
{
    std::vector<Command> out;
    const std::vector<std::string> lines = readLines(file);
    std::string text;
    std::vector<int> lineOf; // line number of each character of text
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string l = lines[n];
        // Cutting comments before the scan keeps a commented-out command from being read as a real
        // one. The line itself stays, if only as a newline, so numbering holds.
        const size_t hash = l.find('#');
        if (hash != std::string::npos)
            l.erase(hash);
        text += l + '\n';
        // The extra one covers the newline, which keeps lineOf exactly as long as text; the lookup
        // by character position depends on that.
        lineOf.insert(lineOf.end(), l.size() + 1, int(n + 1));
    }
    size_t i = 0;
    while (i < text.size()) {
        if (!(std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_')) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        size_t j = i;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        // A word without a parenthesis is no command. i already stands behind it, so the scan
        // moves on.
        if (j >= text.size() || text[j] != '(')
            continue;
        Command c;
        c.name = text.substr(start, i - start);
        c.line = lineOf[start];
        int depth = 1;
        std::string token;
        for (j = j + 1; j < text.size() && depth > 0; ++j) {
            const char ch = text[j];
            if (ch == '(')
                ++depth;
            if (ch == ')')
                --depth;
            // The closing parenthesis also ends a token: "(vro_low LIBS Qt6::Core)" gives vro_low,
            // LIBS and Qt6::Core.
            if (depth == 0 || std::isspace(static_cast<unsigned char>(ch)) || ch == '(' || ch == ')') {
                if (!token.empty())
                    c.args.push_back(token);
                token.clear();
            } else {
                token += ch;
            }
        }
        // Resumes behind the closing parenthesis, so words among the arguments are never taken for
        // commands.
        i = j;
        out.push_back(std::move(c));
    }
    return out;
}

// An entry can come into being through a link line alone. dir then stays empty, which marks a
// target that no CMakeLists of the stack defines.
struct Library
{
    std::string dir; // relative to the root
    std::string cmakeFile;
    std::vector<std::pair<std::string, int>> links; // vro_* target, line
};

} // namespace

Layout readLayout(const fs::path &readme)
{
    Layout layout;
    const std::vector<std::string> lines = readLines(readme);
    auto it = std::find(lines.begin(), lines.end(), "## Layout");
    if (it == lines.end()) {
        layout.problems.push_back(readme.filename().string() + ": no \"## Layout\" section");
        return layout;
    }
    // Ends at the next second-level heading. A "### " line doesn't start with "## ", so
    // subsections still belong to the Layout.
    for (++it; it != lines.end() && it->rfind("## ", 0) != 0; ++it) {
        const std::string &line = *it;
        size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        // Only the position in the file sets the order; the number's value is ignored. For "1.
        // `low/`" digits is 1 and the name is looked for at offset 3.
        if (digits > 0 && line.compare(digits, 2, ". ") == 0) {
            const std::string name = folderToken(line, digits + 2);
            if (!name.empty())
                layout.stack.push_back(name);
        } else if (line.rfind("- ", 0) == 0) {
            const std::string name = folderToken(line, 2);
            if (!name.empty())
                layout.outside.push_back(name);
        }
    }
    if (layout.stack.empty())
        layout.problems.push_back(readme.filename().string() + ": the Layout lists no folder stack");
    // One set serves both lists, so a folder that is both in the stack and outside it is reported
    // as well.
    std::set<std::string> seen;
    for (const auto *list : {&layout.stack, &layout.outside})
        for (const std::string &name : *list)
            if (!seen.insert(name).second)
                layout.problems.push_back("the Layout names " + name + "/ twice");
    return layout;
}

std::vector<std::string> check(const fs::path &root)
{
    Layout layout = readLayout(root / "README.md");
    std::vector<std::string> out = layout.problems;
    // Without a stack there are no ranks to compare, so only the README's problems are returned.
    if (layout.stack.empty())
        return out;

    // Position in the stack, 0 at the bottom; a larger rank means a higher folder.
    std::map<std::string, int> rank;
    for (size_t i = 0; i < layout.stack.size(); ++i)
        rank[layout.stack[i]] = int(i);
    const std::set<std::string> outside(layout.outside.begin(), layout.outside.end());

    // The README's Layout and the folder list agree.
    std::set<std::string> present;
    for (const auto &entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // A CMakeCache.txt identifies a build tree whatever its folder is called; such folders
        // need no entry in the Layout.
        if (!entry.is_directory() || skippedDir(name) || name == "build"
            || fs::exists(entry.path() / "CMakeCache.txt"))
            continue;
        present.insert(name);
        if (!rank.count(name) && !outside.count(name))
            out.push_back(name + "/: a top-level folder the README's Layout does not name");
    }
    for (const auto *list : {&layout.stack, &layout.outside})
        for (const std::string &name : *list)
            if (!present.count(name))
                out.push_back(name + "/: named in the README's Layout but not in the tree");

    auto topOf = [](const std::string &rel) { return rel.substr(0, rel.find('/')); };

    // One walk of the stack: its CMakeLists and its sources.
    std::vector<fs::path> cmakeFiles, sources;
    for (const std::string &top : layout.stack) {
        if (!present.count(top))
            continue;
        // Folders outside the stack aren't walked, so a suite under tests/ may include from any
        // level.
        for (const fs::path &file : walk(root / top, [](const fs::path &p) {
                 return p.filename() == "CMakeLists.txt" || isSource(p);
             }))
            (file.filename() == "CMakeLists.txt" ? cmakeFiles : sources).push_back(file);
    }

    // Folder libraries: every CMakeLists in the stack that defines one.
    std::map<std::string, Library> libraries; // by target
    std::map<std::string, std::string> libraryOfDir; // dir -> first target defined there
    for (const fs::path &file : cmakeFiles) {
        const std::string rel = relativePath(file, root);
        const std::string dir = relativePath(file.parent_path(), root);
        for (const Command &c : readCommands(file)) {
            const bool defines = (c.name == "vro_add_folder_library" || c.name == "add_library") && !c.args.empty()
                                 && c.args[0].rfind("vro_", 0) == 0;
            if (defines) {
                // The entry may already exist from a link line read earlier. Filling it in place
                // keeps the links gathered so far.
                Library &lib = libraries[c.args[0]];
                lib.dir = dir;
                lib.cmakeFile = rel;
                libraryOfDir.emplace(dir, c.args[0]);
            }
            // The defining call is searched for links too, because its LIBS arguments name them.
            // Keywords such as PRIVATE drop out for lack of the vro_ prefix.
            if ((defines || c.name == "target_link_libraries") && !c.args.empty()) {
                Library &lib = libraries[c.args[0]];
                for (size_t a = 1; a < c.args.size(); ++a)
                    if (c.args[a].rfind("vro_", 0) == 0)
                        lib.links.emplace_back(c.args[a], c.line);
            }
        }
    }
    // Climbs from the file to the nearest folder that defines a library: low/part/Part.h belongs
    // to vro_low_part, low/Low.h to vro_low. Each round removes one path segment, and with none
    // left the result is empty.
    auto libraryOf = [&](const std::string &rel) -> std::string {
        std::string dir = rel;
        while (true) {
            const size_t slash = dir.rfind('/');
            if (slash == std::string::npos)
                return {};
            dir.erase(slash);
            const auto it = libraryOfDir.find(dir);
            if (it != libraryOfDir.end())
                return it->second;
        }
    };

    // Includes point down the stack; note which library includes which.
    std::map<std::pair<std::string, std::string>, std::string> libraryEdges; // -> first include
    for (const fs::path &file : sources) {
        const std::string rel = relativePath(file, root);
        const std::string top = topOf(rel);
        const std::string from = libraryOf(rel);
        const std::vector<std::string> lines = readLines(file);
        for (size_t n = 0; n < lines.size(); ++n) {
            const std::string path = includedPath(lines[n]);
            // Skips lines that aren't includes, for which the path is empty, and names without a
            // folder such as <vector>.
            if (path.find('/') == std::string::npos)
                continue;
            const std::string target = topOf(path);
            // Only paths that name an existing file from the root are judged; one that merely
            // begins with a known folder name is passed over.
            if ((!rank.count(target) && !outside.count(target)) || !fs::is_regular_file(root / path))
                continue;
            const std::string where = rel + ":" + std::to_string(n + 1);
            // Has to come before the rank comparison: outside folders have no rank, and
            // rank[target] would insert them with 0, the bottom.
            if (outside.count(target)) {
                out.push_back(where + ": includes \"" + path + "\" of " + target
                              + "/, which is outside the folder stack");
                continue;
            }
            // With low at 0 and high at 1, an include of high/ from low/ compares 1 > 0 and is
            // reported. Equal ranks pass.
            if (rank[target] > rank[top]) {
                out.push_back(where + ": includes \"" + path + "\" of " + target + "/, which is above " + top
                              + "/ in the README's Layout");
                continue;
            }
            const std::string to = libraryOf(path);
            // emplace keeps the first include for each pair of libraries, which becomes the
            // example in the cycle message.
            if (!from.empty() && !to.empty() && from != to)
                libraryEdges.emplace(std::make_pair(from, to), where + " includes \"" + path + "\"");
        }
    }

    // No two folder libraries include each other, directly or round a cycle.
    std::map<std::string, std::vector<std::string>> next;
    for (const auto &[edge, example] : libraryEdges)
        next[edge.first].push_back(edge.second);
    // Tarjan's algorithm: index is the order of first visit, low the smallest index known to be
    // reachable through libraries still on the stack.
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    int counter = 0;
    std::function<void(const std::string &)> visit = [&](const std::string &v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack.insert(v);
        // next[v] may insert an empty list for a library without outgoing edges. That is harmless
        // to the loop over next that calls visit, since inserting into a std::map leaves iterators
        // and references valid.
        for (const std::string &w : next[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        // v can reach an earlier library, so it stays on the stack until that component's root
        // pops it.
        if (low[v] != index[v])
            return;
        std::vector<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.push_back(w);
        } while (w != v);
        // Edges from a library to itself are never recorded, so a component of one holds no cycle.
        if (component.size() < 2)
            return;
        std::sort(component.begin(), component.end());
        std::ostringstream text;
        text << "folder libraries include each other:";
        const std::set<std::string> members(component.begin(), component.end());
        for (const auto &[edge, example] : libraryEdges)
            if (members.count(edge.first) && members.count(edge.second))
                text << "\n  " << libraries[edge.first].dir << "/ -> " << libraries[edge.second].dir
                     << "/: " << example;
        out.push_back(text.str());
    };
    for (const auto &[name, targets] : next)
        if (!index.count(name))
            visit(name);

    // Link lines point down like the includes.
    for (const auto &[name, lib] : libraries) {
        // No defining CMakeLists was found for this target, so it has no folder to rank.
        if (lib.dir.empty())
            continue;
        const std::string top = topOf(lib.dir);
        for (const auto &[linked, line] : lib.links) {
            const auto it = libraries.find(linked);
            if (it == libraries.end() || it->second.dir.empty())
                continue;
            const std::string target = topOf(it->second.dir);
            // Links between libraries of the same top folder have equal ranks and pass in either
            // direction.
            if (rank.count(top) && rank.count(target) && rank[target] > rank[top])
                out.push_back(lib.cmakeFile + ":" + std::to_string(line) + ": " + name + " links " + linked + " of "
                              + target + "/, which is above " + top + "/ in the README's Layout");
        }
    }
    return out;
}

} // namespace layering
