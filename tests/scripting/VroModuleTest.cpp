// The "vro" module: its text and version, the drawing calls and the help
// built from the live docstrings.
#include "scripting/InterpreterDetail.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace py = pybind11;
using namespace VRO;
using namespace VRO::Scripting;

namespace {

// Runs short scripts through runScript, with or without a document, and compares the text they
// print or the error they end in. Both come back through run(), which also checks whether the
// script succeeded as expected. Drawing tests then look at the stored objects, while the help
// tests ask the live module for its members and search the printed help for matching lines.
QString run(Document *doc, const QString &source, bool expectOk = true)
{
    const ScriptResult result = runScript(doc, source, QString());
    EXPECT_EQ(result.ok, expectOk) << source.toStdString() << "\n" << result.error.toStdString();
    // Chosen by what really happened, not by expectOk, so after an unexpected failure the caller's
    // comparison shows the error text too.
    return result.ok ? result.output : result.error;
}

TEST(VroModule, TextAndVersion)
{
    EXPECT_EQ(run(nullptr, QStringLiteral("import vro\nprint(vro.API_VERSION)\nprint(vro.__doc__)")),
              QStringLiteral("0.2.0\nVRO Quillet scripting API. Public units: mm, plan Y up, Z up, degrees "
                             "counter-clockwise. Start with vro.doc().\n"));
    // Signature lines the help relies on.
    const QString docs = run(nullptr, QStringLiteral("for f in (vro.register_command, vro.unregister_command, "
                                                     "vro.scripts_dir, vro.add_line, vro.count):\n"
                                                     "    print(f.__doc__.splitlines()[0])"));
    // pybind11 writes the signature as the first docstring line, so a renamed argument or a
    // changed default in the binding alters this text.
    EXPECT_EQ(docs, QStringLiteral("register_command(label: str, fn: object) -> str\n"
                                   "unregister_command(command_id: str) -> bool\n"
                                   "scripts_dir() -> str\n"
                                   "add_line(x1: float, y1: float, x2: float, y2: float) -> str\n"
                                   "count(type_name: str = '') -> int\n"));
}

// A line is stored as its midpoint plus two ends measured from it, ten units to the millimetre.
// From (0, 10) to (0, 20) the midpoint is y 15 mm, stored as -150; the start at -100 lies 50 from
// it and the end at -200 lies -50.
TEST(VroModule, AddLineStoresSceneUnitsWithYDown)
{
    struct Case
    {
        const char *what;
        double x1, y1, x2, y2;
        glm::dvec3 location, start, end;
    };
    const std::vector<Case> cases = {
        {"horizontal 100 mm", 0, 0, 100, 0, {500, 0, 0}, {-500, 0, 0}, {500, 0, 0}},
        {"y up becomes stored y down", 0, 10, 0, 20, {0, -150, 0}, {0, 50, 0}, {0, -50, 0}},
    };
    for (const Case &c : cases) {
        Document doc;
        // add_line returns the new object's id as text; the newline that print adds has to go
        // before the id is parsed.
        const QString id = run(&doc, QStringLiteral("print(vro.add_line(%1, %2, %3, %4))")
                                         .arg(c.x1).arg(c.y1).arg(c.x2).arg(c.y2))
                               .trimmed();
        auto *line = qobject_cast<LineObject *>(doc.objectById(UniqueId::fromString(id)));
        ASSERT_NE(line, nullptr) << c.what << id.toStdString();
        EXPECT_EQ(line->location(), c.location) << c.what;
        EXPECT_EQ(line->startPoint(), c.start) << c.what;
        EXPECT_EQ(line->endPoint(), c.end) << c.what;
    }
}

TEST(VroModule, CallsThatNeedARunAndBadValues)
{
    struct Case
    {
        const char *what;
        QString source;
        // Compared with the end of the error alone, so whatever comes before the last line, such
        // as a traceback, does not matter.
        QString errorEnd;
    };
    // These run with a null document. The last still reports its own TypeError, so the check that
    // fn is callable does not depend on a document.
    const std::vector<Case> cases = {
        {"add_line outside a run", QStringLiteral("vro.add_line(0, 0, 1, 1)"),
         QStringLiteral("RuntimeError: vro: no active document (scripts must run through the script runner)\n")},
        {"count outside a run", QStringLiteral("vro.count()"),
         QStringLiteral("RuntimeError: vro: no active document (scripts must run through the script runner)\n")},
        {"a command that cannot be called", QStringLiteral("vro.register_command('X', 3)"),
         QStringLiteral("TypeError: register_command: fn must be callable\n")},
    };
    for (const Case &c : cases) {
        const QString error = run(nullptr, c.source, false);
        EXPECT_TRUE(error.endsWith(c.errorEnd)) << c.what << error.toStdString();
    }
    // An unknown command id is answered with False, not an exception.
    EXPECT_EQ(run(nullptr, QStringLiteral("print(vro.unregister_command('session.X'))")), QStringLiteral("False\n"));

    // A coordinate that is not finite would leave a line nothing can draw.
    for (const char *value : {"float('nan')", "float('inf')", "-float('inf')"}) {
        // A new document for each value, so an empty object list proves that the refused call
        // stored nothing.
        Document doc;
        const QString error = run(&doc, QStringLiteral("vro.add_line(0, 0, %1, 0)").arg(QLatin1String(value)), false);
        EXPECT_TRUE(error.endsWith(QStringLiteral("ValueError: value must be finite\n"))) << value << error.toStdString();
        EXPECT_TRUE(doc.objects().empty()) << value;
    }
}

// Without a name both lines are counted, and an unknown name gives 0 rather than an error. The
// lines are drawn in one run and counted in later ones, so what a script draws stays in the
// document.
TEST(VroModule, CountByExactTypeName)
{
    Document doc;
    run(&doc, QStringLiteral("vro.add_line(0, 0, 1, 1)\nvro.add_line(0, 0, 2, 2)"));
    // Read from a drawn line, so the test follows the type's real name. The lower-case entry can
    // give 0 only if that name contains a capital letter.
    const QString typeName = doc.objects().front()->typeName();
    struct Case
    {
        QString argument;
        int expected;
    };
    const std::vector<Case> cases = {
        {{}, 2},
        {QStringLiteral("'%1'").arg(typeName), 2},
        {QStringLiteral("'%1'").arg(typeName.toLower()), 0}, // exact case
        {QStringLiteral("'NoSuchType'"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(&doc, QStringLiteral("print(vro.count(%1))").arg(c.argument)), QString::number(c.expected) + QLatin1Char('\n'))
            << c.argument.toStdString();
}

TEST(VroModule, HelpFollowsTheLiveModule)
{
    const QString index = run(nullptr, QStringLiteral("vro.help()"));
    const QStringList lines = index.split(QLatin1Char('\n'));
    // Guards the at(0) and at(1) reads that follow.
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("vro - VRO Quillet Python API (mm, plan Y up, Z up, degrees CCW)."));
    EXPECT_EQ(lines.at(1), QStringLiteral("help(topic) for detail: help(\"ops.rigging\"), help(\"Object\"), "
                                          "help(\"ops.rigging.place_truss\")."));

    // Every submodule of ops, as the module holds them now, on a line of its own.
    const QStringList subs = run(nullptr, QStringLiteral("import types\nfor n in sorted(dir(vro.ops)):\n"
                                                         "    if not n.startswith('_') and isinstance(getattr(vro.ops, n), types.ModuleType):\n"
                                                         "        print(n)"))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Without a minimum, an empty list would let the loop below pass with nothing checked.
    ASSERT_GE(subs.size(), 5);
    for (const QString &sub : subs) {
        // The closing \S demands text after the padding, so a submodule listed without a
        // description fails.
        const QRegularExpression line(QStringLiteral("^  ops\\.%1 +\\S").arg(sub));
        EXPECT_EQ(lines.filter(line).size(), 1) << sub.toStdString() << "\n" << index.toStdString();
    }
    // The pattern needs a space right after ops, so lines such as ops.rigging do not match it.
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^  ops +"))).isEmpty()) << "ops itself is not listed";
    EXPECT_TRUE(lines.contains(QStringLiteral("  add_line(x1: float, y1: float, x2: float, y2: float) -> str")));
    // A width of -20 pads the name on the right to 20 characters, so descriptions start in one
    // column. Entries under ops reach the same column with a width of 16, since 'ops.' takes the
    // other four.
    EXPECT_TRUE(lines.contains(QStringLiteral("  %1 Find the rigging snap targets the tools use: attachment chords and free "
                                                  "connection faces. Points are (x, y) in mm, plan Y up.").arg(QStringLiteral("snap"), -20)));

    // A module added by a script shows at once, with its docstring.
    EXPECT_TRUE(run(nullptr, QStringLiteral("import types\nm = types.ModuleType('extra', 'Added late.')\n"
                                            "vro.ops.extra = m\nvro.help()\ndel vro.ops.extra"))
                    .contains(QStringLiteral("  ops.%1 Added late.\n").arg(QStringLiteral("extra"), -16)));

    struct Case
    {
        const char *what;
        // Python source run ahead of the help call in the same script; this is how Probe gets
        // attached to vro before it is looked up.
        QString setup;
        // A Python literal with its own quotes, as it is pasted straight into the call.
        QString topic;
        QStringList expectedLines; // each must be a line of the text
    };
    // Unknown topics are answered with text and do not raise, since run() expects success here. In
    // Probe, both has a setter and is listed plainly, while fixed has none and is marked
    // read-only. The docstring of act opens with a signature, which serves as its heading.
    const std::vector<Case> cases = {
        {"unknown call", {}, QStringLiteral("'ops.rigging.no_such_call'"),
         {"No such topic: 'ops.rigging.no_such_call'. Call help() for the list of modules, classes and functions."}},
        {"empty step", {}, QStringLiteral("'ops..x'"),
         {"No such topic: 'ops..x'. Call help() for the list of modules, classes and functions."}},
        {"conventions", {}, QStringLiteral("'conventions'"), {}},
        {"a module", {}, QStringLiteral("'ops'"), {"vro.ops", QStringLiteral("  %1 Rigging operations \u2014 the same commits the Truss and Hoist tools make.").arg(QStringLiteral("rigging"), -20)}},
        {"a call", {}, QStringLiteral("'add_line'"),
         {"vro.add_line", "", "add_line(x1: float, y1: float, x2: float, y2: float) -> str"}},
        {"a class",
         QStringLiteral("class Probe:\n    '''A probe.'''\n    @property\n    def fixed(self):\n        '''Never changes.'''\n"
                        "        return 1\n    def _g(self): return 2\n    def _s(self, v): pass\n"
                        "    both = property(_g, _s, doc='Read and written.')\n"
                        "    def act(self, n):\n        '''act(n) -> None\n\n        Does it.'''\n"
                        "vro.Probe = Probe\n"),
         QStringLiteral("'Probe'"),
         {"class vro.Probe", "A probe.", "  both", "      Read and written.", "  fixed (read-only)", "      Never changes.",
          "  act(n) -> None", "      Does it."}},
        {"a plain value", {}, QStringLiteral("'API_VERSION'"), {"vro.API_VERSION = '0.2.0'"}},
    };
    for (const Case &c : cases) {
        const QString text = run(nullptr, c.setup + QStringLiteral("print(vro._vro_help_text(%1))").arg(c.topic));
        const QStringList got = text.split(QLatin1Char('\n'));
        // Whole lines are compared, so indentation counts, but their order and any further lines
        // do not.
        for (const QString &expected : c.expectedLines)
            EXPECT_TRUE(got.contains(expected)) << c.what << ": " << expected.toStdString() << "\n" << text.toStdString();
        // An empty list marks the conventions topic, which is checked by its opening words
        // instead.
        if (c.expectedLines.isEmpty()) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("Conventions: lengths in mm;"))) << text.toStdString();
        }
        // help prints the same text.
        EXPECT_EQ(run(nullptr, c.setup + QStringLiteral("vro.help(%1)").arg(c.topic)), text) << c.what;
    }
    // The help's own imports never replace members of vro.
    EXPECT_EQ(run(nullptr, QStringLiteral("print(vro.inspect.__name__)")), QStringLiteral("vro.inspect\n"));
}

} // namespace
