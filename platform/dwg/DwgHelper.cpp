/*
 * Finds node and the helper script, runs the script on one drawing in a child process and gathers
 * what it prints. The two find functions return an empty string when nothing usable is there, and
 * runHelper turns either empty path into Missing. The run itself goes through a pipe: spawn, read
 * until end of file, deadline or size limit, then reap the child and set the status. Output
 * survives only in a run that ended by end of file or a read error; a timeout or an oversized
 * output clears it.
 */
#include "platform/dwg/DwgHelper.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace VRO::DwgModel {
namespace {

bool isFile(const std::string &path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExecutable(const std::string &path) { return isFile(path) && ::access(path.c_str(), X_OK) == 0; }

std::string programFolder()
{
    std::vector<char> buf(4096);
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    std::string path(buf.data(), static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A helper folder counts only with its library installed, so a checkout
// without `npm ci` reads as missing rather than failing inside node.
std::string scriptIn(const std::string &folder)
{
    if (folder.empty())
        return {};
    const std::string script = folder + "/read-dwg.mjs";
    if (isFile(script) && isFile(folder + "/node_modules/@mlightcad/libredwg-web/package.json"))
        return script;
    return {};
}

} // namespace

std::string findNode()
{
    // A variable that is set settles the matter: if it names nothing executable the result is
    // empty, and $PATH is not tried.
    if (const char *env = std::getenv("VRO_DWG_NODE"))
        return isExecutable(env) ? std::string(env) : std::string();
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Empty entries, as in "/usr/bin::/bin", are skipped, so the current folder is not
        // searched.
        if (!dir.empty() && isExecutable(dir + "/node"))
            return dir + "/node";
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return {};
}

std::string findHelperScript()
{
    if (const char *env = std::getenv("VRO_DWG_HELPER"))
        return scriptIn(env);
    if (std::string s = scriptIn(programFolder() + "/dwg-helper"); !s.empty())
        return s;
#ifdef VRO_DWG_HELPER_SOURCE_DIR
    return scriptIn(VRO_DWG_HELPER_SOURCE_DIR);
#else
    return {};
#endif
}

HelperRun runHelper(const std::string &node, const std::string &script, const std::string &drawing,
                    const HelperLimits &limits)
{
    HelperRun run;
    if (node.empty() || script.empty()) {
        run.status = HelperRun::Status::Missing;
        return run;
    }
    int pipeFds[2];
    // Both ends close on exec, so the helper holds just the copy placed on its standard output.
    // The parent closes its own write end after the spawn; otherwise the read below would not see
    // end of file.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so a timeout ends node and anything it started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    // --liftoff-only: the optimising WebAssembly compiler costs seconds and
    // gigabytes per file; the baseline one reads a drawing in well under that.
    const std::string heap = "--max-old-space-size=" + std::to_string(limits.heapMegabytes);
    // argv points into these strings, so the vector must stay unchanged until the spawn has
    // returned.
    std::vector<std::string> args = {node, "--liftoff-only", heap, script, drawing};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, node.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        run.status = HelperRun::Status::Missing;
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    bool timedOut = false, tooLarge = false;
    std::vector<char> buf(1 << 16);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        // Waits at most one second at a time, then the loop measures the time left against the
        // deadline again.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(pipeFds[0], buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Checked before appending, so the collected output does not grow past the limit.
        if (run.output.size() + static_cast<size_t>(n) > limits.maxOutputBytes) {
            tooLarge = true;
            break;
        }
        run.output.append(buf.data(), static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // The negative id addresses the whole process group made at spawn.
    if (timedOut || tooLarge)
        ::kill(-pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // Reaps the child, trying again when a signal interrupts the wait, and fetches its resource
    // usage along with its exit status.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKilobytes = usage.ru_maxrss;
    if (timedOut) {
        run.status = HelperRun::Status::TimedOut;
        run.output.clear();
    } else if (tooLarge) {
        run.status = HelperRun::Status::TooLarge;
        run.output.clear();
    } else {
        // Ok means that the run was completed, not that the helper succeeded: a non-zero exit code
        // also arrives with Ok, and an end by signal gives -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.status = HelperRun::Status::Ok;
    }
    return run;
}

std::string readErrorNames(int code)
{
    static const char *const names[14] = {"WRONGCRC",         "NOTYETSUPPORTED", "UNHANDLEDCLASS", "INVALIDTYPE",
                                          "INVALIDHANDLE",    "INVALIDEED",      "VALUEOUTOFBOUNDS",
                                          "CLASSESNOTFOUND",  "SECTIONNOTFOUND", "PAGENOTFOUND",
                                          "INTERNALERROR",    "INVALIDDWG",      "IOERROR",        "OUTOFMEM"};
    std::string list;
    // Code 5 has bits 0 and 2 set and gives "WRONGCRC, UNHANDLEDCLASS". Bits above 13 are ignored,
    // and 0 gives an empty string.
    for (int bit = 0; bit < 14; ++bit) {
        if (!(code & (1 << bit)))
            continue;
        if (!list.empty())
            list += ", ";
        list += names[bit];
    }
    return list;
}

} // namespace VRO::DwgModel
