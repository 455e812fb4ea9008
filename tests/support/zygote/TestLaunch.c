/* vro_test_launch <test program> [arguments]: runs one test the way CTest
 * would, through the program's pre-loaded server when one can be had (see
 * ZygoteProtocol.h), and ends with the test's own exit status or signal.
 *
 * It runs the program directly when VRO_TEST_ZYGOTE=0, when the tests are
 * only being listed (the build does that, and a server would outlive it),
 * and whenever a server cannot be reached or refuses before the test has
 * started. Once the test runs, a signal CTest sends reaches the test's whole
 * process group; when CTest kills this launcher outright, the server sees
 * the connection close and kills the group itself. */
#define _GNU_SOURCE
#include "ZygoteProtocol.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static volatile pid_t test_pid = 0;

static void forward(int sig)
{
    if (test_pid > 0)
        kill(-test_pid, sig);
}

static __attribute__((noreturn)) void run_directly(char **target)
{
    execv(target[0], target);
    fprintf(stderr, "vro_test_launch: cannot run %s: %s\n", target[0], strerror(errno));
    _exit(127);
}

static uint64_t fnv(uint64_t h, const void *data, size_t n)
{
    const unsigned char *p = data;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

/* The server's name follows the program file: a rebuilt program gets a new
 * server, and the old one runs out its idle time. */
static int server_name(const char *program, char *name, size_t size)
{
    char real[PATH_MAX];
    struct stat st;
    if (!realpath(program, real) || stat(real, &st) != 0)
        return -1;
    uint64_t h = 14695981039346656037ull;
    h = fnv(h, real, strlen(real));
    h = fnv(h, &st.st_dev, sizeof st.st_dev);
    h = fnv(h, &st.st_ino, sizeof st.st_ino);
    h = fnv(h, &st.st_size, sizeof st.st_size);
    h = fnv(h, &st.st_mtim, sizeof st.st_mtim);
    int n = snprintf(name, size, "vro-test-zygote/%u/%016llx", (unsigned)getuid(), (unsigned long long)h);
    return n > 0 && (size_t)n < size ? 0 : -1;
}

static int address_of(const char *name, struct sockaddr_un *addr, socklen_t *len)
{
    size_t n = strlen(name);
    if (n + 1 > sizeof addr->sun_path)
        return -1;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    memcpy(addr->sun_path + 1, name, n); /* abstract: no file to clean up */
    *len = (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + n);
    return 0;
}

/* A server of another user could answer anything: only our own counts. */
static int connect_to(const struct sockaddr_un *addr, socklen_t len)
{
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    if (connect(s, (const struct sockaddr *)addr, len) != 0) {
        close(s);
        return -1;
    }
    struct ucred peer;
    socklen_t plen = sizeof peer;
    if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &plen) != 0 || peer.uid != getuid()) {
        close(s);
        return -1;
    }
    return s;
}

static void start_server(const char *program, const char *name)
{
    pid_t first = fork();
    if (first < 0)
        return;
    if (first == 0) {
        /* Detached, with no stream of ours: CTest waits for the test's
         * streams to close, and the server outlives the test. */
        setsid();
        pid_t second = fork();
        if (second != 0)
            _exit(0);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
            for (int fd = 3; fd < 4096; ++fd)
                close(fd);
        setenv(VRO_ZYGOTE_SERVE_ENV, name, 1);
        execl(program, program, (char *)NULL);
        _exit(127);
    }
    while (waitpid(first, NULL, 0) < 0 && errno == EINTR) {
    }
}

static int append(char *buf, size_t *used, const char *text)
{
    size_t n = strlen(text) + 1;
    if (*used + n > VRO_ZYGOTE_MAX_REQUEST)
        return -1;
    memcpy(buf + *used, text, n);
    *used += n;
    return 0;
}

static int send_request(int s, char **target, int count)
{
    static char buf[VRO_ZYGOTE_MAX_REQUEST];
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return -1;
    uint32_t envc = 0;
    for (char **e = environ; *e; ++e)
        ++envc;
    uint32_t argc = (uint32_t)count;
    size_t used = 0;
    memcpy(buf, VRO_ZYGOTE_MAGIC, VRO_ZYGOTE_MAGIC_SIZE);
    used += VRO_ZYGOTE_MAGIC_SIZE;
    memcpy(buf + used, &argc, sizeof argc);
    used += sizeof argc;
    memcpy(buf + used, &envc, sizeof envc);
    used += sizeof envc;
    if (append(buf, &used, cwd) != 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (append(buf, &used, target[i]) != 0)
            return -1;
    for (char **e = environ; *e; ++e)
        if (append(buf, &used, *e) != 0)
            return -1;

    int fds[3] = {0, 1, 2};
    char control[CMSG_SPACE(sizeof fds)];
    memset(control, 0, sizeof control);
    struct iovec iov = {buf, used};
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    struct cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    memcpy(CMSG_DATA(c), fds, sizeof fds);
    ssize_t sent;
    do
        sent = sendmsg(s, &msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == (ssize_t)used ? 0 : -1;
}

static int read_answer(int s, struct vro_zygote_answer *answer)
{
    for (;;) {
        ssize_t n = recv(s, answer, sizeof *answer, 0);
        if (n == (ssize_t)sizeof *answer)
            return 0;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

static void sleep_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: vro_test_launch <test program> [arguments]\n");
        return 64;
    }
    /* For the launcher's own suite: the name a program's server listens on. */
    if (argc == 3 && strcmp(argv[1], "--server-name") == 0) {
        char name[96];
        if (server_name(argv[2], name, sizeof name) != 0)
            return 1;
        printf("%s\n", name);
        return 0;
    }
    char **target = argv + 1;
    const char *choice = getenv("VRO_TEST_ZYGOTE");
    if (choice && strcmp(choice, "0") == 0)
        run_directly(target);
    for (int i = 2; i < argc; ++i)
        if (strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            run_directly(target);

    char name[96];
    struct sockaddr_un addr;
    socklen_t len;
    if (server_name(target[0], name, sizeof name) != 0 || address_of(name, &addr, &len) != 0)
        run_directly(target);

    int s = connect_to(&addr, len);
    if (s < 0) {
        start_server(target[0], name);
        /* Loading the program takes a fraction of a second; a server that
         * has not come up by then is not coming. */
        for (int waited = 0; s < 0 && waited < 10000; waited += 10) {
            sleep_ms(10);
            s = connect_to(&addr, len);
        }
        if (s < 0)
            run_directly(target);
    }

    /* Until the test runs, anything going wrong leaves the direct run; a
     * server that does not answer within a while counts as wrong. */
    struct timeval limit = {30, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct vro_zygote_answer answer;
    if (send_request(s, target, argc - 1) != 0 || read_answer(s, &answer) != 0 || answer.kind != 'P') {
        close(s);
        run_directly(target);
    }
    test_pid = answer.value;
    struct timeval forever = {0, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = forward;
    sigemptyset(&sa.sa_mask);
    const int forwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};
    for (size_t i = 0; i < sizeof forwarded / sizeof forwarded[0]; ++i)
        sigaction(forwarded[i], &sa, NULL);

    if (read_answer(s, &answer) != 0 || answer.kind != 'X') {
        fprintf(stderr, "vro_test_launch: the server of %s went away while the test ran\n", target[0]);
        return 1;
    }
    const int status = answer.value;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        /* End as the test did, so CTest reports the same signal. The test
         * wrote its own core, if any. */
        const int sig = WTERMSIG(status);
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, NULL);
        raise(sig);
        return 128 + sig;
    }
    return 1;
}
