/*
 * Checks the lifecycle log by reading back what it really prints. Most tests redirect the
 * process's standard output into a temporary file, emit marks or spans, then compare the captured
 * lines with their time stamps stripped. Clock and counter tests read values directly through
 * sinceStartMs and counterSnapshot instead. Clock, silencing, log filter and counters outlive a
 * single test, so tests restart or restore what they depend on and use counter names of their own.
 */
#include "diagnostics/lifecycle/Lifecycle.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace VRO;

namespace {

// Redirects standard output into a temporary file while alive.
class StdoutCapture
{
public:
    // Works on the file descriptor, so it catches whatever reaches descriptor-level stdout,
    // whichever API wrote it. The flush comes first because text still buffered from before would
    // otherwise land in the capture.
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = dup(fileno(stdout));
        dup2(m_file.handle(), fileno(stdout));
    }
    ~StdoutCapture() { restore(); }

    // Ends the capture before reading, so anything printed later goes to the real output. The
    // duplicated descriptor shares its offset with m_file, and printing moved it to the end; hence
    // the seek. Empty lines are dropped.
    QStringList lines()
    {
        restore();
        m_file.seek(0);
        const QString text = QString::fromUtf8(m_file.readAll());
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // Runs from both lines() and the destructor; the -1 makes the second call do nothing. The
    // flush must precede dup2, or captured text still in the stdio buffer would go to the real
    // output.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// Text after "[lifecycle] T+<stamp>ms".
QString body(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("^\\[lifecycle\\] T\\+ *\\d+ms(.*)$"));
    const auto m = re.match(line);
    // A line without the expected prefix comes back marked, so the failing comparison shows it in
    // full.
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<malformed: %1>").arg(line);
}

} // namespace

TEST(Lifecycle, MarkFormatsStampAndSeparators)
{
    lifecycle::initClock();
    StdoutCapture capture;
    lifecycle::mark(QStringLiteral("startup: ready"));
    lifecycle::mark(QStringLiteral("store"), QStringLiteral("detail 100%1"));
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 2);
    // The stamp is right-aligned in a field of six characters.
    static const QRegularExpression stampRe(QStringLiteral("^\\[lifecycle\\] T\\+(?= *\\d+ms)([ \\d]{6,})ms  "));
    // Padding counts towards the six: "    12ms" matches, "12ms" does not.
    EXPECT_TRUE(stampRe.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(body(lines[0]), QStringLiteral("  startup: ready"));
    // The percent sequence in the detail is printed as is.
    EXPECT_EQ(body(lines[1]), QStringLiteral("  store  detail 100%1"));
}

TEST(Lifecycle, InitClockRestartsAndClockCounts)
{
    lifecycle::initClock();
    QThread::msleep(40);
    ASSERT_GE(lifecycle::sinceStartMs(), 40);
    // A second start resets the clock rather than leaving it running.
    lifecycle::initClock();
    const long long first = lifecycle::sinceStartMs();
    // Without the restart this reading would still include the 40 ms slept above.
    EXPECT_LT(first, 40);
    QThread::msleep(20);
    EXPECT_GE(lifecycle::sinceStartMs(), first + 20);
}

TEST(Lifecycle, SpanPrintsBeginAndOneEnd)
{
    StdoutCapture capture;
    {
        lifecycle::Span span(QStringLiteral("store close"), QString());
        span.end(QStringLiteral("42"));
        // Only the first end may print. If this call or the destructor printed too, the four lines
        // expected below would become five or six.
        span.end(QStringLiteral("again"));
    }
    {
        // The inner scope makes the destructor print its end line before lines() stops the
        // capture.
        lifecycle::Span implicit(QStringLiteral("scoped"), QStringLiteral("d"));
    }
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(body(lines[0]), QStringLiteral("  store close  begin"));
    static const QRegularExpression endRe(QStringLiteral("^  store close  end  \\(\\d+\\.\\d\\d ms\\)  42$"));
    EXPECT_TRUE(endRe.match(body(lines[1])).hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(body(lines[2]), QStringLiteral("  scoped  begin  d"));
    static const QRegularExpression implicitRe(QStringLiteral("^  scoped  end  \\(\\d+\\.\\d\\d ms\\)$"));
    EXPECT_TRUE(implicitRe.match(body(lines[3])).hasMatch()) << lines[3].toStdString();
}

TEST(Lifecycle, CategoryRuleSilencesLinesButNotCounters)
{
    QLoggingCategory::setFilterRules(QStringLiteral("vro.lifecycle.info=false"));
    StdoutCapture capture;
    lifecycle::mark(QStringLiteral("silent"));
    {
        lifecycle::Span span(QStringLiteral("silent span"));
    }
    lifecycle::count("test.silent", 3);
    const QStringList lines = capture.lines();
    // Filter rules apply to the whole process, so they are reset before the checks.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lifecycle::counterSnapshot().value(QStringLiteral("test.silent")).count, 3);
}

TEST(Lifecycle, SilencedLogPrintsNothingUntilLifted)
{
    StdoutCapture capture;
    lifecycle::setSilenced(true);
    lifecycle::mark(QStringLiteral("job output only"));
    {
        // Scoped so that the span also ends while silenced; ending after the lift, it would add a
        // second line.
        lifecycle::Span span(QStringLiteral("silent span"));
    }
    lifecycle::count("test.silenced", 2);
    lifecycle::setSilenced(false);
    lifecycle::mark(QStringLiteral("heard"));
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(body(lines[0]), QStringLiteral("  heard"));
    EXPECT_EQ(lifecycle::counterSnapshot().value(QStringLiteral("test.silenced")).count, 2);
}

TEST(Lifecycle, CountersAccumulateAndSortByName)
{
    lifecycle::countTime("test.ctr.timed", 1500, 1);
    auto snap = lifecycle::counterSnapshot();
    EXPECT_EQ(snap.value(QStringLiteral("test.ctr.timed")).count, 1);
    EXPECT_EQ(snap.value(QStringLiteral("test.ctr.timed")).total, 1500);
    lifecycle::count("test.ctr.timed", 4);
    snap = lifecycle::counterSnapshot();
    // count() adds calls but no time: 1 + 4 = 5, while the total stays 1500.
    EXPECT_EQ(snap.value(QStringLiteral("test.ctr.timed")).count, 5);
    EXPECT_EQ(snap.value(QStringLiteral("test.ctr.timed")).total, 1500);

    lifecycle::count("test.order.b");
    lifecycle::count("test.order.a.c");
    lifecycle::count("test.order.a.b");
    lifecycle::count("test.order.B");
    QStringList names;
    // The snapshot also holds other tests' counters, hence the prefix filter. Names compare by
    // character code, so "B" precedes "a", whatever the order of registration.
    for (const QString &name : lifecycle::counterSnapshot().keys())
        if (name.startsWith(QStringLiteral("test.order.")))
            names << name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("test.order.B"), QStringLiteral("test.order.a.b"),
                                  QStringLiteral("test.order.a.c"), QStringLiteral("test.order.b")}));
}

TEST(Lifecycle, CountersAreThreadSafe)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 10000; ++i)
                lifecycle::countTime("test.threads", 2, 1);
        });
    for (auto &t : threads)
        t.join();
    const auto value = lifecycle::counterSnapshot().value(QStringLiteral("test.threads"));
    // 8 threads times 10000 calls give 80000, and 2 per call gives 160000; a lost update would
    // lower either.
    EXPECT_EQ(value.count, 80000);
    EXPECT_EQ(value.total, 160000);
}

// In a process whose clock nothing has read yet, the first reading starts it
// at 0 and later ones count from there. The check runs in a fresh copy of the
// test program, whose clock is untouched.
TEST(LifecycleFreshProcess, FirstReadingStartsTheClockAtZero)
{
    // The "fast" style merely forks, so the child would inherit a clock that earlier tests had
    // started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 1 means the first reading was not 0, and 2 that the later one fell outside 30 to
    // 59999 ms.
    EXPECT_EXIT(
        {
            const long long first = lifecycle::sinceStartMs();
            if (first != 0)
                std::_Exit(1);
            QThread::msleep(30);
            const long long later = lifecycle::sinceStartMs();
            std::_Exit(later >= 30 && later < 60000 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
