// A test program the launcher's suite runs through the launcher: what its
// one test does comes from VRO_PROBE (report, exit:<code>, signal:<number>,
// sleep), so the suite can see what a test started from a server is given
// and how its end reaches the launcher's caller.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

extern char **environ;

TEST(Probe, Act)
{
    const char *what = std::getenv("VRO_PROBE");
    const std::string action = what ? what : "report";
    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const char *mark = std::getenv("VRO_PROBE_MARK");
    std::printf("pid=%d ppid=%d pgid=%d cwd=%s mark=%s\n", int(getpid()), int(getppid()), int(getpgrp()), cwd,
                mark ? mark : "");
    for (const std::string &arg : testing::internal::GetArgvs())
        std::printf("arg=%s\n", arg.c_str());
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "VRO_TEST_ZYGOTE_SERVE=", 22) == 0)
            std::printf("leaked=%s\n", *e);
    std::fprintf(stderr, "to standard error\n");
    std::fflush(nullptr);
    if (action.rfind("exit:", 0) == 0)
        std::_Exit(std::atoi(action.c_str() + 5));
    if (action.rfind("signal:", 0) == 0) {
        std::signal(std::atoi(action.c_str() + 7), SIG_DFL);
        std::raise(std::atoi(action.c_str() + 7));
    }
    if (action == "sleep") {
        std::printf("sleeping\n");
        std::fflush(nullptr);
        // Stays until it is killed, or a minute at most.
        sigset_t none;
        sigemptyset(&none);
        sigaddset(&none, SIGUSR1);
        sigprocmask(SIG_BLOCK, &none, nullptr);
        const timespec bound{60, 0};
        sigtimedwait(&none, nullptr, &bound);
    }
}
