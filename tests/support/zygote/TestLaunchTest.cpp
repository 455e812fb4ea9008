// The launcher CTest runs every test through, and the servers it starts: a
// test forked from a server gets what a directly started one would, and its
// end reaches CTest the same way.
#include "support/WaitUntil.h"
#include "support/zygote/ZygoteProtocol.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What one run left behind. The status stays -1 when the shell ran out of time or printed no
// status line, so such a run cannot pass for an exit with 0.
struct Launched {
    int status = -1; // as the shell reports it: the exit code, or 128 + the signal
    QString out;
    QString err;
    qint64 launcherPid = 0;
};

// Builds on the suite's own environment and overrides three names. With zygote "0" the launcher
// runs the probe directly; with "1" it may use a server, whatever the suite itself was started
// with.
QProcessEnvironment probeEnv(const QString &action, const QString &zygote = QStringLiteral("1"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VRO_PROBE"), action);
    env.insert(QStringLiteral("VRO_PROBE_MARK"), QStringLiteral("carried"));
    env.insert(QStringLiteral("VRO_TEST_ZYGOTE"), zygote);
    return env;
}

// The launcher under a shell, which reports a signal the way CTest sees it.
Launched launch(const QString &action, const QString &dir, const QString &zygote = QStringLiteral("1"))
{
    QProcess p;
    p.setProcessEnvironment(probeEnv(action, zygote));
    p.setWorkingDirectory(dir);
    // The two paths arrive as $0 and $1, so no path is parsed as shell text. The shell's own lines
    // go to standard error, which leaves standard output to the probe. It stays alive as the
    // launcher's parent, and its pid is what the tests compare with the probe's ppid.
    const QString script =
        QStringLiteral("echo \"shell=$$\" >&2; \"$0\" \"$1\" --gtest_filter=Probe.Act; echo \"status=$?\" >&2");
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), script, QStringLiteral(VRO_TEST_LAUNCHER_PATH), QStringLiteral(VRO_LAUNCH_PROBE_PATH)});
    Launched r;
    // On a time-out the shell is killed and waited for, and the caller gets the defaults: status
    // -1 and no output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    const auto m = QRegularExpression(QStringLiteral("status=(\\d+)")).match(r.err);
    if (m.hasMatch())
        r.status = m.captured(1).toInt();
    return r;
}

// Reads name=number from the probe's or the shell's output, or gives -1 if it is absent. The word
// boundary keeps names apart: in "pid=12 ppid=7", asking for pid gives 12, because the "pid"
// inside "ppid" does not start a word.
long field(const QString &out, const QString &name)
{
    const auto m = QRegularExpression(QStringLiteral("\\b%1=(-?\\d+)").arg(name)).match(out);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

} // namespace

TEST(TestLaunch, AServedTestGetsItsArgumentsEnvironmentFolderAndStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The first run may have to start the server; the second normally finds it waiting. Both ways
    // in have to give the test the same surroundings.
    const Launched first = launch(QStringLiteral("report"), dir.path());
    const Launched second = launch(QStringLiteral("report"), dir.path());
    for (const Launched *r : {&first, &second}) {
        EXPECT_EQ(r->status, 0) << r->err.toStdString();
        // The space after the path is the one the probe prints before "mark=", so a longer path
        // with the same beginning does not match.
        EXPECT_TRUE(r->out.contains(QStringLiteral("cwd=") + dir.path() + QLatin1Char(' '))) << r->out.toStdString();
        EXPECT_TRUE(r->out.contains(QStringLiteral("mark=carried"))) << r->out.toStdString();
        EXPECT_TRUE(r->out.contains(QStringLiteral("arg=--gtest_filter=Probe.Act"))) << r->out.toStdString();
        EXPECT_TRUE(r->out.contains(QStringLiteral("[       OK ] Probe.Act")));
        EXPECT_FALSE(r->out.contains(QStringLiteral("leaked=")));
        EXPECT_TRUE(r->err.contains(QStringLiteral("to standard error")));
        // Its own process group, so a time-out's kill reaches what it started.
        EXPECT_EQ(field(r->out, QStringLiteral("pgid")), field(r->out, QStringLiteral("pid")));
    }
    // Both came from one server, not from the shell's launcher.
    EXPECT_NE(field(first.out, QStringLiteral("ppid")), field(first.err, QStringLiteral("shell")));
    // The probe's parent is the process that forked it. Equal parents and different pids mean one
    // server made a new process for each run.
    EXPECT_EQ(field(first.out, QStringLiteral("ppid")), field(second.out, QStringLiteral("ppid")));
    EXPECT_NE(field(first.out, QStringLiteral("pid")), field(second.out, QStringLiteral("pid")));
}

TEST(TestLaunch, WithoutServersTheLauncherBecomesTheTest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The launcher replaces itself through execv, which keeps its pid, so the shell stays the
    // parent of what is now the probe.
    const Launched r = launch(QStringLiteral("report"), dir.path(), QStringLiteral("0"));
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("mark=carried")));
    // The shell's child is the probe itself.
    EXPECT_EQ(field(r.out, QStringLiteral("ppid")), field(r.err, QStringLiteral("shell")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("[       OK ] Probe.Act")));
}

// Served, the wait status travels in the 'X' answer and the launcher exits with the same code or
// raises the same signal on itself. For "signal:9" the shell then reports 128 + 9 = 137, just as
// it does when the probe is run directly.
TEST(TestLaunch, TheTestsEndReachesTheCallerAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *action;
        int status;
    } cases[] = {
        {"report", 0},
        {"exit:3", 3},
        {"exit:1", 1},
        {"signal:6", 128 + SIGABRT},
        {"signal:15", 128 + SIGTERM},
        {"signal:9", 128 + SIGKILL},
    };
    for (const auto &c : cases)
        for (const char *zygote : {"1", "0"}) {
            const Launched r = launch(QString::fromLatin1(c.action), dir.path(), QString::fromLatin1(zygote));
            EXPECT_EQ(r.status, c.status) << c.action << " served=" << zygote << "\n" << r.err.toStdString();
        }
}

TEST(TestLaunch, KillingTheLauncherKillsTheServedTest)
{
    // No shell here: processId() has to be the launcher's, so that kill() below hits the launcher
    // and nothing in between.
    QProcess p;
    p.setProcessEnvironment(probeEnv(QStringLiteral("sleep")));
    p.start(QStringLiteral(VRO_TEST_LAUNCHER_PATH), {QStringLiteral(VRO_LAUNCH_PROBE_PATH), QStringLiteral("--gtest_filter=Probe.Act")});
    ASSERT_TRUE(p.waitForStarted());
    QString out;
    ASSERT_TRUE(VRO::test::waitUntil(
        [&] {
            // The short wait lets QProcess collect output without an event loop. The text is
            // accumulated because "pid=" and "sleeping" may come in separate pieces.
            p.waitForReadyRead(50);
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
            return out.contains(QStringLiteral("sleeping"));
        },
        30000))
        << out.toStdString();
    const pid_t test = pid_t(field(out, QStringLiteral("pid")));
    ASSERT_GT(test, 0);
    // Had the launcher run the probe directly, both would share one pid and the kill would prove
    // nothing about the server.
    ASSERT_NE(qint64(test), p.processId()) << "the test was not served";
    // SIGKILL cannot be handled, so the launcher forwards nothing. The closing of its connection
    // is the server's only sign.
    p.kill(); // what CTest does at a time-out
    p.waitForFinished();
    // The server kills and reaps it: no process of that number is left.
    EXPECT_TRUE(VRO::test::waitUntil([test] { return kill(test, 0) != 0 && errno == ESRCH; }, 10000));
}

// The server reads its requests from a socket only this user can reach; a
// request that does not parse is refused and the server goes on serving.
TEST(TestLaunch, TheServerRefusesDamagedRequestsAndServesTheNext)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Makes sure a server is listening before the raw connects below, and records which one
    // through the probe's ppid.
    const Launched before = launch(QStringLiteral("report"), dir.path());
    ASSERT_EQ(before.status, 0) << before.err.toStdString();

    QProcess namer;
    // Asking the launcher for the name avoids a second copy of its hashing here; trimmed() drops
    // the newline it prints.
    namer.start(QStringLiteral(VRO_TEST_LAUNCHER_PATH), {QStringLiteral("--server-name"), QStringLiteral(VRO_LAUNCH_PROBE_PATH)});
    ASSERT_TRUE(namer.waitForFinished());
    const QByteArray name = namer.readAllStandardOutput().trimmed();
    ASSERT_FALSE(name.isEmpty());

    // The size of 6 counts the zero that ends "VROZ1", so the length is passed explicitly.
    const std::string magic(VRO_ZYGOTE_MAGIC, VRO_ZYGOTE_MAGIC_SIZE);
    // Two 32-bit counts in the machine's own byte order, as the parser copies them out: counts(1,
    // 0) is one argument and no environment.
    auto counts = [](uint32_t argc, uint32_t envc) {
        std::string s(8, '\0');
        std::memcpy(s.data(), &argc, 4);
        std::memcpy(s.data() + 4, &envc, 4);
        return s;
    };
    // The closing zero is added as a string of length one, because appending a "\0" literal would
    // add nothing.
    const std::string cwd = dir.path().toStdString() + std::string(1, '\0');
    const std::string probe = std::string(VRO_LAUNCH_PROBE_PATH) + std::string(1, '\0');
    // Each case but the last breaks one rule of the byte layout. "short header" is 6 + 3 = 9 bytes
    // where 14 are needed; "more arguments than sent" promises three and holds one. "no streams"
    // is well formed, but comes without descriptors.
    const struct {
        const char *what;
        std::string bytes;
        bool streams;
    } cases[] = {
        {"empty", std::string(), true},
        {"wrong magic", std::string("VROZ9", 6) + counts(1, 0) + cwd + probe, true},
        {"short header", magic + std::string(3, '\1'), true},
        {"no arguments", magic + counts(0, 0) + cwd, true},
        {"more arguments than sent", magic + counts(3, 0) + cwd + probe, true},
        {"huge counts", magic + counts(0xffffffffu, 0xffffffffu) + cwd + probe, true},
        {"unterminated string", magic + counts(1, 0) + cwd + std::string(VRO_LAUNCH_PROBE_PATH), true},
        {"bytes after the last string", magic + counts(1, 0) + cwd + probe + "tail", true},
        {"no streams", magic + counts(1, 0) + cwd + probe, false},
    };
    for (const auto &c : cases) {
        // A socket that could not be made fails the connect below.
        const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The first byte of sun_path stays zero, which marks an abstract name. The length given to
        // connect() ends right after the name, since further zeros would count as part of it.
        std::memcpy(addr.sun_path + 1, name.constData(), size_t(name.size()));
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr *>(&addr), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())), 0)
            << c.what;
        int fds[3] = {0, 1, 2};
        char control[CMSG_SPACE(sizeof fds)] = {};
        iovec iov{const_cast<char *>(c.bytes.data()), c.bytes.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        if (c.streams) {
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr *h = CMSG_FIRSTHDR(&msg);
            h->cmsg_level = SOL_SOCKET;
            h->cmsg_type = SCM_RIGHTS;
            h->cmsg_len = CMSG_LEN(sizeof fds);
            std::memcpy(CMSG_DATA(h), fds, sizeof fds);
        }
        ASSERT_EQ(sendmsg(s, &msg, MSG_NOSIGNAL), ssize_t(c.bytes.size())) << c.what;
        // Refused: the server closes without starting anything.
        vro_zygote_answer a{};
        // A result of 0 is the end of the connection. An accepted request would bring an 8-byte
        // 'P' answer instead.
        EXPECT_EQ(recv(s, &a, sizeof a, 0), 0) << c.what << " answered '" << a.kind << "'";
        close(s);
    }

    const Launched after = launch(QStringLiteral("report"), dir.path());
    EXPECT_EQ(after.status, 0) << after.err.toStdString();
    // The same parent as before the damaged requests: the server lived through them and was not
    // replaced.
    EXPECT_EQ(field(after.out, QStringLiteral("ppid")), field(before.out, QStringLiteral("ppid")));
}
