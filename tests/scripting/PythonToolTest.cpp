// Tools written in Python, through real Python: ids and the registry, the
// adapter's attributes, events, undo steps and error reports, previews and
// typed values, and vro.ui with and without the window's callbacks.
#include "scripting/LibraryArgs.h"
#include "scripting/PythonTool.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "support/WaitUntil.h"
#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace VRO;
using namespace VRO::Scripting;
using Kind = ScriptManager::OutputKind;

namespace {

// The document is a member and so fresh for each test, but the tool registry, the host and the
// script manager are shared by the whole process. That is why both ends of a test reset them: a
// tool, a host callback or an output line left over would otherwise show up in the next test's
// counts.
class PyTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        // An empty host means a headless run. Tests that need a toolbox, a save, a picker or a
        // text editor put in a stub of their own afterwards.
        setHost({});
        // Several tests count the posted lines exactly, so lines from an earlier test must not be
        // left here.
        ScriptManager::instance().outputLines.clear();
        ScriptManager::instance().loadingPlugin.clear();
    }
    void TearDown() override
    {
        // The registry outlives the fixture, so tools are dropped here while the document, a
        // member, still exists; it is destroyed only after TearDown returns.
        tools::clearAll(false);
        // The stubs hold lambdas that capture the fixture or locals of the test body by reference,
        // so they must not stay installed into the next test.
        setHost({});
    }

    // Runs Python against the document in the test's own namespace; the
    // value of a trailing expression comes back as its repr.
    static RunOptions options()
    {
        RunOptions options;
        // Runs within one test share their variables, which lets a later run read or change a list
        // such as seen or a dict such as mode that an earlier run created. Tests with different
        // names do not see each other's variables.
        options.namespaceKey = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        return options;
    }
    // A repr keeps Python's quotes, so a string result arrives as 'session.tool' with the quotes
    // included, and None arrives as an empty string. A script that fails marks the test as failed
    // but does not stop it, so callers that go on to use a pointer assert it first.
    QString run(const QString &source)
    {
        RunOptions options = PyTools::options();
        options.echo = true;
        options.returnRepr = true;
        const ScriptResult result = runScript(&doc, source, options);
        EXPECT_TRUE(result.ok) << source.toStdString() << "\n" << result.error.toStdString();
        return result.valueRepr;
    }
    // For scripts that may fail: the result is handed back unjudged and the caller checks ok and
    // the error text. The document and the namespace are the same ones run() uses.
    ScriptResult attempt(const QString &source) { return runScript(&doc, source, options()); }

    // className may name a class or an instance made in classSource, since it is pasted into the
    // register_tool call as it stands. The pointer belongs to the registry or the host; it must
    // not be used after the tool is replaced, unregistered or cleared.
    PythonTool *registered(const QString &classSource, const QString &className)
    {
        const QString id = run(classSource + QStringLiteral("\nvro.register_tool(%1)").arg(className));
        // The id comes back as a repr, so the quote at either end is cut: 'session.C' has 11
        // characters, and mid(1, 9) leaves session.C.
        return tools::find(id.mid(1, id.size() - 2));
    }

    // Counts line objects alone, so whatever else the document holds does not disturb the expected
    // numbers.
    int lines() const
    {
        int n = 0;
        for (const auto &object : doc.objects())
            n += qobject_cast<LineObject *>(object.get()) ? 1 : 0;
        return n;
    }

    Document doc;
};

// Both positions in the event stay at the origin because the tests pass the scene point to the
// tool as a separate argument; what the handler sees must come from that argument.
QMouseEvent press(Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(), QPointF(), button, button, modifiers);
}

// Picks out the error lines gathered since outputLines was last cleared. A test that expects an
// exact number clears the list just before the action it checks.
QStringList errorsPosted()
{
    QStringList texts;
    for (const ScriptManager::OutputLine &line : ScriptManager::instance().outputLines)
        if (line.kind == Kind::Error)
            texts << line.text;
    return texts;
}

} // namespace

TEST_F(PyTools, IdsRegistryAndReplacement)
{
    // The counts below are relative to this one, so the test does not depend on the registry being
    // empty at the start.
    const QString base = run(QStringLiteral("len(vro.tools())"));
    struct Case
    {
        const char *what;
        QString name;
        QString id;
    };
    // An id is the prefix session, a dot and the name with unsuitable characters turned into
    // underscores. The blank in Selftest Line gives one underscore, the three characters of the
    // second name give three, and an empty name falls back to tool.
    const std::vector<Case> cases = {
        {"blank and dash", QStringLiteral("Selftest Line"), QStringLiteral("'session.Selftest_Line'")},
        {"only outside characters", QStringLiteral("!?\u00e9"), QStringLiteral("'session.___'")},
        {"empty", QString(), QStringLiteral("'session.tool'")},
    };
    for (const Case &c : cases) {
        // T is defined anew on each pass, so after the loop the name T stands for the class with
        // the empty name. The last part of this test relies on that.
        const QString id = run(QStringLiteral("class T(vro.Tool):\n    name = %1\nvro.register_tool(T)")
                                   .arg(QStringLiteral("'%1'").arg(c.name)));
        EXPECT_EQ(id, c.id) << c.what;
        // The same class again replaces the first: one entry, the old adapter released.
        PythonTool *first = tools::find(c.id.mid(1, c.id.size() - 2));
        ASSERT_NE(first, nullptr) << c.what;
        // Registering again releases the adapter that first points to, so from here on the tool is
        // looked up by id and the old pointer is not followed.
        EXPECT_EQ(run(QStringLiteral("vro.register_tool(T)")), c.id) << c.what;
        EXPECT_NE(tools::find(c.id.mid(1, c.id.size() - 2)), nullptr) << c.what;
    }
    // Three names were registered twice, and the count rises by three, not six.
    EXPECT_EQ(run(QStringLiteral("len(vro.tools())")), QString::number(base.toInt() + 3));
    EXPECT_EQ(run(QStringLiteral("sorted(vro.tools()) == vro.tools()")), QStringLiteral("True"));
    // The return value says whether something was removed: True for the first call, False once the
    // id is gone. That leaves two of the three tools.
    EXPECT_EQ(run(QStringLiteral("vro.unregister_tool('session.Selftest_Line')")), QStringLiteral("True"));
    EXPECT_EQ(run(QStringLiteral("vro.unregister_tool('session.Selftest_Line')")), QStringLiteral("False"));
    EXPECT_EQ(tools::count(), base.toInt() + 2);

    struct Refused
    {
        const char *what;
        QString source;
        QString error;
    };
    // The first two are neither a tool class nor a tool instance. The third is a proper tool class
    // whose options cannot be walked as a sequence. The messages are matched as a part of the
    // error, so other text around them does not matter.
    const std::vector<Refused> refused = {
        {"number", QStringLiteral("vro.register_tool(5)"),
         QStringLiteral("TypeError: register_tool: expects a vro.Tool subclass or instance")},
        {"plain object", QStringLiteral("vro.register_tool(object())"),
         QStringLiteral("TypeError: register_tool: expects a vro.Tool subclass or instance")},
        {"bad options", QStringLiteral("class B(vro.Tool):\n    options = 3\nvro.register_tool(B)"),
         QStringLiteral("TypeError")},
    };
    for (const Refused &r : refused) {
        const ScriptResult result = attempt(r.source);
        EXPECT_FALSE(result.ok) << r.what;
        EXPECT_TRUE(result.error.contains(r.error)) << r.what << ": " << result.error.toStdString();
    }
    // An unrelated class is made once before it is refused.
    const ScriptResult unrelated = attempt(QStringLiteral(
        "made = []\nclass U:\n    def __init__(self):\n        made.append(1)\n"
        "try:\n    vro.register_tool(U)\nexcept TypeError:\n    assert made == [1]\nelse:\n    raise AssertionError()"));
    // The checks sit in the script itself: it succeeds only if a TypeError came and the
    // constructor had run exactly once. Had the registration gone through, the else branch would
    // raise and the run would fail.
    EXPECT_TRUE(unrelated.ok) << unrelated.error.toStdString();
    // None of the refused registrations may leave an entry behind.
    EXPECT_EQ(tools::count(), base.toInt() + 2);

    // A run that registers and then fails keeps its tool.
    const ScriptResult failedRun =
        attempt(QStringLiteral("class K(vro.Tool):\n    name = 'Kept'\nvro.register_tool(K)\nraise ValueError('late')"));
    EXPECT_FALSE(failedRun.ok);
    EXPECT_NE(tools::find(QStringLiteral("session.Kept")), nullptr);
    EXPECT_EQ(run(QStringLiteral("vro.unregister_tool('session.Kept')")), QStringLiteral("True"));

    // A toolbox that finds no place for the tool: nothing is recorded, and
    // the earlier tool of that id is gone already.
    ScriptHost refusing;
    // The tool is taken by value, so it is destroyed when the lambda returns, and the null result
    // tells the registry that it found no place.
    refusing.registerTool = [](std::unique_ptr<Tool>, const QString &) -> Tool * { return nullptr; };
    setHost(refusing);
    const ScriptResult turnedAway = attempt(QStringLiteral("vro.register_tool(T)"));
    EXPECT_FALSE(turnedAway.ok);
    EXPECT_TRUE(turnedAway.error.contains(
        QStringLiteral("RuntimeError: register_tool: the host could not add the tool to the toolbox")))
        << turnedAway.error.toStdString();
    // T has the id session.tool, which was still registered from the loop. Its predecessor is
    // removed before the host is asked, so the refusal leaves neither the old tool nor the new
    // one, and the count drops from base plus two to base plus one.
    EXPECT_EQ(tools::find(QStringLiteral("session.tool")), nullptr);
    EXPECT_EQ(tools::count(), base.toInt() + 1);
}

TEST_F(PyTools, PluginToolsGoWithTheirPlugin)
{
    QTemporaryDir dir;
    ScriptManager &manager = ScriptManager::instance();
    manager.scriptsDir = dir.path();
    // The folder is called liner and the manifest says Liner; the tool's id below begins with the
    // folder's spelling.
    QDir().mkpath(dir.filePath(QStringLiteral("liner")));
    QFile manifest(dir.filePath(QStringLiteral("liner/plugin.json")));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"name": "Liner"})");
    // Closing writes out what the file object still buffers, so the whole manifest is on disk
    // before startup() looks for plug-ins. The entry file below is closed for the same reason.
    manifest.close();
    QFile entry(dir.filePath(QStringLiteral("liner/__init__.py")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("import vro\nclass Liner(vro.Tool):\n    name = 'Liner'\n"
                "def register():\n    vro.register_tool(Liner)\n");
    entry.close();
    manager.startup();
    ASSERT_NE(tools::find(QStringLiteral("liner.Liner")), nullptr);
    // Same class name and same tool name as the plug-in's, but registered from a plain run. The
    // prefix differs, so the two live side by side instead of one replacing the other.
    run(QStringLiteral("class Liner(vro.Tool):\n    name = 'Liner'\nvro.register_tool(Liner)"));
    ASSERT_NE(tools::find(QStringLiteral("session.Liner")), nullptr);

    manager.setPluginEnabled(QStringLiteral("liner"), false);
    EXPECT_EQ(tools::find(QStringLiteral("liner.Liner")), nullptr);
    EXPECT_NE(tools::find(QStringLiteral("session.Liner")), nullptr); // not the plug-in's
    // Enabled again, so that shutdown() has both a plug-in's tool and a session tool to remove.
    manager.setPluginEnabled(QStringLiteral("liner"), true);
    manager.shutdown();
    EXPECT_EQ(tools::count(), 0); // unloading everything takes every tool
}

// Checks how class attributes turn into properties of the native tool, first with one attribute at
// a time against the defaults, then with options and modes on a registered instance that Python
// can question afterwards.
TEST_F(PyTools, ClassAttributesBecomeTheNativeTool)
{
    struct Case
    {
        const char *what;
        // Pasted after four spaces of indentation inside the class, so a second line in the body
        // has to bring its own four spaces.
        QString body;
        QString text;
        int surface;
        int typedFields;
    };
    // Surface names are read without regard to case, and an unknown one such as plan falls back to
    // the 2D default. A missing name and an empty one both give Script Tool. Without typed_fields
    // one field is allowed; with a list its length counts, so length and angle give two.
    const std::vector<Case> cases = {
        {"defaults", QStringLiteral("pass"), QStringLiteral("Script Tool"), Tool::Surface2D, 1},
        {"empty name", QStringLiteral("name = ''"), QStringLiteral("Script Tool"), Tool::Surface2D, 1},
        {"3D any case", QStringLiteral("name = 'Up'\n    surface = '3D'"), QStringLiteral("Up"), Tool::Surface3D, 1},
        {"both", QStringLiteral("surface = 'Both'"), QStringLiteral("Script Tool"), Tool::SurfaceBoth, 1},
        {"unknown surface", QStringLiteral("surface = 'plan'"), QStringLiteral("Script Tool"), Tool::Surface2D, 1},
        {"two typed fields", QStringLiteral("typed_fields = ['length', 'angle']"), QStringLiteral("Script Tool"),
         Tool::Surface2D, 2},
    };
    for (const Case &c : cases) {
        PythonTool *tool = registered(QStringLiteral("class C(vro.Tool):\n    %1").arg(c.body), QStringLiteral("C"));
        ASSERT_NE(tool, nullptr) << c.what;
        EXPECT_EQ(tool->text(), c.text) << c.what;
        EXPECT_EQ(tool->surface(), c.surface) << c.what;
        EXPECT_EQ(tool->typedValueMaxFields(), c.typedFields) << c.what;
        // Most of these cases share the default name and thus the id. Clearing makes every case a
        // first registration instead of a replacement.
        tools::clearAll(false);
    }

    // An instance is registered here, not the class, so the script keeps o and can ask it for
    // options and modes while it is registered and after it is released.
    PythonTool *tool = registered(QStringLiteral(
        "class O(vro.Tool):\n"
        "    name = 'Options'\n"
        "    options = [vro.NumberOption('gap', 'Gap', 2000), vro.NumberOption('count', 'Count', 2000, is_length=False),\n"
        "               vro.BoolOption('flip', 'Flip', True), vro.NumberOption('odd', 'Odd', 'x')]\n"
        "    modes = [vro.InsertionMode('Start'), vro.InsertionMode('Centre')]\n"
        "    needs_mouse_tracking = False\n"
        "o = O()\n"), QStringLiteral("o"));
    ASSERT_NE(tool, nullptr);
    // Number and bool options go into separate lists that keep their order, so odd is third among
    // the numbers although flip stands before it in Python.
    ASSERT_EQ(tool->numericOptions().size(), 3);
    // A length is given in millimetres and kept in scene units, ten to the millimetre: 2000
    // becomes 20000. With is_length=False the 2000 stays as it is, and the text 'x' cannot be read
    // as a number and gives 0.
    EXPECT_DOUBLE_EQ(tool->numericOptions()[0].defaultValue, 20000.0); // scene units
    EXPECT_DOUBLE_EQ(tool->numericOptions()[1].defaultValue, 2000.0);
    EXPECT_DOUBLE_EQ(tool->numericOptions()[2].defaultValue, 0.0);
    ASSERT_EQ(tool->boolOptions().size(), 1);
    ASSERT_EQ(tool->insertionModes().size(), 2);
    EXPECT_FALSE(tool->needsMouseTracking());
    // Reading a length option converts back, 20000 scene units to 2000.0 mm, so a script sees the
    // unit it declared. An unknown key gives None, not an error.
    EXPECT_EQ(run(QStringLiteral("(o.option('gap'), o.option('count'), o.option('flip'), o.option('none'))")),
              QStringLiteral("(2000.0, 2000.0, True, None)"));
    // Keys given as bytes read as UTF-8 text; anything else is no key.
    EXPECT_EQ(run(QStringLiteral("(o.option(b'gap'), o.option(bytearray(b'flip')), o.option(b'none'))")),
              QStringLiteral("(2000.0, True, None)"));
    // These values are neither text nor bytes. They raise a TypeError, unlike an unknown key,
    // which answers None.
    for (const char *key : {"5", "None", "['gap']"}) {
        const ScriptResult wrong = attempt(QStringLiteral("o.option(%1)").arg(QLatin1String(key)));
        EXPECT_FALSE(wrong.ok) << key;
        EXPECT_TRUE(wrong.error.contains(QStringLiteral("TypeError"))) << key << ": " << wrong.error.toStdString();
    }
    // The index starts at zero, so 1 selects Centre, the second mode.
    tool->setInsertionMode(1);
    EXPECT_EQ(run(QStringLiteral("(o.mode, o.mode_name, o.typed_active, o.typed_text)")),
              QStringLiteral("(1, 'Centre', False, '')"));
    // Released, the instance answers as one never registered.
    run(QStringLiteral("vro.unregister_tool('session.Options')"));
    EXPECT_EQ(run(QStringLiteral("(o.mode, o.mode_name, o.typed_active, o.typed_text, o.option('gap'), o.refresh())")),
              QStringLiteral("(0, None, False, '', None, None)"));
    EXPECT_EQ(run(QStringLiteral("e = vro.ToolEvent((1, 2, 0), (1, 2, 0), 'left', ['shift'])\n"
                                 "(e.point, e.button, 'shift' in e.modifiers, e.chord)")),
              QStringLiteral("((1, 2, 0), 'left', True, None)"));
}

// Follows native events into the Python handlers and back: what the handler receives, and how its
// return value decides whether the event counts as consumed.
TEST_F(PyTools, EventsReachHandlersInMillimetresAndConsumeAsTheyAnswer)
{
    PythonTool *tool = registered(QStringLiteral(
        "seen = []\n"
        "answer = {}\n"
        "class E(vro.Tool):\n"
        "    name = 'Events'\n"
        "    def on_press(self, e):\n"
        "        seen.append((e.point, e.button, e.modifiers))\n"
        "        return answer.get('press')\n"
        "    def on_key(self, e):\n"
        "        seen.append((e.key, e.text))\n"
        "        return answer.get('key')\n"), QStringLiteral("E"));
    ASSERT_NE(tool, nullptr);
    QMouseEvent click = press(Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    // Scene units are divided by ten and y changes sign: (1000, -2000) reaches the handler as
    // (100.0, 200.0, 0.0). The handler answers None here, and for a mouse press that still
    // consumes the event.
    EXPECT_TRUE(tool->mousePressEvent(&click, QPointF(1000, -2000), &doc));
    EXPECT_EQ(run(QStringLiteral("seen[-1]")), QStringLiteral("((100.0, 200.0, 0.0), 'left', ['shift', 'ctrl'])"));

    struct Case
    {
        const char *what;
        QString answer;
        bool mouse;
        bool key;
    };
    // None means the handler had no opinion: a mouse press is then consumed, while a key is left
    // for others to handle. Any other answer shown here goes by its truth value, so 0 acts like
    // False for both.
    const std::vector<Case> cases = {
        {"nothing", QStringLiteral("None"), true, false},
        {"false", QStringLiteral("False"), false, false},
        {"true", QStringLiteral("True"), true, true},
        {"zero", QStringLiteral("0"), false, false},
    };
    for (const Case &c : cases) {
        run(QStringLiteral("answer['press'] = answer['key'] = %1").arg(c.answer));
        QMouseEvent right = press(Qt::RightButton);
        EXPECT_EQ(tool->mousePressEvent(&right, QPointF(), &doc), c.mouse) << c.what;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        EXPECT_EQ(tool->keyPressEvent(&key, &doc), c.key) << c.what;
    }
    // The y of -0.0 comes from flipping the sign of a zero, and a repr shows it. 65 is the key
    // code of A.
    EXPECT_EQ(run(QStringLiteral("seen[-2:]")), QStringLiteral("[((0.0, -0.0, 0.0), 'right', []), (65, 'a')]"));
    EXPECT_TRUE(doc.undoStackNames().isEmpty()); // handlers that change nothing leave no step
}

// A square truss 10 m long along X, 3 m wide and high, its middle 3 m up:
// top chords at y = +-1500 and z = 4500, bottom ones at z = 1500 (scene
// units, y up; events come in millimetres, y down).
TEST_F(PyTools, ChordSnappingToolsGetTheChordTheySnapTo)
{
    // The truss is built in a step of its own, so the undo list holds exactly one known name to
    // compare with at the end.
    doc.openTransaction(QStringLiteral("rig"));
    RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 3000});
    doc.commitTransaction();
    ASSERT_NE(truss, nullptr);
    const QString id = truss->id().toString();
    struct Case
    {
        const char *what;
        QString attributes;
        QPointF cursor;
        QString seen; // (point, raw, chord) as the handler saw them
        bool highlighted;
    };
    // Snapping moves y onto the chord and keeps x: the cursor at (1000, 1400) goes to the chord at
    // y 1500, which the handler reads as (100.0, -150.0), while raw keeps -140.0. The chord's last
    // number is its height in mm, 4500 giving 450.0. The side is read without regard to case, and
    // a missing or unknown one means the bottom chord. Without chord_snap a nearby chord is
    // ignored.
    const std::vector<Case> cases = {
        {"top chord", QStringLiteral("chord_snap = True\n    chord_side = 'TOP'"), {1000, 1400},
         QStringLiteral("((100.0, -150.0, 0.0), (100.0, -140.0, 0.0), ('%1', 450.0))").arg(id), true},
        {"bottom chord by default", QStringLiteral("chord_snap = True"), {1000, 1400},
         QStringLiteral("((100.0, -150.0, 0.0), (100.0, -140.0, 0.0), ('%1', 150.0))").arg(id), true},
        {"unknown side hangs", QStringLiteral("chord_snap = True\n    chord_side = 'sideways'"), {-2000, -1450},
         QStringLiteral("((-200.0, 150.0, 0.0), (-200.0, 145.0, 0.0), ('%1', 150.0))").arg(id), true},
        {"away from every chord", QStringLiteral("chord_snap = True"), {1000, 20000},
         QStringLiteral("((100.0, -2000.0, 0.0), (100.0, -2000.0, 0.0), None)"), false},
        {"not snapping", QStringLiteral("chord_side = 'top'"), {1000, 1400},
         QStringLiteral("((100.0, -140.0, 0.0), (100.0, -140.0, 0.0), None)"), false},
    };
    for (const Case &c : cases) {
        PythonTool *tool = registered(QStringLiteral("seen = []\n"
                                                     "class C(vro.Tool):\n"
                                                     "    name = 'Chords'\n"
                                                     "    %1\n"
                                                     "    def on_move(self, e):\n"
                                                     "        seen.append((e.point, e.raw, e.chord))\n")
                                          .arg(c.attributes),
                                      QStringLiteral("C"));
        ASSERT_NE(tool, nullptr) << c.what;
        QMouseEvent move(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        tool->rawPoint = c.cursor; // as the view stores it before every call
        tool->mouseMoveEvent(&move, c.cursor, &doc);
        // Compared as standard strings so that a mismatch is printed as readable text.
        EXPECT_EQ(run(QStringLiteral("seen[-1]")).toStdString(), c.seen.toStdString()) << c.what;
        // A reference into the tool's own state, not a copy, so it has to be checked before
        // cancelGesture() empties it.
        const std::optional<ChordSnap> &held = *tool->activeChordSnap();
        ASSERT_EQ(held.has_value(), c.highlighted) << c.what;
        if (held) {
            EXPECT_EQ(held->memberId, truss->id()) << c.what;
        }
        // A cancelled gesture lets go of the chord.
        tool->cancelGesture(&doc);
        EXPECT_FALSE(tool->activeChordSnap()->has_value()) << c.what;
    }
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("rig")}); // moves change nothing
}

// A handler that succeeds becomes one undo step; one that fails is rolled back as a whole. The
// script chooses its ending from the mode dict, so the same tool runs through success, an
// exception and a deliberate refusal.
TEST_F(PyTools, HandlersAreUndoStepsAndFailuresLeaveNoTrace)
{
    doc.openTransaction(QStringLiteral("setup"));
    LineObject *kept = doc.addObject<LineObject>();
    kept->setEndPoint({100.0, 0.0, 0.0});
    doc.commitTransaction();
    // The failing handlers delete this line and the rollback brings it back. The id is copied now
    // so that the later check can look the object up without relying on the old pointer.
    const UniqueId keptId = kept->id();
    int saves = 0;
    ScriptHost stub;
    stub.activeDocument = [this] { return &doc; };
    // Counts the saves that really reach the host. The handler asks for one before it fails, so
    // the count shows whether a save was held back until the outcome was known.
    stub.saveDocument = [&saves] { ++saves; };
    setHost(stub);

    // The two lines, the save and the deletion all come before the failure on purpose: without
    // them there would be nothing for the rollback to take back.
    PythonTool *tool = registered(QStringLiteral(
        "mode = {'how': 'ok'}\n"
        "class Draw(vro.Tool):\n"
        "    name = 'Draw Two'\n"
        "    def on_press(self, e):\n"
        "        d = vro.doc()\n"
        "        vro.add_line(0, 0, 10, 0)\n"
        "        vro.add_line(0, 10, 10, 10)\n"
        "        d.save()\n"
        "        if mode['how'] == 'ok':\n"
        "            return\n"
        "        d.get('%1').delete()\n"
        "        if mode['how'] == 'refuse':\n"
        "            self.fail('no good')\n"
        "        raise ValueError('half way')\n").arg(keptId.toString()), QStringLiteral("Draw"));
    ASSERT_NE(tool, nullptr);
    QSignalSpy errors(tool, &Tool::errorRaised);

    QMouseEvent click = press();
    EXPECT_TRUE(tool->mousePressEvent(&click, QPointF(), &doc));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Tool: Draw Two"));
    // The line from the setup plus the two the handler drew.
    EXPECT_EQ(lines(), 3);
    EXPECT_EQ(saves, 1); // after the step was committed
    EXPECT_EQ(errors.count(), 0);

    struct Case
    {
        const char *what;
        QString how;
        QString shown;
        bool posted;
    };
    // An exception is shown with its type and also posted to the output with its traceback. A
    // refusal through self.fail() shows just the given text and posts nothing, since it is a
    // message to the user and not an error in the script.
    const std::vector<Case> cases = {
        {"raises", QStringLiteral("raise"), QStringLiteral("ValueError: half way"), true},
        {"refuses", QStringLiteral("refuse"), QStringLiteral("no good"), false},
    };
    for (const Case &c : cases) {
        run(QStringLiteral("mode['how'] = '%1'").arg(c.how));
        const QStringList undo = doc.undoStackNames();
        // Both records are emptied after the run that sets the mode, so what they hold below comes
        // from the press alone.
        ScriptManager::instance().outputLines.clear();
        errors.clear();
        QMouseEvent again = press();
        // A press whose handler fails still counts as consumed.
        EXPECT_TRUE(tool->mousePressEvent(&again, QPointF(), &doc)) << c.what;
        EXPECT_EQ(doc.undoStackNames(), undo) << c.what;
        EXPECT_EQ(lines(), 3) << c.what;
        EXPECT_NE(doc.objectById(keptId), nullptr) << c.what; // the deletion came back
        EXPECT_FALSE(doc.hasActiveTransaction()) << c.what;
        EXPECT_EQ(saves, 1) << c.what; // the deferred save went with the failure
        // Asserted, not merely expected, because the next line reads the first entry.
        ASSERT_EQ(errors.count(), 1) << c.what;
        EXPECT_EQ(errors.first().first().toString(), c.shown) << c.what;
        const QStringList posted = errorsPosted();
        if (c.posted) {
            ASSERT_EQ(posted.size(), 1) << c.what;
            EXPECT_TRUE(posted.first().startsWith(QStringLiteral("Tool Draw Two: Traceback"))) << c.what;
            EXPECT_TRUE(posted.first().contains(QStringLiteral("half way"))) << c.what;
        } else {
            EXPECT_TRUE(posted.isEmpty()) << c.what;
        }
    }

    // Inside an edit already open, the handler's change joins it.
    run(QStringLiteral("mode['how'] = 'ok'"));
    const QStringList undo = doc.undoStackNames();
    doc.openTransaction(QStringLiteral("Outer"));
    QMouseEvent joined = press();
    EXPECT_TRUE(tool->mousePressEvent(&joined, QPointF(), &doc));
    // The handler ran inside the open edit and must not have closed it; committing stays with
    // whoever opened it.
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    // One new name, Outer, and no separate step for the tool. Both lists are joined into one
    // string, so a failure prints them whole.
    EXPECT_EQ(doc.undoStackNames().join(u'|'), (undo + QStringList{QStringLiteral("Outer")}).join(u'|'));
}

TEST_F(PyTools, AHandlerMayUnregisterItsOwnTool)
{
    // A toolbox that owns what it is given and destroys it when told to.
    std::vector<std::unique_ptr<Tool>> toolbox;
    // Stands in for the application's toolbox: it owns the tools, and being told to unregister one
    // destroys it at once. If that happened while the handler was still on the stack, the tool
    // would be gone beneath its own call.
    ScriptHost stub;
    stub.registerTool = [&toolbox](std::unique_ptr<Tool> tool, const QString &) {
        toolbox.push_back(std::move(tool));
        return toolbox.back().get();
    };
    stub.unregisterTool = [&toolbox](Tool *tool) {
        std::erase_if(toolbox, [tool](const std::unique_ptr<Tool> &held) { return held.get() == tool; });
    };
    setHost(stub);
    PythonTool *tool = registered(QStringLiteral(
        "class Once(vro.Tool):\n"
        "    name = 'Once'\n"
        "    def on_release(self, e):\n"
        "        vro.unregister_tool('session.Once')\n"
        "        vro.add_line(0, 0, 1, 1)\n"), QStringLiteral("Once"));
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(toolbox.size(), 1u);
    // A QPointer becomes null when its object is destroyed, so the test can watch the tool die
    // without following a dead pointer.
    QPointer<PythonTool> guard(tool);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The handler removes its tool first and then draws a line. The rest of the handler must still
    // run, its change must be kept, and the call must return normally.
    EXPECT_TRUE(tool->mouseReleaseEvent(&release, QPointF(), &doc));
    EXPECT_EQ(lines(), 1);
    // The tool is already released but still exists, so it can be asked here. Its destruction
    // comes later, while waitUntil() below is waiting.
    EXPECT_FALSE(guard->isLive());
    EXPECT_TRUE(test::waitUntil([&] { return guard.isNull(); }, 3000));
    EXPECT_TRUE(toolbox.empty());
    EXPECT_EQ(tools::count(), 0);
}

// The native getters share one converted preview, so Python's preview() runs once per change
// however many getters ask. The cases also show how much of a preview survives when part of it
// cannot be read.
TEST_F(PyTools, PreviewsConvertOncePerChange)
{
    // The calls list counts how often preview() runs. Half is no vro.Preview, just an object with
    // the same attributes: its lines can be read, its paths raise, and its readout would come
    // after that. The replaced unraisablehook notes the source and type of errors that Python is
    // told of but that nobody catches.
    PythonTool *tool = registered(QStringLiteral(
        "shown = {'p': None}\n"
        "calls = [0]\n"
        "class P(vro.Tool):\n"
        "    name = 'Preview'\n"
        "    def preview(self):\n"
        "        calls[0] += 1\n"
        "        return shown['p']\n"
        "    def warning_for_view(self, scale, w, h):\n"
        "        return shown.get('w')\n"
        "class Half:\n"
        "    lines = [((0, 0), (100, 0))]\n"
        "    readout = 'after the error'\n"
        "    @property\n"
        "    def paths(self):\n"
        "        raise ValueError('no paths')\n"
        "import sys\n"
        "unraised = []\n"
        "sys.unraisablehook = lambda u: unraised.append((u.object, type(u.exc_value).__name__))\n"
        "p = P()\n"), QStringLiteral("p"));
    ASSERT_NE(tool, nullptr);
    // A readout without a place of its own stands by the cursor, 18 pixels
    // off like the built-in tools' readouts, not at the drawing's origin.
    tool->viewScale = 2.0;
    tool->rawPoint = QPointF(300, -400);
    // The 18 pixels are divided by the view scale of 2.0, which gives 9 scene units on both axes:
    // 300 + 9 is 309 and -400 + 9 is -391.
    const QPointF byCursor(309, -391);
    struct Case
    {
        const char *what;
        QString preview;
        QLineF line;
        QList<QPolygonF> path;
        QString text;
        QPointF at;
    };
    // The first segment becomes the line and further ones join the path; points are scaled by ten
    // with y flipped, so (0, 10) becomes (0, -100). Items with fewer than two points are skipped.
    // Conversion stops at the first thing it cannot read and keeps what came before: the bad point
    // leaves the first segment, and Half leaves its line but not its readout.
    const std::vector<Case> cases = {
        {"none", QStringLiteral("None"), QLineF(), {}, QString(), byCursor},
        {"one segment and readout", QStringLiteral("vro.Preview(lines=[((0, 0), (100, 0))], readout='100 mm')"),
         QLineF(0, 0, 1000, 0), {}, QStringLiteral("100 mm"), byCursor},
        {"second segment to the path",
         QStringLiteral("vro.Preview(lines=[((0, 0), (100, 0)), ((0, 0), (0, 10))])"), QLineF(0, 0, 1000, 0),
         {QPolygonF({QPointF(0, 0), QPointF(0, -100)})}, QStringLiteral(""), byCursor},
        {"polyline, short items skipped",
         QStringLiteral("vro.Preview(lines=[((1, 1),)], paths=[[(0, 0), (10, 0), (10, 10)], [(5, 5)]], "
                        "readout_at=(5, 5))"),
         QLineF(), {QPolygonF({QPointF(0, 0), QPointF(100, 0), QPointF(100, -100)})}, QStringLiteral(""),
         QPointF(50, -50)},
        {"readout at the origin", QStringLiteral("vro.Preview(readout='0 mm', readout_at=(0, 0))"), QLineF(), {},
         QStringLiteral("0 mm"), QPointF()},
        {"bad point cuts it off", QStringLiteral("vro.Preview(lines=[((0, 0), (1, 0)), ((0, 0), ('x', 0))])"),
         QLineF(0, 0, 10, 0), {}, QString(), byCursor},
        {"a part that fails to read cuts it off", QStringLiteral("Half()"), QLineF(0, 0, 1000, 0), {}, QString(),
         byCursor},
    };
    for (const Case &c : cases) {
        run(QStringLiteral("shown['p'] = %1").arg(c.preview));
        // The script changed the value behind the tool's back, so the tool must be told, or the
        // getters would go on answering from the previous case.
        tool->markPreviewDirty();
        EXPECT_EQ(tool->previewLine(), c.line) << c.what;
        EXPECT_EQ(tool->previewPath(1.0).toSubpathPolygons(), c.path) << c.what;
        EXPECT_EQ(tool->previewText(), c.text) << c.what;
        // QString treats a null and an empty string as equal, so the difference needs its own
        // check. Null means there is no readout, because there was no preview or it was cut off
        // early; a preview read to the end without a readout gives an empty text.
        EXPECT_EQ(tool->previewText().isNull(), c.text.isNull()) << c.what;
        EXPECT_EQ(tool->previewTextPos(), c.at) << c.what;
    }
    // Taken as a starting value, because the cases above have already called preview().
    const QString calls = run(QStringLiteral("calls[0]"));
    tool->previewLine();
    tool->previewPath(2.0);
    tool->rawPoint = QPointF(1000, 1000);
    EXPECT_EQ(tool->previewTextPos(), QPointF(1009, 1009)); // it follows the cursor
    EXPECT_EQ(run(QStringLiteral("calls[0]")), calls); // no change, no call
    // refresh() is the script's own way to mark the preview as out of date. Two getters follow,
    // yet the count rises by one.
    run(QStringLiteral("p.refresh()"));
    tool->previewLine();
    tool->previewText();
    EXPECT_EQ(run(QStringLiteral("calls[0]")), QString::number(calls.toInt() + 1));
    EXPECT_EQ(ScriptManager::instance().outputLines.size(), 0); // preview errors are never reported
    // ...but Python's own hook hears of them.
    EXPECT_EQ(run(QStringLiteral("sys.unraisablehook = sys.__unraisablehook__\n"
                                 "sorted(set(unraised))")),
              QStringLiteral("[('vro.Tool.preview', 'TypeError'), ('vro.Tool.preview', 'ValueError')]"));

    struct Warning
    {
        const char *what;
        QString value;
        QString shown;
    };
    // None means no warning and must come back as a null string. A value that is not text is
    // turned into text, so 42 shows as "42".
    const std::vector<Warning> warnings = {
        {"none", QStringLiteral("None"), QString()},
        {"text", QStringLiteral("'Zoom in to place'"), QStringLiteral("Zoom in to place")},
        {"number", QStringLiteral("42"), QStringLiteral("42")},
    };
    for (const Warning &w : warnings) {
        run(QStringLiteral("shown['w'] = %1").arg(w.value));
        const QString warning = tool->warningForView(1.0, QSize(800, 600));
        EXPECT_EQ(warning, w.shown) << w.what;
        EXPECT_EQ(warning.isNull(), w.shown.isNull()) << w.what;
    }
}

// Sets the typed text directly and commits it, which checks the split into values without going
// through key events.
TEST_F(PyTools, TypedValuesReachOnTyped)
{
    PythonTool *tool = registered(QStringLiteral(
        "typed = []\n"
        "class T(vro.Tool):\n"
        "    name = 'Typed'\n"
        "    typed_fields = ['length', 'angle']\n"
        "    def on_typed(self, values):\n"
        "        typed.append(values)\n"
        "t = T()\n"), QStringLiteral("t"));
    ASSERT_NE(tool, nullptr);
    struct Case
    {
        const char *what;
        QString text;
        QString values;
    };
    // Commas separate the fields, and a field that holds no number becomes None: "1500," gives two
    // values, the second None. The list follows what was typed, so a lone minus gives one entry
    // although two fields are declared. The numbers arrive as typed, without a change of unit.
    const std::vector<Case> cases = {
        {"two numbers", QStringLiteral("1500,90"), QStringLiteral("[1500.0, 90.0]")},
        {"trailing comma", QStringLiteral("1500,"), QStringLiteral("[1500.0, None]")},
        {"lone minus", QStringLiteral("-"), QStringLiteral("[None]")},
    };
    for (const Case &c : cases) {
        tool->setTypedValueText(c.text);
        tool->commitTypedValue(&doc);
        EXPECT_EQ(run(QStringLiteral("typed[-1]")), c.values) << c.what;
        // Committing does not end the entry: the text stays and typed_active is still True.
        EXPECT_EQ(run(QStringLiteral("(t.typed_active, t.typed_text)")),
                  QStringLiteral("(True, '%1')").arg(c.text))
            << c.what;
    }
}

TEST_F(PyTools, TypedEntryFromTheKeysIsOneStepOrNoTrace)
{
    // on_typed draws its line before it may raise, so the failing case has a change to roll back.
    // on_key records what reaches it, to show that typed entry takes the digits and the return key
    // first.
    PythonTool *tool = registered(QStringLiteral(
        "keys = []\n"
        "fail = [False]\n"
        "class T(vro.Tool):\n"
        "    name = 'Typed Line'\n"
        "    typed_fields = ['length']\n"
        "    def on_key(self, e):\n"
        "        keys.append(e.key)\n"
        "    def on_typed(self, values):\n"
        "        vro.add_line(0, 0, values[0], 0)\n"
        "        if fail[0]:\n"
        "            raise ValueError('no length')\n"), QStringLiteral("T"));
    ASSERT_NE(tool, nullptr);
    QSignalSpy errors(tool, &Tool::errorRaised);
    // Works for digits alone, since the key code is counted up from Key_0: the character 5 is five
    // past 0 and gives Key_5. The return key at the end commits, and every key of the sequence has
    // to be consumed.
    auto type = [&](const QString &text) {
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier, QString(c));
            EXPECT_TRUE(tool->keyPressEvent(&key, &doc)) << text.toStdString();
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        EXPECT_TRUE(tool->keyPressEvent(&enter, &doc)) << text.toStdString();
    };
    type(QStringLiteral("1500"));
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Tool: Typed Line")});
    EXPECT_EQ(run(QStringLiteral("keys")), QStringLiteral("[]")); // typed entry took them all
    EXPECT_EQ(errors.count(), 0);

    run(QStringLiteral("fail[0] = True"));
    // Starts the second entry from an empty text, so that it reads 20 and not the earlier digits
    // with 20 behind them.
    tool->clearTypedValue();
    type(QStringLiteral("20"));
    // The second handler had already added its line when it raised. The count and the undo list
    // are as after the first entry, so the whole step was taken back.
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Tool: Typed Line")});
    EXPECT_FALSE(doc.hasActiveTransaction());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toString(), QStringLiteral("ValueError: no length"));
}

TEST_F(PyTools, UiCallsRaiseHeadlessAndConvertPicks)
{
    struct Headless
    {
        const char *what;
        QString source;
        QString error;
    };
    // Neither argument would be of use to a picker or an editor, 12 being no type and None no
    // object. Still the error names the missing window part, which is what a script in a headless
    // run needs to hear.
    const std::vector<Headless> headless = {
        {"pick", QStringLiteral("vro.ui.pick_library_item(12)"),
         QStringLiteral("RuntimeError: vro.ui: the library picker is not available in this host (headless run)")},
        {"edit", QStringLiteral("import vro.ui\nvro.ui.edit_text(None)"),
         QStringLiteral("RuntimeError: vro.ui.edit_text requires the app's GUI (there is no interactive text editor "
                        "in a headless run)")},
    };
    for (const Headless &h : headless) {
        const ScriptResult result = attempt(h.source);
        EXPECT_FALSE(result.ok) << h.what;
        EXPECT_TRUE(result.error.contains(h.error)) << h.what << ": " << result.error.toStdString();
    }

    // The stub picker returns this by reference to the variable, so a case sets its answer here
    // and the host need not be installed again.
    std::optional<LibraryPick> next;
    QStringList asked;
    QList<UniqueId> edited;
    ScriptHost stub;
    stub.activeDocument = [this] { return &doc; };
    stub.pickLibraryItem = [&](const QString &type) {
        asked << type;
        return next;
    };
    stub.editText = [&edited](const UniqueId &id) { edited << id; };
    setHost(stub);
    const LibraryHit hit{QStringLiteral("item"), QStringLiteral("src"), QStringLiteral("F34"),
                         QStringLiteral("Straight Truss"), QString(), {}};
    struct Case
    {
        const char *what;
        std::optional<LibraryPick> pick;
        QString call;
        QString repr;
    };
    // The part of the result that a picked item gives whatever its profile holds. The cases below
    // differ in whether a profile follows it.
    const QString row = QStringLiteral("'id': 'item', 'source': 'src', 'name': 'F34', 'type': 'Straight Truss', "
                                       "'folder': '', 'tags': []");
    // A profile is added when the data is readable and its kind is truss-profile; other kinds and
    // broken JSON leave the bare row and raise nothing. Sizes go from scene units to millimetres,
    // 2900 to 290.0 and 30000 to 3000.0. Within an accepted profile a missing value or one of the
    // wrong type becomes an empty text or 0.0, as with the name 5 and the width "wide".
    const std::vector<Case> cases = {
        {"dismissed", std::nullopt, QStringLiteral("vro.ui.pick_library_item()"), QString()}, // None: no repr
        {"truss", LibraryPick{hit, QStringLiteral(R"({"kind":"truss-profile","name":"F34","shape":"box",)"
                                                   R"("width":2900,"height":2900,"chordDiameter":500,"length":30000})")},
         QStringLiteral("vro.ui.pick_library_item('straight truss')"),
         QStringLiteral("{%1, 'profile': {'name': 'F34', 'shape': 'box', 'width': 290.0, 'height': 290.0, "
                        "'chord_diameter': 50.0, 'length': 3000.0}}")
             .arg(row)},
        {"other kind", LibraryPick{hit, QStringLiteral(R"({"kind":"other"})")},
         QStringLiteral("vro.ui.pick_library_item(None)"), QStringLiteral("{%1}").arg(row)},
        {"unreadable profile", LibraryPick{hit, QStringLiteral("{not json")},
         QStringLiteral("vro.ui.pick_library_item(b'Straight Truss')"), QStringLiteral("{%1}").arg(row)},
        {"profile with gaps", LibraryPick{hit, QStringLiteral(R"({"kind":"truss-profile","name":5,"width":"wide"})")},
         QStringLiteral("vro.ui.pick_library_item(bytearray(b'Straight Truss'))"),
         QStringLiteral("{%1, 'profile': {'name': '', 'shape': '', 'width': 0.0, 'height': 0.0, "
                        "'chord_diameter': 0.0, 'length': 0.0}}")
             .arg(row)},
    };
    for (const Case &c : cases) {
        next = c.pick;
        EXPECT_EQ(run(c.call), c.repr) << c.what;
    }
    // No argument and None both ask for an empty type, bytes and bytearray are read as text, and
    // the spelling is passed on unchanged, lower case included.
    EXPECT_EQ(asked, (QStringList{QString(), QStringLiteral("straight truss"), QString(),
                                  QStringLiteral("Straight Truss"), QStringLiteral("Straight Truss")}));
    // A type that is no text never reaches the picker.
    const ScriptResult notText = attempt(QStringLiteral("vro.ui.pick_library_item(12)"));
    EXPECT_FALSE(notText.ok);
    EXPECT_TRUE(notText.error.contains(QStringLiteral("RuntimeError"))) << notText.error.toStdString();
    // Still the five calls from the cases, so the host was not asked for the number.
    EXPECT_EQ(asked.size(), 5);

    const QString id = run(QStringLiteral("str(vro.add_line(0, 0, 10, 0))"));
    const QString bare = id.mid(1, id.size() - 2);
    // edit_text() takes either an id as text or the object itself; both calls must reach the host
    // with the same id.
    run(QStringLiteral("vro.ui.edit_text('%1')\nvro.ui.edit_text(vro.doc().get('%1'))").arg(bare));
    EXPECT_EQ(edited, (QList<UniqueId>{UniqueId::fromString(bare), UniqueId::fromString(bare)}));
}

TEST_F(PyTools, ActivationCancelAndDoubleClickReachTheirHandlers)
{
    // _note records the call before it raises, so a failing handler still shows that it was
    // reached. Which one fails is picked by name through the fail dict.
    PythonTool *tool = registered(QStringLiteral(
        "calls = []\n"
        "fail = {'on': None}\n"
        "class A(vro.Tool):\n"
        "    name = 'Stages'\n"
        "    typed_fields = ['length']\n"
        "    def _note(self, what):\n"
        "        calls.append(what)\n"
        "        if fail['on'] == what:\n"
        "            raise ValueError('broke in ' + what)\n"
        "    def on_activate(self):\n"
        "        self._note('activate')\n"
        "    def on_deactivate(self):\n"
        "        self._note('deactivate')\n"
        "    def on_cancel(self):\n"
        "        self._note('cancel')\n"
        "    def on_double_click(self, e):\n"
        "        self._note('double')\n"
        "        vro.add_line(0, 0, 10, 0)\n"
        "a = A()\n"), QStringLiteral("a"));
    ASSERT_NE(tool, nullptr);
    QSignalSpy repaints(tool, &Tool::previewChanged);
    QSignalSpy errors(tool, &Tool::errorRaised);

    // Each stage clears what it should and asks for a new preview, also when
    // its handler fails; the failure is reported and nothing else happens.
    struct Stage
    {
        // Also the word the handler notes and the key that makes it fail, so it has to match the
        // strings in the Python class.
        const char *what;
        std::function<void()> act;
        bool typedKept;
    };
    // Activation leaves text already typed in place, while cancelling and deactivating drop it.
    // The flag holds for the failing pass as well: clearing up does not depend on how the handler
    // ends.
    const std::vector<Stage> stages = {
        {"activate", [&] { tool->activate(&doc); }, true},
        {"cancel", [&] { tool->cancelGesture(&doc); }, false},
        {"deactivate", [&] { tool->deactivate(); }, false},
    };
    for (const bool failing : {false, true}) {
        for (const Stage &s : stages) {
            run(QStringLiteral("calls.clear()\nfail['on'] = %1").arg(failing ? QStringLiteral("'%1'").arg(QLatin1String(s.what))
                                                                          : QStringLiteral("None")));
            ScriptManager::instance().outputLines.clear();
            tool->setTypedValueText(QStringLiteral("12"));
            repaints.clear();
            errors.clear();
            s.act();
            EXPECT_EQ(run(QStringLiteral("calls")), QStringLiteral("['%1']").arg(QLatin1String(s.what))) << s.what;
            // At least one, because a stage may ask for a repaint more than once; clearing typed
            // text could ask for one too.
            EXPECT_GE(repaints.count(), 1) << s.what;
            EXPECT_EQ(tool->typedText.isEmpty(), !s.typedKept) << s.what;
            // Asserted so that first() below is not called on an empty list.
            ASSERT_EQ(errors.count(), failing ? 1 : 0) << s.what;
            if (failing) {
                EXPECT_EQ(errors.first().first().toString(), QStringLiteral("ValueError: broke in %1").arg(QLatin1String(s.what)))
                    << s.what;
                ASSERT_EQ(errorsPosted().size(), 1) << s.what;
                EXPECT_TRUE(errorsPosted().first().startsWith(QStringLiteral("Tool Stages: "))) << s.what;
            }
            // These handlers change nothing in the document, so no stage may leave an undo step,
            // whether it fails or not.
            EXPECT_TRUE(doc.undoStackNames().isEmpty()) << s.what;
        }
    }

    run(QStringLiteral("fail['on'] = None"));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_TRUE(tool->mouseDoubleClickEvent(&twice, QPointF(), &doc));
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Tool: Stages")});

    // Released, the native part still runs and Python is not called.
    run(QStringLiteral("calls.clear()"));
    // Cuts the tool off from its Python instance without destroying it, so the pointer stays
    // usable for the calls below.
    tool->releasePython();
    for (const Stage &s : stages) {
        tool->setTypedValueText(QStringLiteral("12"));
        repaints.clear();
        s.act();
        EXPECT_GE(repaints.count(), 1) << s.what;
        EXPECT_EQ(tool->typedText.isEmpty(), !s.typedKept) << s.what;
    }
    // With Python gone there is no handler to take the double click, so it is left unconsumed, and
    // the line count below stays at one.
    EXPECT_FALSE(tool->mouseDoubleClickEvent(&twice, QPointF(), &doc));
    EXPECT_EQ(run(QStringLiteral("calls")), QStringLiteral("[]"));
    EXPECT_EQ(lines(), 1);
}

// Reading a class attribute may fail in two ways: as a missing attribute,
// which gives the default, or with any other error, which stops the
// registration with that error and leaves the registry as it was.
TEST_F(PyTools, AttributesThatFailToReadStopTheRegistration)
{
    // Good has no name and so registers as session.Script_Tool, the same id class C would get. It
    // is the tool that must survive when C is refused. OddLabel gives its kind and key properly
    // and raises only at the label, so the error comes from the middle of reading an option.
    const QString helpers = QStringLiteral(
        "class NoTruth:\n"
        "    def __bool__(self):\n"
        "        raise ValueError('no truth')\n"
        "class OddLabel:\n"
        "    kind = 'number'\n"
        "    key = 'k'\n"
        "    @property\n"
        "    def label(self):\n"
        "        raise KeyError('label broke')\n"
        "class Good(vro.Tool):\n"
        "    pass\n"
        "vro.register_tool(Good)\n");
    struct Case
    {
        const char *what;
        QString body;
        QString error; // empty: registers
    };
    // Builds a property that raises when read. The text starts without indentation because the
    // class body puts four spaces before it; the line after brings its own.
    auto raising = [](const char *attribute, const char *error) {
        return QStringLiteral("@property\n    def %1(self):\n        raise %2")
            .arg(QLatin1String(attribute), QLatin1String(error));
    };
    // An AttributeError counts as a missing attribute and the default applies; other errors raised
    // while reading stop the registration. A value that can be read but not used is a third
    // matter: modes = 7 is refused, while typed_fields without a length and a chord_snap without a
    // truth value fall back to their defaults. The KeyError is matched by its text alone, because
    // Python puts quotes around it.
    const std::vector<Case> cases = {
        {"icon raises", raising("icon", "ValueError('icon broke')"), QStringLiteral("ValueError: icon broke")},
        {"chord_snap raises", raising("chord_snap", "LookupError('no chords')"),
         QStringLiteral("LookupError: no chords")},
        {"typed_fields raises", raising("typed_fields", "RuntimeError('no fields')"),
         QStringLiteral("RuntimeError: no fields")},
        {"an option's label raises", QStringLiteral("options = [OddLabel()]"), QStringLiteral("label broke")},
        {"modes no sequence", QStringLiteral("modes = 7"), QStringLiteral("TypeError")},
        {"shortcut missing", raising("shortcut", "AttributeError('none here')"), QString()},
        {"typed_fields without len", QStringLiteral("typed_fields = 5"), QString()},
        {"chord_snap without truth", QStringLiteral("chord_snap = NoTruth()"), QString()},
    };
    for (const Case &c : cases) {
        // Run for each case, because the clearing at the end of the loop also removes Good.
        run(helpers);
        PythonTool *before = tools::find(QStringLiteral("session.Script_Tool"));
        ASSERT_NE(before, nullptr) << c.what;
        const int count = tools::count();
        const ScriptResult result =
            attempt(QStringLiteral("class C(vro.Tool):\n    %1\nvro.register_tool(C)").arg(c.body));
        if (c.error.isEmpty()) {
            EXPECT_TRUE(result.ok) << c.what << ": " << result.error.toStdString();
            PythonTool *tool = tools::find(QStringLiteral("session.Script_Tool"));
            ASSERT_NE(tool, nullptr) << c.what;
            EXPECT_NE(tool, before) << c.what;
            EXPECT_EQ(tool->typedValueMaxFields(), 1) << c.what;
            EXPECT_TRUE(tool->shortcut().isEmpty()) << c.what;
        } else {
            EXPECT_FALSE(result.ok) << c.what;
            EXPECT_TRUE(result.error.contains(c.error)) << c.what << ": " << result.error.toStdString();
            // The same pointer, not just the same id: the earlier tool was neither released nor
            // rebuilt. Attributes must therefore be read before the predecessor is replaced.
            EXPECT_EQ(tools::find(QStringLiteral("session.Script_Tool")), before) << c.what;
            EXPECT_EQ(tools::count(), count) << c.what;
        }
        tools::clearAll(false);
    }

    PythonTool *filed = registered(QStringLiteral("class F(vro.Tool):\n"
                                                  "    name = 'Filed'\n"
                                                  "    icon = ':/icons/tools/line.svg'\n"
                                                  "    shortcut = 'Ctrl+Shift+L'\n"
                                                  "    toolset = 'Rigging'\n"),
                                   QStringLiteral("F"));
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->iconPath(), QStringLiteral(":/icons/tools/line.svg"));
    EXPECT_EQ(filed->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    EXPECT_EQ(filed->toolsetName(), QStringLiteral("Rigging"));
}

// Releasing the tool drops its hooks one by one; a hook the instance keeps
// answers as on an instance never registered.
TEST_F(PyTools, ReleaseDropsTheHooksInTurnAndAKeptHookStaysHarmless)
{
    // __delattr__ notes each name and then refuses one of them, so the test sees both the order of
    // removal and what happens after a failure part way. The dropped list is created after the
    // class but before the instance, which is early enough, since the method looks it up when it
    // runs.
    run(QStringLiteral("class D(vro.Tool):\n"
                       "    name = 'Dropping'\n"
                       "    modes = [vro.InsertionMode('One'), vro.InsertionMode('Two')]\n"
                       "    def __delattr__(self, name):\n"
                       "        dropped.append(name)\n"
                       "        if name == '_vro_mode_name':\n"
                       "            raise AttributeError('kept on purpose')\n"
                       "        object.__delattr__(self, name)\n"
                       "dropped = []\n"
                       "d = D()\n"
                       "vro.register_tool(d)\n"));
    PythonTool *tool = tools::find(QStringLiteral("session.Dropping"));
    ASSERT_NE(tool, nullptr);
    tool->setInsertionMode(1);
    EXPECT_EQ(run(QStringLiteral("(d.mode, d.mode_name)")), QStringLiteral("(1, 'Two')"));
    // Unregistering still succeeds although one hook could not be removed.
    EXPECT_EQ(run(QStringLiteral("vro.unregister_tool('session.Dropping')")), QStringLiteral("True"));
    // The two names after _vro_mode_name show that the refusal did not end the removal early.
    EXPECT_EQ(run(QStringLiteral("dropped")),
              QStringLiteral("['_vro_refresh', '_vro_option', '_vro_mode', '_vro_mode_name', '_vro_typed_active', "
                             "'_vro_typed_text']"));
    // The kept hook is still on the instance, yet mode_name gives None where it gave 'Two' before.
    // A leftover hook must notice that its tool is gone and not reach for it.
    EXPECT_EQ(run(QStringLiteral("(hasattr(d, '_vro_mode'), hasattr(d, '_vro_mode_name'), d.mode, d.mode_name)")),
              QStringLiteral("(False, True, 0, None)"));
}

// The docstrings are what a script author reads through Python's help, so the wording they depend
// on is held fast here: the handler names in the class text, and units, return values and order in
// the single handlers.
TEST_F(PyTools, TheToolClassSaysWhatEachHandlerIsFor)
{
    // The script collects the names missing from the class text, so a failure lists exactly which
    // ones are absent.
    EXPECT_EQ(run(QStringLiteral(
                  "[n for n in ('on_activate', 'on_deactivate', 'on_press', 'on_move', 'on_release', "
                  "'on_double_click', 'on_key', 'on_cancel', 'on_typed', 'preview', 'warning_for_view', "
                  "'option(key)', 'mode_name') if n not in vro.Tool.__doc__]")),
              QStringLiteral("[]"));
    struct Case
    {
        const char *handler;
        QStringList says;
    };
    // Phrases that must occur somewhere in the docstring, in any order; the text around them is
    // free to change.
    const std::vector<Case> cases = {
        {"on_typed", {"typed_fields order", "mm for lengths", "degrees for angles", "None", "place the resolved point"}},
        {"preview", {"after refresh()", "Preview", "None"}},
        {"warning_for_view", {"current zoom", "zoom in", "None"}},
        {"on_press", {"Returning True consumes the event"}},
        {"on_key", {"Returning True consumes the event"}},
    };
    for (const Case &c : cases) {
        // This doc is a string that hides the fixture's document inside the loop; run() is a
        // member and still uses the document. The value is a repr, so a line break would appear as
        // a backslash and an n, which is what the next check looks for.
        const QString doc = run(QStringLiteral("vro.Tool.%1.__doc__").arg(QLatin1String(c.handler)));
        EXPECT_FALSE(doc.contains(QStringLiteral("\\n"))) << c.handler << ": one line"; // a repr
        for (const QString &part : c.says)
            EXPECT_TRUE(doc.contains(part)) << c.handler << ": " << part.toStdString() << " in " << doc.toStdString();
    }
}
