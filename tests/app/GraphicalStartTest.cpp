/*
 * Exercises the application's start: which document is chosen, how the splash screen divides and
 * paces its progress, how a failed open is reported, and one whole run up to the teardown of the
 * main window. The GraphicalStart fixture supplies a temporary folder with two copies of the
 * example drawing and clears the settings, configuration file and user template folder that the
 * start reads. Tests of the splash and the application identity do without the fixture. Much of
 * the state is process-wide, so tests either reset it first or put it back.
 */
#include "app/ApplicationIdentity.h"
#include "app/GraphicalStart.h"
#include "app/MainWindow.h"
#include "app/ShippedTemplates.h"
#include "app/SplashScreen.h"
#include "widgets/theme/ThemeManager.h"
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"
#include "storage/DocumentStore.h"
#include "storage/LoadTimeModel.h"
#include "app/FramelessTitleBar.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"
#include "support/LogCapture.h"
#include "support/PrivateHome.h"
#include "support/StdStreamCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <QTimer>

using namespace VRO;

namespace {

// The learned start-up model stays out: the splash is paced by the defaults.
class NoLearnedModel : public testing::Environment
{
public:
    void SetUp() override { qputenv("VRO_NO_LEARNED_PROGRESS", "1"); }
};
// The initialiser registers the environment during static initialisation, so the variable is set
// before the first test runs. GoogleTest takes ownership of the object, and nothing reads the
// pointer afterwards.
[[maybe_unused]] testing::Environment *const g_noLearnedModel = testing::AddGlobalTestEnvironment(new NoLearnedModel);

const QString kExampleSource = QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO");

class GraphicalStart : public ::testing::Test
{
protected:
    // Also called by hand between table cases, when the temporary folder still holds the previous
    // case's files. That is why each copy is removed first: QFile::copy does not overwrite an
    // existing file and would fail the assertion.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings().clear();
        QFile::remove(configFilePath());
        QDir(ShippedTemplates::userFolder()).removeRecursively();
        m_example = m_dir.filePath(QStringLiteral("templates/Example.VRO"));
        QDir().mkpath(QFileInfo(m_example).path());
        QFile::remove(m_example);
        ASSERT_TRUE(QFile::copy(kExampleSource, m_example));
        m_lastFile = m_dir.filePath(QStringLiteral("last.VRO"));
        QFile::remove(m_lastFile);
        ASSERT_TRUE(QFile::copy(kExampleSource, m_lastFile));
    }

    void configureLastFile(const QString &path, bool autoload)
    {
        // Loading before saving keeps the configuration's other values; only the two fields set
        // here change.
        AppConfig config = AppConfig::load();
        config.lastFilePath = path;
        config.autoloadLastFile = autoload;
        config.save();
    }

    // A file named like a document that is none.
    QString brokenDocument()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.VRO"));
        QFile file(path);
        // An empty path tells the caller that the file could not be written. On success the data
        // is flushed when the QFile goes out of scope on return, before the caller opens the path.
        if (!file.open(QIODevice::WriteOnly) || file.write("not a document") < 0)
            return QString();
        return path;
    }

    QTemporaryDir m_dir;
    QString m_example;
    QString m_lastFile;
};

// Watches for a modal box while a blocking call runs; closes it and keeps its title.
class ModalWatcher : public QObject
{
public:
    ModalWatcher()
    {
        // A modal box runs its own event loop inside the blocking call, so this timer still fires
        // there. Without the close, that call would wait for a user who never comes.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // The title is noted before the box is closed. Tests compare the whole list, so a
                // second box, or one that outlives its close, shows up as an extra entry.
                titles << modal->windowTitle();
                modal->close();
            }
        });
        m_timer.start();
    }
    QStringList titles;

private:
    QTimer m_timer;
};

} // namespace

TEST_F(GraphicalStart, StartDocumentFollowsTheRules)
{
    struct Case
    {
        const char *name;
        QStringList args;
        bool exampleShown;
        bool exampleExists;
        bool crashed;
        const char *lastFile; // "last", "gone" or nullptr
        bool autoload;
        const char *expectPath; // "arg", "copy", "last" or nullptr
        const char *status;
    };
    // Together the rows fix the order of precedence: a drawing named on the command line, then the
    // example on a first run, then the last file. A crashed open blocks only the last file, as the
    // first and third rows show, and autoload off leaves nothing to open.
    const std::vector<Case> cases = {
        {"named file wins, any case", {"notes.txt", "Plan.vro", "b.VRO"}, false, true, true, "last", true, "arg",
         "Opening your drawing\u2026"},
        {"first run opens a copy of the example", {}, false, true, false, "last", true, "copy",
         "Opening the example project\u2026"},
        {"first run after a crashed open", {}, false, true, true, "last", true, "copy",
         "Opening the example project\u2026"},
        {"no example: last file", {}, false, false, false, "last", true, "last", "Opening your last drawing\u2026"},
        {"example shown: last file", {}, true, true, false, "last", true, "last", "Opening your last drawing\u2026"},
        {"crashed open skips the last file", {}, true, true, true, "last", true, nullptr, ""},
        {"last file deleted", {}, true, true, false, "gone", true, nullptr, ""},
        {"autoload off", {}, true, true, false, "last", false, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a first-run state again, since the one before may have marked the
        // example as shown, copied it or changed the stored flag.
        SetUp();
        if (c.exampleShown)
            ShippedTemplates::markExampleShown();
        if (!c.exampleExists)
            QFile::remove(m_example);
        // "gone" configures a path in the temporary folder at which no file is ever created.
        if (c.lastFile)
            configureLastFile(QString::fromLatin1(c.lastFile) == QLatin1String("last")
                                  ? m_lastFile
                                  : m_dir.filePath(QStringLiteral("gone.VRO")),
                              c.autoload);
        QSettings settings;
        // The crash state goes in twice, as the stored flag and as an argument; the checks at the
        // end of the loop read the stored flag back to see whether the start cleared it.
        settings.setValue(QStringLiteral("FileOpen/loading"), c.crashed);

        LogCapture log;
        // The first entry stands where the program's own name goes, and the case's arguments
        // follow it. For the first row the choice must pass over notes.txt and take Plan.vro, not
        // the later b.VRO.
        const StartDocument start = chooseStartDocument(QStringList{QStringLiteral("Tarnwick")} + c.args, m_example,
                                                        c.crashed, settings);
        // The last branch, the copy in the user's template folder, is what "copy" means; a null
        // expectation becomes an empty path.
        const QString expect = !c.expectPath ? QString()
            : QString::fromLatin1(c.expectPath) == QLatin1String("arg")
            ? QStringLiteral("Plan.vro")
            : QString::fromLatin1(c.expectPath) == QLatin1String("last")
            ? m_lastFile
            : QDir(ShippedTemplates::userFolder()).filePath(QStringLiteral("Example.VRO"));
        EXPECT_EQ(start.path, expect);
        EXPECT_EQ(start.statusText, QString::fromUtf8(c.status));
        // Errors are to be shown only for a file the user named; the example and the last file are
        // opened quietly.
        EXPECT_EQ(start.showErrors, QString::fromLatin1(c.expectPath ? c.expectPath : "") == QLatin1String("arg"));

        // Opening the copy also marks the example as shown, so the mark is expected either from
        // the case's setup or from the copy just made.
        const bool copied = c.expectPath && QString::fromLatin1(c.expectPath) == QLatin1String("copy");
        EXPECT_EQ(ShippedTemplates::exampleShown(), c.exampleShown || copied);
        EXPECT_EQ(QFileInfo::exists(QDir(ShippedTemplates::userFolder()).filePath(QStringLiteral("Example.VRO"))),
                  copied);
        // A crash alone is not a skip. In the first row the named file opens despite the crash, so
        // no message is logged and the flag stays set; in the "crashed open skips the last file"
        // row nothing opens, the message appears and the flag is cleared.
        const bool skipped = c.crashed && !c.expectPath;
        EXPECT_EQ(log.lines().contains(QStringLiteral("[startup] Skipping autoload \u2014 previous open crashed")),
                  skipped);
        // The flag clears only when it made the start skip the last file.
        EXPECT_EQ(QSettings().value(QStringLiteral("FileOpen/loading")).toBool(), c.crashed && !skipped);
    }
}

TEST_F(GraphicalStart, ExampleIsCopiedOnce)
{
    QSettings settings;
    const StartDocument first = chooseStartDocument({QStringLiteral("Tarnwick")}, m_example, false, settings);
    ASSERT_FALSE(first.path.isEmpty());
    // The user edits the copy; later starts never copy the example again.
    {
        // The inner scope closes the file, and so writes the edit to disk, before the next start
        // looks at it.
        QFile copy(first.path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write("edited");
    }
    const StartDocument second = chooseStartDocument({QStringLiteral("Tarnwick")}, m_example, false, settings);
    // The example now counts as shown and no last file is configured, so the second start must not
    // come back to the copy.
    EXPECT_NE(second.path, first.path);
    QFile copy(first.path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("edited"));
}

TEST_F(GraphicalStart, SplashFractionsWithoutTheLearnedModel)
{
    struct Case
    {
        const char *name;
        bool withFile;
        double windowEnd;
        double openEnd;
    };
    // With a file, the stretch between the two ends belongs to the open: 0.8871 - 0.4635 = 0.4236
    // of the bar. With nothing to open both ends coincide and that stretch is empty.
    const Case cases[] = {
        {"a file to open", true, 0.4635, 0.8871},
        {"nothing to open", false, 0.7979, 0.7979},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SplashFractions f = estimateSplashFractions(c.withFile ? m_lastFile : QString());
        // The tolerance is half a unit in the fourth decimal, the precision to which the expected
        // values are written.
        EXPECT_NEAR(f.windowEnd, c.windowEnd, 5e-5);
        EXPECT_NEAR(f.openEnd, c.openEnd, 5e-5);
    }
}

// The start counts the drawing's rows beside the window being built: what
// the count gives is what the reading on the caller's thread gives, and a
// file that is no readable drawing gives nothing.
TEST_F(GraphicalStart, RowCountsReadAsideMatchTheFileAndRefuseDamagedOnes)
{
    LoadFeatures direct;
    ASSERT_TRUE(DocumentStore::queryLoadFeatures(m_lastFile, &direct));
    // get() blocks until the reading done aside has finished, so both results are complete when
    // they are compared.
    const std::optional<LoadFeatures> aside = readLoadFeaturesAside(m_lastFile).get();
    ASSERT_TRUE(aside.has_value());
    EXPECT_DOUBLE_EQ(aside->objectThousands, direct.objectThousands);
    EXPECT_DOUBLE_EQ(aside->dataMegabytes, direct.dataMegabytes);
    EXPECT_DOUBLE_EQ(aside->textObjectThousands, direct.textObjectThousands);
    EXPECT_DOUBLE_EQ(aside->objects3DThousands, direct.objects3DThousands);

    QFile whole(m_lastFile);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The file must be longer than 4096 bytes, or the case cut at that length would hold the whole
    // drawing and be readable.
    ASSERT_GT(bytes.size(), 4096);
    QByteArray scrambled = bytes;
    // Changes every seventh byte from offset 100 on and leaves the first 100 alone, so the file
    // still begins like a real one and the damage is met only further in. XOR with a non-zero
    // value always alters the byte.
    for (qsizetype i = 100; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    struct Case
    {
        const char *name;
        QByteArray content; // written to the file; null: no file at all
        bool folder = false;
    };
    // QByteArray() is null while QByteArray("") is empty but not null. The first therefore creates
    // no file and the second creates one of zero length.
    const Case cases[] = {
        {"no file", QByteArray()},
        {"empty file", QByteArray("")},
        {"not a database", QByteArray("not a document")},
        {"the header alone", bytes.left(100)},
        {"cut after the first page", bytes.left(4096)},
        {"pages scrambled", scrambled},
        {"a folder", QByteArray(), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new number for each case keeps one case's file or folder from being found by the next.
        const QString path = m_dir.filePath(QStringLiteral("damaged%1.VRO").arg(n++));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.content), c.content.size());
        }
        EXPECT_FALSE(readLoadFeaturesAside(path).get().has_value());
    }
    EXPECT_FALSE(readLoadFeaturesAside(QString()).get().has_value()) << "nothing to open";
}

TEST(SplashScreen, ProgressNeverMovesBack)
{
    struct Case
    {
        const char *name;
        std::vector<double> steps;
        double expected;
    };
    // Progress is held within 0 to 1 and only rises: 0.2, 0.4, 0.1 stays at 0.4, while 2.0 ends at
    // 1.0 and -1.0 leaves it at 0.0.
    const Case cases[] = {
        {"back from half", {0.5, 0.3}, 0.5},
        {"above one", {2.0}, 1.0},
        {"below zero", {-1.0}, 0.0},
        {"up, up, back", {0.2, 0.4, 0.1}, 0.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplashScreen splash;
        for (double step : c.steps)
            splash.setProgress(step);
        EXPECT_DOUBLE_EQ(splash.progress(), c.expected);
    }
}

TEST(SplashScreen, VersionLineDropsBuildMetadata)
{
    VRO::applyApplicationIdentity(*qApp);
    EXPECT_EQ(SplashScreen::versionLine(), QStringLiteral("DEMO - V0.2.1"));
    // The cut is at the first plus sign, so "1.2+abc+def" leaves "1.2"; a version without one, as
    // below, is shown whole. The version is process-wide, so a test that depends on it has to
    // apply the identity again first.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2+abc+def"));
    EXPECT_EQ(SplashScreen::versionLine(), QStringLiteral("DEMO - V1.2"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
    EXPECT_EQ(SplashScreen::versionLine(), QStringLiteral("DEMO - V3.0"));
}

TEST(SplashScreen, FinishFadesOnceAndDeletesItself)
{
    // QPointer turns null when the object is deleted, which is how the test sees the splash delete
    // itself.
    QPointer<SplashScreen> splash = new SplashScreen;
    splash->show();
    splash->begin();
    splash->armFinishFallback(nullptr);
    splash->finish(nullptr);
    // A second finish, with the fallback armed as well, must not start another fade. Fades are
    // counted below as property animations among the splash's children.
    splash->finish(nullptr);
    int fades = 0;
    for (QObject *child : splash->children())
        fades += child->inherits("QPropertyAnimation") ? 1 : 0;
    EXPECT_EQ(fades, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 3000));
}

// Counts the repaints the start-up open's progress hook makes.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event through, so counting does not keep the splash from
        // painting.
        return false;
    }
};

TEST(SplashScreen, OpenPacingRepaintsAtMostEvery32Ms)
{
    auto *splash = new SplashScreen;
    splash->show();
    splash->begin();
    // Paints still pending from showing the splash are dealt with here, before the counter is
    // installed, so they are not counted.
    QCoreApplication::processEvents();
    PaintCounter counter;
    splash->installEventFilter(&counter);

    // An event posted before the open must wait: the hook processes none.
    bool delivered = false;
    // A zero timer fires only when events are processed. If the hook ran the event loop, delivered
    // would be true by the end of the busy loop below.
    QTimer::singleShot(0, [&delivered] { delivered = true; });

    const auto hook = makeOpenPacingCallback(splash, 0.4, 0.8);
    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    while (clock.elapsed() < 300) {
        const double f = std::min(1.0, double(clock.elapsed()) / 300.0);
        // The text differs from one call to the next, so repaints are held back by the pacing and
        // not because there is nothing new to show.
        hook(f, QStringLiteral("Reading objects %1").arg(calls % 7));
        ++calls;
    }
    const qint64 elapsed = clock.elapsed();
    std::printf("splash pacing: %d progress calls, %d repaints in %lld ms\n", calls, counter.paints,
                static_cast<long long>(elapsed));
    EXPECT_FALSE(delivered);
    EXPECT_GE(counter.paints, 2);
    // One repaint for each full 32 ms plus the first one: for 300 ms that is 300 / 32 = 9, plus 1,
    // at most 10.
    EXPECT_LE(counter.paints, elapsed / 32 + 1);
    EXPECT_GT(calls, counter.paints);
    // The hook maps its fraction of 0 to 1 into the 0.4 to 0.8 it was given, so the open cannot
    // run past its own part of the bar.
    EXPECT_GE(splash->progress(), 0.4);
    EXPECT_LE(splash->progress(), 0.8);
    splash->removeEventFilter(&counter);
    delete splash;
}

TEST_F(GraphicalStart, OpenFailedShowsOnlyWhenAsked)
{
    registerDocumentTypes();
    const QString broken = brokenDocument();
    ASSERT_FALSE(broken.isEmpty());
    for (const bool showErrors : {true, false}) {
        SCOPED_TRACE(showErrors ? "named on the command line" : "example or last file");
        MainWindow window;
        ModalWatcher watcher;
        EXPECT_FALSE(window.openFile(broken, showErrors));
        // Either way openFile returns false. With errors on exactly one box appears, and with
        // errors off none does, so a quiet start is not held up.
        EXPECT_EQ(watcher.titles, showErrors ? QStringList{QStringLiteral("Open Failed")} : QStringList{});
    }
}

// A box that comes up while the splash shows (a failed start-up open) is never
// under it: the splash steps aside while the box is open and comes back after.
TEST_F(GraphicalStart, TheSplashStepsAsideWhileABoxIsOpen)
{
    registerDocumentTypes();
    const QString broken = brokenDocument();
    ASSERT_FALSE(broken.isEmpty());
    QPointer<SplashScreen> splash = new SplashScreen;
    splash->show();
    splash->begin();
    MainWindow window;
    QStringList seen;
    QTimer watcher;
    watcher.setInterval(20);
    // The lambda runs inside the box's own event loop, while openFile is still blocked, so it sees
    // the splash as it is while the box is open. It notes that before closing the box.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen << QStringLiteral("%1, splash %2").arg(modal->windowTitle(),
                                                       splash && splash->isVisible() ? "shown" : "hidden");
            modal->close();
        }
    });
    watcher.start();
    EXPECT_FALSE(window.openFile(broken, true));
    watcher.stop();
    EXPECT_EQ(seen, QStringList{QStringLiteral("Open Failed, splash hidden")});
    // The splash must only have been hidden: had it been deleted, the pointer would be null and
    // the wait below would use it.
    ASSERT_TRUE(splash);
    EXPECT_TRUE(test::waitUntil([&] { return splash->isVisible(); })) << "the splash comes back once the box is gone";
    delete splash;
}

TEST_F(GraphicalStart, HiddenWindowReportsOpenProgressToTheSplashHook)
{
    registerDocumentTypes();
    MainWindow window;
    std::vector<double> fractions;
    // The window is never shown, so the reports have to reach this hook without it being visible.
    window.loadProgressCallback = [&fractions](double f, const QString &) { fractions.push_back(f); };
    ASSERT_TRUE(window.openFile(m_lastFile, false));
    // At least two reports are needed, or the comparison with the previous fraction below would
    // never run.
    ASSERT_GE(fractions.size(), 2u);
    for (size_t i = 0; i < fractions.size(); ++i) {
        EXPECT_GE(fractions[i], 0.0);
        EXPECT_LE(fractions[i], 1.0);
        if (i > 0) {
            EXPECT_GE(fractions[i], fractions[i - 1]);
        }
    }
}

TEST(ApplicationIdentity, StyleIconAndVersion)
{
    // A second instance of the current style, made before the identity is applied, gives the hints
    // to compare against afterwards.
    std::unique_ptr<QStyle> platformStyle(QStyleFactory::create(QApplication::style()->name()));
    ASSERT_TRUE(platformStyle);
    VRO::applyApplicationIdentity(*qApp);
    // Alt alone never moves the focus into the menu bar; other hints are the platform style's.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation), 0);
    for (const QStyle::StyleHint hint : {QStyle::SH_Menu_AllowActiveAndDisabled, QStyle::SH_DialogButtonLayout,
                                         QStyle::SH_ToolTip_WakeUpDelay})
        EXPECT_EQ(QApplication::style()->styleHint(hint), platformStyle->styleHint(hint)) << int(hint);
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("0.2.1+00a70f13"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(GraphicalStart, RunsAndTearsDownInOrder)
{
    registerDocumentTypes();
    AppConfig config;
    config.dismissedDisclaimerVersion = 1;
    config.lastFilePath = m_lastFile;
    config.save();
    // With the example already shown, the start goes for the configured last file instead of a
    // copy of the example.
    ShippedTemplates::markExampleShown();

    // The scripts folder stays in the test's own folder.
    Scripting::ScriptManager &scripts = Scripting::ScriptManager::instance();
    scripts.scriptsDir = m_dir.filePath(QStringLiteral("scripts"));
    // Writes its own line to stdout so that the start of scripting can be ordered against the
    // application's log lines in the one captured text. The flush puts it there at once.
    QMetaObject::Connection started = QObject::connect(&scripts, &Scripting::ScriptManager::changed, [] {
        std::fputs("scripting: manager started\n", stdout);
        std::fflush(stdout);
    });
    // Hooks of ours must be replaced by the run's, and the run's cleared.
    int staleHookCalls = 0;
    // If the run left these hooks in place, or put them back at its end, the count would rise and
    // the check after the run would fail.
    Scripting::setRunHooks([&staleHookCalls] { ++staleHookCalls; }, [&staleHookCalls] { ++staleHookCalls; });

    // Closes the main window once the run is up; the loop then ends.
    QStringList menusWhenUp;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&menusWhenUp] {
        // A close while start-up still processes events outside the loop
        // would quit a loop that has not begun.
        if (QThread::currentThread()->loopLevel() == 0)
            return;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<MainWindow *>(widget); window && window->isVisible()) {
                // The menu titles are collected while the window is up, because the window is gone
                // by the time runGraphicalStart returns.
                for (QAction *action : window->windowChrome().titleBar()->windowMenuBar()->actions())
                    if (action->menu())
                        menusWhenUp << action->menu()->title();
                // A script run while the window is up reaches the watchdog, not ours.
                Scripting::detail::runBegin();
                Scripting::detail::runEnd();
                window->close();
            }
    });
    closer.start();
    // Capturing begins just before the run and ends with take(), so the text holds the output of
    // this run and nothing from the setup.
    StdStreamCapture out(stdout);
    const int code = runGraphicalStart(*qApp);
    const QByteArray text = out.take();
    // The script manager is a singleton that outlives this test, so the connection has to be cut
    // by hand.
    QObject::disconnect(started);
    EXPECT_EQ(code, 0);

    // The run's hooks went with the watchdog: a later run calls nothing.
    Scripting::detail::runBegin();
    Scripting::detail::runEnd();
    EXPECT_EQ(staleHookCalls, 0);
    EXPECT_TRUE(QFileInfo(scripts.scriptsDir + QStringLiteral("/modules")).isDir());
    // The Scripts menu stands right before Help, or last while there is none.
    const qsizetype help = menusWhenUp.lastIndexOf(QStringLiteral("&Help"));
    const qsizetype scriptsMenu = menusWhenUp.indexOf(QStringLiteral("&Scripts"));
    ASSERT_NE(scriptsMenu, -1) << menusWhenUp.join(QLatin1Char(' ')).toStdString();
    // With Help at index 5 the Scripts menu must be at 4; without Help it must be the last entry.
    EXPECT_EQ(scriptsMenu, help >= 0 ? help - 1 : menusWhenUp.size() - 1) << menusWhenUp.join(QLatin1Char(' ')).toStdString();

    // Scripting starts with the window, before the last file opens; the last
    // file opens before the window shows; the window goes before the run ends.
    const QList<QByteArray> order = {"scripting: manager started", "file-open", "startup: window shown",
                                     "startup: ready (idle)", "shutdown: event loop exited",
                                     "shutdown: MainWindow destroyed"};
    // Each search begins where the previous mark ended, so a line that appears only before its
    // predecessor counts as missing. This checks the order as well as the presence.
    qsizetype from = 0;
    for (const QByteArray &mark : order) {
        const qsizetype at = text.indexOf(mark, from);
        ASSERT_NE(at, -1) << mark.toStdString() << " missing or out of order:\n" << text.toStdString();
        from = at + mark.size();
    }
    // After a good open and a normal end the flag is down, so the next start does not take this
    // run for a crash.
    EXPECT_FALSE(QSettings().value(QStringLiteral("FileOpen/loading")).toBool());
}

// The word mark fits its place beside the gizmo in both themes: it ends
// before the right margin instead of running into the frame's edge.
TEST(SplashScreen, WordMarkIsWholeInBothThemes)
{
    // Copied into a string of its own, because the palette changes with every setTheme below and
    // the name is needed again at the end.
    const std::string before(VRO::ThemeManager::instance().palette().name);
    for (const char *theme : {"Light", "Dark"}) {
        SCOPED_TRACE(theme);
        VRO::ThemeManager::instance().setTheme(theme);
        SplashScreen splash;
        splash.setReducedMotion(true);
        const QImage image = splash.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor base = VRO::ThemeManager::instance().palette().base;
        // A pixel counts as ink when its three channel differences from the base colour add up to
        // more than 90: 30 on each channel is not enough, 31 on each (93) is.
        const auto ink = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return std::abs(c.red() - base.red()) + std::abs(c.green() - base.green())
                       + std::abs(c.blue() - base.blue())
                   > 90;
        };
        // The mark's rows, above the version line; its column starts at 204.
        int right = -1;
        // The scan stops 8 pixels short of the edge, which keeps the frame's own border out of the
        // result. If nothing is drawn, right stays at -1 and the first check below fails.
        for (int y = 50; y < 150; ++y)
            for (int x = 204; x < image.width() - 8; ++x)
                if (ink(x, y))
                    right = std::max(right, x);
        EXPECT_GT(right, 300) << "the word mark is drawn";
        EXPECT_LT(right, image.width() - 30) << "the word mark keeps clear of the right edge";
    }
    // The theme is shared by the whole process, so the one in use before is put back for later
    // tests.
    VRO::ThemeManager::instance().setTheme(before);
}
