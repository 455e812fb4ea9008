/*
 * Turns a loaded test program into a server that forks one child for each test a launcher asks
 * for. serveTestsIfAsked takes the socket name from the environment and enters serve, whose loop
 * first settles children that ended or lost their launcher, then accepts connections. A request
 * passes through receive and parseTestRequest before the fork; in the child becomeTest puts the
 * streams, folder, environment and arguments in place, and control returns to the caller as in a
 * fresh start. The job list ties each child to its launcher's connection. It has to run while the
 * process has a single thread, or every request is turned away.
 */
#include "ZygoteServer.h"

#include "ZygoteProtocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VRO::test {
namespace {

// One running child. It stays listed after its launcher is gone, until it has been reaped.
struct Job {
    int conn = -1;  // the launcher; -1 once it is gone
    int pidfd = -1; // readable when the child ends; -1 where the kernel has none
    pid_t pid = 0;
};

// Holds the received descriptors without a destructor, so whoever has a Request must call closeFds
// on every way out.
struct Request : TestRequest {
    int fds[3] = {-1, -1, -1};
};

// The steady clock, so that setting the system time cannot stretch or cut the idle time.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void closeFds(Request &r)
{
    for (int &fd : r.fds)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
}

// Takes one zero-terminated string and moves p past its zero: from "ab\0c" it gives "ab" and
// leaves p at 'c'. Without a zero before end it fails and leaves p where it was.
bool readString(const char *&p, const char *end, std::string &out)
{
    const void *zero = std::memchr(p, 0, size_t(end - p));
    if (!zero)
        return false;
    out.assign(p, static_cast<const char *>(zero));
    p = static_cast<const char *>(zero) + 1;
    return true;
}

// Linux lists each thread of the process as an entry here. A failure gives -1, which serve treats
// like extra threads.
int threadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count;
}

// A request that does not parse is refused: the launcher then runs the
// program itself.
bool receive(int conn, Request &r)
{
    // Static because requests are read one at a time. The spare byte leaves the largest permitted
    // request below the buffer's size.
    static std::vector<char> buf(VRO_ZYGOTE_MAX_REQUEST + 1);
    char control[CMSG_SPACE(3 * sizeof(int))];
    iovec iov{buf.data(), buf.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = recvmsg(conn, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    // Descriptors go into r before the checks below, so the caller's closeFds also reaches those
    // of a refused request.
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            int fds[3] = {-1, -1, -1};
            std::memcpy(fds, CMSG_DATA(c), std::min<size_t>(count, 3) * sizeof(int));
            for (size_t i = 0; i < 3; ++i)
                if (r.fds[i] < 0)
                    r.fds[i] = fds[i];
        }
    const bool streams = r.fds[0] >= 0 && r.fds[1] >= 0 && r.fds[2] >= 0;
    // A cut message is refused whole, since its missing end could hold strings or descriptors.
    if (n < 0 || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || !streams)
        return false;
    return parseTestRequest(buf.data(), size_t(n), r);
}

void answer(int conn, char kind, int32_t value)
{
    vro_zygote_answer a{};
    a.kind = kind;
    a.value = value;
    // MSG_NOSIGNAL keeps a vanished launcher from ending the server with SIGPIPE. The result is
    // not needed: poll reports the closed connection.
    send(conn, &a, sizeof a, MSG_NOSIGNAL);
}

// In the child: become the process the launcher would have started.
void becomeTest(Request &r, int &argc, char **&argv)
{
    // A group of its own, numbered like the pid, is what lets both the launcher and the server
    // signal the test and its children through -pid.
    setpgid(0, 0);
    // The death signal covers only a parent that dies after prctl. If the server died just before,
    // the parent has changed, and the child ends itself.
    const pid_t server = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != server)
        _exit(1);
    for (int i = 0; i < 3; ++i) {
        if (dup2(r.fds[i], i) < 0)
            _exit(126);
    }
    closeFds(r);
    // Done after the streams are in place, so the message reaches the launcher's standard error.
    if (chdir(r.cwd.c_str()) != 0) {
        std::fprintf(stderr, "test server: cannot enter %s: %s\n", r.cwd.c_str(), std::strerror(errno));
        _exit(126);
    }
    clearenv();
    for (const auto &e : r.env)
        putenv(strdup(e.c_str())); // the environment keeps the strings for the process's life
    // The strings and the array are copies because r is destroyed when serve returns, while the
    // test goes on using argv.
    auto **args = new char *[r.args.size() + 1];
    for (size_t i = 0; i < r.args.size(); ++i)
        args[i] = strdup(r.args[i].c_str());
    args[r.args.size()] = nullptr;
    argc = int(r.args.size());
    argv = args;
}

// Returns only in the child made for one test; the server itself exits.
void serve(const char *name, int &argc, char **&argv)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t len = std::strlen(name);
    if (len + 1 > sizeof addr.sun_path)
        _exit(0);
    std::memcpy(addr.sun_path + 1, name, len);
    // Non-blocking, so the accept loop below can empty the queue and then return to poll.
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Another launcher's server came first: it serves.
    if (listener < 0
        || bind(listener, reinterpret_cast<sockaddr *>(&addr), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + len))
               != 0
        || listen(listener, 128) != 0)
        _exit(0);

    // fork() copies only the calling thread: a program that started another
    // while loading would hand its tests a process missing it. Such a
    // server turns every launcher away, and each runs its test directly.
    const bool alone = threadCount() == 1;

    std::vector<Job> jobs;
    long long lastActive = nowMs();
    for (;;) {
        bool polling = false; // a child without a process descriptor is looked at now and then
        std::vector<pollfd> fds;
        // The listener is entry 0 and job i has entries 1 + 2i and 2 + 2i: job 1 is at 3 and 4.
        // Poll skips negative descriptors.
        fds.push_back({listener, POLLIN, 0});
        for (const Job &j : jobs) {
            fds.push_back({j.conn, short(j.conn >= 0 ? POLLIN | POLLRDHUP : 0), 0});
            fds.push_back({j.pidfd, short(j.pidfd >= 0 ? POLLIN : 0), 0});
            polling |= j.pidfd < 0;
        }
        // With jobs running there is no time limit. Without any, the wait is the rest of the idle
        // time: 1500 ms after the last activity, 2500 of the 4000 remain.
        int timeout = -1;
        if (jobs.empty()) {
            const long long left = VRO_ZYGOTE_IDLE_MS - (nowMs() - lastActive);
            if (left <= 0)
                _exit(0);
            timeout = int(left);
        }
        if (polling)
            timeout = timeout < 0 ? 20 : std::min(timeout, 20);
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            _exit(1);

        // i advances only when the job stays, because erasing one moves the next into its place.
        for (size_t i = 0; i < jobs.size();) {
            Job &j = jobs[i];
            const pollfd &c = fds[1 + 2 * i];
            const pollfd &d = fds[2 + 2 * i];
            int status = 0;
            // Without a process descriptor this waitpid already reaps the child and fills status;
            // with one, the reaping follows below.
            const bool ended = (j.pidfd >= 0 && (d.revents & POLLIN)) || (j.pidfd < 0 && waitpid(j.pid, &status, WNOHANG) == j.pid);
            if (ended) {
                if (j.pidfd >= 0)
                    while (waitpid(j.pid, &status, 0) < 0 && errno == EINTR) {
                    }
                if (j.conn >= 0) {
                    answer(j.conn, 'X', status);
                    close(j.conn);
                }
                if (j.pidfd >= 0)
                    close(j.pidfd);
                jobs.erase(jobs.begin() + ptrdiff_t(i));
                // Drops the job's two entries too, or later jobs would be matched with the wrong
                // results.
                fds.erase(fds.begin() + ptrdiff_t(1 + 2 * i), fds.begin() + ptrdiff_t(3 + 2 * i));
                lastActive = nowMs();
                continue;
            }
            // The launcher was killed (a CTest time-out): so is the test.
            if (j.conn >= 0 && (c.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) {
                // The child may not have made its group yet, in which case only the second kill
                // finds it. The job remains until a later pass reaps it.
                kill(-j.pid, SIGKILL);
                kill(j.pid, SIGKILL);
                close(j.conn);
                j.conn = -1;
            }
            ++i;
        }

        if (!(fds[0].revents & POLLIN))
            continue;
        for (;;) {
            const int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                break;
            lastActive = nowMs();
            ucred peer{};
            socklen_t plen = sizeof peer;
            // Only launchers of this user may start tests here.
            if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &plen) != 0 || peer.uid != getuid()) {
                close(conn);
                continue;
            }
            // Accepting and closing tells the launcher at once; left in the queue, it would wait
            // out its own time limit.
            if (!alone) {
                close(conn);
                continue;
            }
            // Reading happens in the same loop that watches the jobs, so a silent launcher may
            // hold it up for five seconds at most.
            timeval limit{5, 0};
            setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            Request r;
            if (!receive(conn, r)) {
                closeFds(r);
                close(conn);
                continue;
            }
            // Buffered output would otherwise be copied by fork and could be written twice.
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                // No exec follows, so close-on-exec does not help. A copy kept here would hold
                // other launchers' connections open after the server closes them.
                close(listener);
                for (const Job &j : jobs) {
                    if (j.conn >= 0)
                        close(j.conn);
                    if (j.pidfd >= 0)
                        close(j.pidfd);
                }
                close(conn);
                becomeTest(r, argc, argv);
                return;
            }
            // The server's copies must go, or the test's streams would stay open after it ends.
            closeFds(r);
            if (pid < 0) {
                close(conn);
                continue;
            }
            Job j;
            j.conn = conn;
            j.pid = pid;
            // Gives -1 where the call is unavailable; the loop then checks this child every 20 ms.
            j.pidfd = int(syscall(SYS_pidfd_open, pid, 0));
            answer(conn, 'P', pid);
            jobs.push_back(j);
        }
    }
}

} // namespace

// Accepts a request only if it is whole and exact. The header is 6 + 2 * 4 = 14 bytes; the counts
// start at offset 6, not aligned for uint32_t, hence memcpy. After a failure r may be partly
// filled.
bool parseTestRequest(const char *data, size_t size, TestRequest &r)
{
    const size_t head = VRO_ZYGOTE_MAGIC_SIZE + 2 * sizeof(uint32_t);
    if (size < head || std::memcmp(data, VRO_ZYGOTE_MAGIC, VRO_ZYGOTE_MAGIC_SIZE) != 0)
        return false;
    uint32_t argc = 0, envc = 0;
    std::memcpy(&argc, data + VRO_ZYGOTE_MAGIC_SIZE, sizeof argc);
    std::memcpy(&envc, data + VRO_ZYGOTE_MAGIC_SIZE + sizeof argc, sizeof envc);
    const char *p = data + head;
    const char *end = data + size;
    // Each string takes a byte at least: larger counts cannot be whole.
    if (argc == 0 || argc > size || envc > size || !readString(p, end, r.cwd))
        return false;
    // Sized only after the count was held against the message size, so a false count cannot ask
    // for gigabytes.
    r.args.assign(argc, std::string());
    for (auto &a : r.args)
        if (!readString(p, end, a))
            return false;
    r.env.assign(envc, std::string());
    for (auto &e : r.env)
        if (!readString(p, end, e))
            return false;
    return p == end;
}

void serveTestsIfAsked(int &argc, char **&argv)
{
    const char *name = std::getenv(VRO_ZYGOTE_SERVE_ENV);
    if (!name || !*name)
        return;
    // Copied first, since unsetenv may invalidate what getenv returned. The variable is removed so
    // that it does not reach programs started from here.
    const std::string copy = name;
    unsetenv(VRO_ZYGOTE_SERVE_ENV);
    serve(copy.c_str(), argc, argv);
}

} // namespace VRO::test
