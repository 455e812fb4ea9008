/*
 * Checks how scripts are found, listed and reported, without running one. The fixture points the
 * shared ScriptManager at a temporary folder and empties its lists; the tests then call startup,
 * scan or post and compare the lists and the signals sent. The manager lives on between tests, so
 * this reset has to come first. Hooks and environment variables are process-wide as well and are
 * put back afterwards.
 */
#include "scripting/Interpreter.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"

#include "ScriptFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>
#include <vector>

using VRO::Scripting::ScriptManager;

namespace {

// Sets or clears one environment variable for a scope.
class EnvOverride
{
public:
    // The old state is read in the initialisers, before the body changes it. qgetenv gives an
    // empty array both for an unset and for an empty variable, so `m_had` keeps them apart. The
    // name is not copied and must outlive the object; callers pass literals.
    EnvOverride(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        // No value removes the variable, while an empty one sets it to empty; the folder tests use
        // both.
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvOverride()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

class Scripting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // An optional because the value needs the temporary path, checked just above. It is set
        // before the manager is first asked for, so a lookup of the default folder stays out of
        // the user's own.
        m_scriptsEnv.emplace("VRO_SCRIPTS_DIR", (m_temp.path() + QStringLiteral("/env-scripts")).toLocal8Bit());
        ScriptManager &manager = ScriptManager::instance();
        manager.scriptsDir = m_temp.path() + QStringLiteral("/scripts");
        manager.scripts.clear();
        manager.outputLines.clear();
    }
    void TearDown() override { VRO::Scripting::setRunHooks({}, {}); }

    QTemporaryDir m_temp;
    std::optional<EnvOverride> m_scriptsEnv;
};

TEST_F(Scripting, RunHooksAreReplacedAndSwitchedOff)
{
    std::vector<QString> calls;
    // `name` is captured by value because the inner function outlives this call; `calls` is shared
    // by reference so that both hooks write to one list in order.
    auto hook = [&calls](const char *name) { return [&calls, name] { calls.push_back(QString::fromLatin1(name)); }; };

    struct Case
    {
        const char *what;
        std::function<void()> begin;
        std::function<void()> end;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"first pair", hook("begin1"), hook("end1"), {"begin1", "end1"}},
        {"replaced pair", hook("begin2"), hook("end2"), {"begin2", "end2"}},
        {"begin switched off", {}, hook("end3"), {"end3"}},
        {"end switched off", hook("begin4"), {}, {"begin4"}},
        {"both switched off", {}, {}, {}},
    };
    for (const Case &c : cases) {
        calls.clear();
        // Replaces both hooks at once. An empty function switches its side off and does not leave
        // the earlier one in place: the third case expects {"end3"}, without "begin2".
        VRO::Scripting::setRunHooks(c.begin, c.end);
        VRO::Scripting::detail::runBegin();
        VRO::Scripting::detail::runEnd();
        EXPECT_EQ(calls, c.expected) << c.what;
    }
}

// Three sources in order: the scripts variable as given, then a folder below APPDATA, then one
// below the generic data location. An empty scripts variable counts as unset. Paths are cleaned,
// so "/tmp/a/../b//scripts/" gives "/tmp/b/scripts".
TEST_F(Scripting, DefaultScriptsFolder)
{
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    struct Case
    {
        std::optional<QByteArray> scriptsDir;
        std::optional<QByteArray> appData;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QByteArray("/tmp/a/../b//scripts/"), QByteArray("/roam"), QStringLiteral("/tmp/b/scripts")},
        {QByteArray(""), QByteArray("/roam//user/"), QStringLiteral("/roam/user/VRO Quillet/scripts")},
        {std::nullopt, QByteArray("/roam"), QStringLiteral("/roam/VRO Quillet/scripts")},
        {std::nullopt, std::nullopt, QDir::cleanPath(generic + QStringLiteral("/VRO Quillet/scripts"))},
    };
    for (const Case &c : cases) {
        // Both last for one pass of the loop; the fixture's own value for the scripts folder is
        // then back in force.
        EnvOverride scripts("VRO_SCRIPTS_DIR", c.scriptsDir);
        EnvOverride appData("APPDATA", c.appData);
        EXPECT_EQ(ScriptManager::defaultScriptsDir(), c.expected)
            << c.scriptsDir.value_or("<unset>").constData() << " / " << c.appData.value_or("<unset>").constData();
    }
}

// Missing parent folders are created along with the modules folder, and an empty result is still
// announced once. Startup does not bring up the interpreter.
TEST_F(Scripting, StartupCreatesTheFoldersOnAFreshAccount)
{
    ScriptManager &manager = ScriptManager::instance();
    manager.scriptsDir = m_temp.path() + QStringLiteral("/fresh/deep/scripts");
    QSignalSpy changed(&manager, &ScriptManager::changed);
    manager.startup();
    EXPECT_TRUE(QFileInfo(manager.scriptsDir).isDir());
    EXPECT_TRUE(QFileInfo(manager.scriptsDir + QStringLiteral("/modules")).isDir());
    EXPECT_TRUE(manager.scripts.isEmpty());
    EXPECT_TRUE(manager.outputLines.isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(VRO::Scripting::isInitialized());
}

TEST_F(Scripting, ScanListsOnlyLoosePythonFiles)
{
    ScriptManager &manager = ScriptManager::instance();
    const QString dir = manager.scriptsDir;
    struct Entry
    {
        QString relativePath;
        bool listed;
        // Only the last suffix is cut off, in either case: "rig.setup.py" is listed as "rig.setup"
        // and "A.PY" as "A".
        QString name;
    };
    const std::vector<Entry> entries = {
        {QStringLiteral("b_tool.py"), true, QStringLiteral("b_tool")},
        {QStringLiteral("A.PY"), true, QStringLiteral("A")},
        {QStringLiteral("rig.setup.py"), true, QStringLiteral("rig.setup")},
        {QStringLiteral("locked.py"), true, QStringLiteral("locked")}, // unreadable: runs report it later
        {QStringLiteral("notes.txt"), false, {}},
        {QStringLiteral("script.py.bak"), false, {}},
        {QStringLiteral(".hidden.py"), false, {}},
        {QStringLiteral("nested/inner.py"), false, {}},
        {QStringLiteral("modules/shared.py"), false, {}},
        {QStringLiteral("folder.py/inside.txt"), false, {}}, // a folder named like a script
    };
    for (const Entry &e : entries)
        writeFile(dir + QLatin1Char('/') + e.relativePath);
    // Listing must go by name alone; a scan that opened the files would lose this one.
    QFile::setPermissions(dir + QStringLiteral("/locked.py"), QFileDevice::Permissions{});

    manager.startup();
    QStringList names;
    QStringList paths;
    for (const ScriptManager::ScriptEntry &script : manager.scripts) {
        names << script.name;
        paths << script.path;
    }
    // Sorted by name ignoring case.
    EXPECT_EQ(names, (QStringList{"A", "b_tool", "locked", "rig.setup"}));
    for (const Entry &e : entries) {
        const QString path = QFileInfo(dir + QLatin1Char('/') + e.relativePath).absoluteFilePath();
        EXPECT_EQ(paths.contains(path), e.listed) << e.relativePath.toStdString();
    }
    QFile::setPermissions(dir + QStringLiteral("/locked.py"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A rescan follows the folder.
    QFile::remove(dir + QStringLiteral("/A.PY"));
    // The list is rebuilt from the folder, so the removed file goes and three of the four remain.
    manager.scan();
    EXPECT_EQ(manager.scripts.size(), 3);
}

// Startup must survive a folder it cannot create or use: it reports one error naming the path, and
// still announces the change.
TEST_F(Scripting, UnusableScriptsFolderIsReported)
{
    writeFile(m_temp.path() + QStringLiteral("/plain-file"));
    struct Case
    {
        const char *what;
        QString dir;
    };
    const std::vector<Case> cases = {
        {"below a plain file", m_temp.path() + QStringLiteral("/plain-file/scripts")},
        {"the folder is a file", m_temp.path() + QStringLiteral("/plain-file")},
        {"no folder at all", QString()},
    };
    ScriptManager &manager = ScriptManager::instance();
    for (const Case &c : cases) {
        manager.scriptsDir = c.dir;
        // A leftover entry from an earlier folder, which must be cleared although the new one
        // cannot be read.
        manager.scripts = {{QStringLiteral("stale"), QStringLiteral("/stale.py")}};
        manager.outputLines.clear();
        QSignalSpy changed(&manager, &ScriptManager::changed);
        manager.startup();
        EXPECT_TRUE(manager.scripts.isEmpty()) << c.what;
        ASSERT_EQ(manager.outputLines.size(), 1) << c.what;
        EXPECT_EQ(manager.outputLines.first().kind, ScriptManager::OutputKind::Error) << c.what;
        EXPECT_TRUE(manager.outputLines.first().text.contains(QDir::toNativeSeparators(c.dir))) << c.what;
        EXPECT_EQ(changed.count(), 1) << c.what;
    }
}

TEST_F(Scripting, OutputKeepsTheLastLines)
{
    ScriptManager &manager = ScriptManager::instance();
    QSignalSpy output(&manager, &ScriptManager::output);
    manager.post(QString(), ScriptManager::OutputKind::Info);
    EXPECT_EQ(output.count(), 0);
    // One more than the limit of 500: "1" is dropped and the list runs from "2" to "501". The
    // signal still goes out for all 501 lines, while the empty text posted before them counts for
    // nothing.
    for (int i = 1; i <= 501; ++i)
        manager.post(QString::number(i), ScriptManager::OutputKind::Output);
    ASSERT_EQ(manager.outputLines.size(), 500);
    EXPECT_EQ(manager.outputLines.first().text, QStringLiteral("2"));
    EXPECT_EQ(manager.outputLines.last().text, QStringLiteral("501"));
    EXPECT_EQ(output.count(), 501);
}

} // namespace
