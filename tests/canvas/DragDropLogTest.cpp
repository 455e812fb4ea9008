/*
 * Pins down the text of the drag-and-drop log and the conditions under which it is written. The
 * first test calls the log functions in this process and compares the lines captured from the
 * category vro.dragdrop with fixed expectations. The other two work as a pair: the last test
 * starts this same executable once per case, with that case's environment, and the disabled test
 * is what the child runs to print one line beginning "enabled=". The disabled test's name, its
 * print format and the string the parent builds must therefore change together.
 */
#include "exchange/import/DragDropLog.h"

#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace VRO;

namespace {

// Both headings come out 56 characters wide: 16 characters of text and 40 rule characters here, 22
// and 34 for the drag start. A changed heading text needs a changed count.
const QString kDropRule = QStringLiteral("[dragdrop] drop ") + QString(40, QChar(0x2500));
const QString kDragRule = QStringLiteral("[dragdrop] drag-start ") + QString(34, QChar(0x2500));

// A document with one unlabelled and one labelled object, the two shapes an entry in a "created"
// list can take.
struct Objects
{
    Objects()
    {
        registerDocumentTypes();
        line = doc.addObject(std::make_unique<LineObject>());
        rect = doc.addObject(std::make_unique<RectangleObject>());
        // Without a label the expected entry stops after the id and its blank, which is why the
        // tests pass lineOf an empty tail for this object.
        line->setLabel(QString());
        // The quotes inside the label show that it is logged unescaped: the expected tail is
        // "Truss "A"", with the inner quotes bare.
        rect->setLabel(QStringLiteral("Truss \"A\""));
    }
    // Builds an expected entry from the live object, since the id is read from the object and not
    // written down as a constant. The blank after the id stays even when the tail is empty.
    QString lineOf(const DocumentObject *o, const QString &tail) const
    {
        return QStringLiteral("    - ") + o->typeName() + QLatin1Char(' ') + o->id().toString() + QLatin1Char(' ')
               + tail;
    }
    Document doc;
    DocumentObject *line = nullptr;
    DocumentObject *rect = nullptr;
};

} // namespace

TEST(DragDropLog, EveryFunctionWritesItsGoldenLines)
{
    Objects o;
    // The null sits in the middle, so the listing has to skip it and go on: the header says 3
    // objects, yet two entries follow.
    const DocumentObject *three[] = {o.line, nullptr, o.rect};
    struct Case
    {
        const char *name;
        // Stored and not run here, so that the output appears only inside the loop, while the
        // capture is alive. The calls that capture by reference use the objects and the array
        // above, which outlive the table.
        std::function<void()> call;
        QStringList expected;
    };
    // The expectations are exact, trailing blanks included. In the ghost cases the byte count
    // 3456789012 exceeds the signed 32-bit maximum of 2147483647, so narrowing it to a 32-bit int
    // would change the text, and an entry count of zero or below selects the NONE wording.
    const QList<Case> cases = {
        {"note", [] { DragDropLog::note(QStringLiteral("os-file dragEnter: 2 file(s)")); },
         {QStringLiteral("  note    : os-file dragEnter: 2 file(s)")}},
        {"note empty", [] { DragDropLog::note(QString()); }, {QStringLiteral("  note    : ")}},
        {"reject",
         [] {
             DragDropLog::dropReject(QStringLiteral("2d-canvas"), QStringLiteral("texture"),
                                     QStringLiteral("no active document"));
         },
         {QStringLiteral("  REJECT  : 2d-canvas texture - no active document")}},
        {"reject keeps quotes and newlines as they are",
         [] { DragDropLog::dropReject(QStringLiteral("panel"), QStringLiteral("\"x\""), QStringLiteral("a\nb")); },
         {QStringLiteral("  REJECT  : panel \"x\" - a\nb")}},
        {"placement with detail",
         [] {
             DragDropLog::placement(QStringLiteral("panel"), QStringLiteral("import-and-place"), QStringLiteral("D"));
         },
         {QStringLiteral("  place   : import-and-place on panel (D)")}},
        {"placement without detail ends in a blank",
         [] { DragDropLog::placement(QStringLiteral("2d-canvas"), QStringLiteral("symbol-actor"), QString()); },
         {QStringLiteral("  place   : symbol-actor on 2d-canvas ")}},
        {"created counts nulls, lists the rest",
         [&] { DragDropLog::created(QStringLiteral("3d-model-blob"), three, 3); },
         {QStringLiteral("  created : 3 object(s) via 3d-model-blob"), o.lineOf(o.line, QString()),
          o.lineOf(o.rect, QStringLiteral("\"Truss \"A\"\""))}},
        {"created with none", [] { DragDropLog::created(QStringLiteral("symbol-actor"), nullptr, 0); },
         {QStringLiteral("  created : 0 object(s) via symbol-actor")}},
        {"createdOne", [&] { DragDropLog::createdOne(QStringLiteral("symbol-actor"), o.rect); },
         {QStringLiteral("  created : 1 object(s) via symbol-actor"), o.lineOf(o.rect, QStringLiteral("\"Truss \"A\"\""))}},
        {"createdOne null writes only its header",
         [] { DragDropLog::createdOne(QStringLiteral("gdtf-fixture"), nullptr); },
         {QStringLiteral("  created : 0 object(s) via gdtf-fixture")}},
        {"dropBegin",
         [] {
             // Coordinates are expected with at most six significant digits: 1500 stays whole,
             // while in the next two cases 1234567 turns into 1.23457e+06 and 120.50000001 into
             // 120.5.
             DragDropLog::dropBegin(QStringLiteral("2d-canvas"), QStringLiteral("symbol (kSymbolMimeType)"),
                                    QPointF(1500, -250));
         },
         {kDropRule, QStringLiteral("  surface : 2d-canvas"), QStringLiteral("  branch  : symbol (kSymbolMimeType)"),
          QStringLiteral("  world   : 1500 , -250")}},
        {"dropBegin number forms",
         [] { DragDropLog::dropBegin(QStringLiteral("3d-viewport"), QString(), QPointF(1234567, 0.25)); },
         {kDropRule, QStringLiteral("  surface : 3d-viewport"), QStringLiteral("  branch  : "),
          QStringLiteral("  world   : 1.23457e+06 , 0.25")}},
        {"dropBegin small and rounded",
         [] { DragDropLog::dropBegin(QStringLiteral("panel"), QStringLiteral("b"), QPointF(1e-7, 120.50000001)); },
         {kDropRule, QStringLiteral("  surface : panel"), QStringLiteral("  branch  : b"),
          QStringLiteral("  world   : 1e-07 , 120.5")}},
        {"fixture materialised",
         [] {
             // On success the line names the resource and leaves out source and item; the failure
             // case below does the reverse, although both pass all the values.
             DragDropLog::fixtureResource(QStringLiteral("user"), QStringLiteral("item-7"), true,
                                          QStringLiteral("{res}"));
         },
         {QStringLiteral("  fixture : materialised This-Document resource {res} \u2192 swapped to symbol payload "
                         "(live ghost + placement)")}},
        {"fixture not materialised",
         [] {
             DragDropLog::fixtureResource(QStringLiteral("user"), QStringLiteral("item-7"), false,
                                          QStringLiteral("{res}"));
         },
         {QStringLiteral("  fixture : NOT materialised (not a GDTF row, or ensureFixtureResource returned null) "
                         "\u2014 stays on import-and-place payload; source: user item: item-7")}},
        {"dragStart one item has no count",
         [] {
             // With a count of 1 the payload line still ends in the blank that precedes "(x4)" in
             // the next case.
             DragDropLog::dragStart(QStringLiteral("user"), QStringLiteral("i1"), QStringLiteral("symbol"),
                                    QStringLiteral("Spot"), QStringLiteral("symbol (kSymbolMimeType)"), 1);
         },
         {kDragRule, QStringLiteral("  source  : user"), QStringLiteral("  item    : i1"),
          QStringLiteral("  content : symbol"), QStringLiteral("  name    : Spot"),
          QStringLiteral("  payload : symbol (kSymbolMimeType) ")}},
        {"dragStart four items",
         [] {
             DragDropLog::dragStart(QStringLiteral("user"), QStringLiteral("i1"), QStringLiteral("folder"),
                                    QString(), QStringLiteral("NONE (folder-move only)"), 4);
         },
         {kDragRule, QStringLiteral("  source  : user"), QStringLiteral("  item    : i1"),
          QStringLiteral("  content : folder"), QStringLiteral("  name    : "),
          QStringLiteral("  payload : NONE (folder-move only) (x4)")}},
        {"ghost",
         [] { DragDropLog::ghost(QStringLiteral("user"), QStringLiteral("i1"), 12, 3456789012LL); },
         {QStringLiteral("  ghost   : 12 preview entries, 3456789012 bytes \u2192 canvas draws real-object ghost")}},
        {"ghost none whatever the bytes",
         [] { DragDropLog::ghost(QStringLiteral("user"), QStringLiteral("i1"), 0, 999); },
         {QStringLiteral("  ghost   : NONE (source produced no preview geometry) \u2014 drag shows the tile card "
                         "only; source: user item: i1")}},
        {"ghost negative entries",
         [] { DragDropLog::ghost(QStringLiteral("s"), QStringLiteral("i"), -3, 0); },
         {QStringLiteral("  ghost   : NONE (source produced no preview geometry) \u2014 drag shows the tile card "
                         "only; source: s item: i")}},
    };
    LogCapture lines("vro.dragdrop");
    // Stops early if the log is off in this process, for instance through inherited logging rules;
    // otherwise every case would fail with empty output.
    ASSERT_TRUE(DragDropLog::enabled()) << "on when no rule says otherwise";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // Each case expects its own lines alone, so taking them must also empty the capture.
        // Joining them into one string makes a missing, extra or reordered line show up in a
        // single comparison.
        EXPECT_EQ(lines.take().join(QLatin1Char('\n')).toStdString(), c.expected.join(QLatin1Char('\n')).toStdString());
    }
}

// The switch is decided once per process, so each setting runs in a child
// that reports what it saw.
TEST(DragDropLog, DISABLED_ChildReportsTheSwitch)
{
    // An earlier filter of the program's own, which must keep working.
    static QLoggingCategory::CategoryFilter qtFilter = nullptr;
    // Installing a filter runs it at once over the categories that already exist, before the
    // previous filter has been returned and stored, hence the null check. The variable is static
    // because a lambda passed as a plain function pointer cannot capture.
    qtFilter = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (qtFilter)
            qtFilter(category);
        // Comes after the earlier filter so that it has the last word: custom=0 is expected in
        // every case, whatever the rules say.
        if (std::strcmp(category->categoryName(), "vro.custom") == 0)
            category->setEnabled(QtDebugMsg, false);
    });
    LogCapture lines("vro.dragdrop");
    const bool on = DragDropLog::enabled();
    DragDropLog::note(QStringLiteral("first"));
    DragDropLog::enabled();
    // New rules make Qt filter the categories again. A log that was forced on against the rules
    // has to survive this, so the second note is expected wherever the first is.
    QLoggingCategory::setFilterRules(QStringLiteral("vro.later.debug=false"));
    DragDropLog::note(QStringLiteral("after new rules"));
    // Each category answers for one influence: quiet for the environment's rules, custom for the
    // filter above, later for the rules just set, and other for none of them unless a wildcard
    // rule covers it.
    const QLoggingCategory quiet("vro.quiet");
    const QLoggingCategory custom("vro.custom");
    const QLoggingCategory later("vro.later");
    const QLoggingCategory other("vro.other");
    // The log lines are joined with a bar so that the whole report stays on one line, which the
    // parent finds by its prefix.
    std::printf("enabled=%d lines=%s quiet=%d custom=%d later=%d other=%d\n", on,
                qPrintable(lines.take().join(QLatin1Char('|'))), quiet.isDebugEnabled(), custom.isDebugEnabled(),
                later.isDebugEnabled(), other.isDebugEnabled());
    std::fflush(stdout);
}

TEST(DragDropLog, RulesAndTheForcingVariable)
{
    // Names vro.quiet as well, which the variable must not bring back: forcing the log on may not
    // loosen the rules for other categories.
    const QString silenced = QStringLiteral("vro.dragdrop.debug=false;vro.quiet.debug=false");
    const QString on = QStringLiteral("  note    : first|  note    : after new rules");
    struct Case
    {
        const char *name;
        QString rules;
        // Null is tested with isNull(), so an empty string still sets the variable.
        QString variable; // null: unset
        bool written;
    };
    // The variable can only force the log on, and only as a whole non-zero integer: 1, 7 and -1
    // do, while 0, "yes" and "1abc" leave the decision to the rules. Hence 0 without rules still
    // writes.
    const QList<Case> cases = {
        {"no rules, no variable", QString(), QString(), true},
        {"no rules, variable 0", QString(), QStringLiteral("0"), true},
        {"silenced, no variable", silenced, QString(), false},
        {"silenced, variable 1", silenced, QStringLiteral("1"), true},
        {"silenced, variable 7", silenced, QStringLiteral("7"), true},
        {"silenced, variable -1", silenced, QStringLiteral("-1"), true},
        {"silenced, variable 0", silenced, QStringLiteral("0"), false},
        {"silenced, variable text", silenced, QStringLiteral("yes"), false},
        {"silenced, variable empty", silenced, QStringLiteral(""), false},
        {"silenced, number with text", silenced, QStringLiteral("1abc"), false},
        {"all debug silenced, variable 1", QStringLiteral("*.debug=false"), QStringLiteral("1"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> env;
        // Keeps settings inherited from the parent's environment out of the child. A case may set
        // a name that is also listed here, and then its value has to win.
        QStringList unset{QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("VRO_DRAG_DEBUG"),
                          QStringLiteral("QT_LOGGING_CONF")};
        if (!c.rules.isNull())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), c.rules);
        if (!c.variable.isNull())
            env.insert(QStringLiteral("VRO_DRAG_DEBUG"), c.variable);
        // The test is marked DISABLED_, so the filter alone would not run it; both arguments are
        // needed.
        const ChildResult child = runChild(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=DragDropLog.DISABLED_ChildReportsTheSwitch")},
            env, 60000, unset);
        ASSERT_TRUE(child.finished && !child.crashed && child.exitCode == 0) << child.err.toStdString();
        // The wildcard rule silences vro.quiet without naming it, so both forms are checked.
        const bool quietRule = c.rules.contains(QStringLiteral("vro.quiet")) || c.rules.startsWith(u'*');
        const bool allDebugOff = c.rules.startsWith(u'*');
        // For "silenced, variable 1" this gives enabled=1, both notes, quiet=0 and other=1; with
        // variable 0 it gives enabled=0 and no notes.
        const QString expected = QStringLiteral("enabled=%1 lines=%2 quiet=%3 custom=0 later=0 other=%4\n")
                                     .arg(int(c.written))
                                     .arg(c.written ? on : QString())
                                     .arg(int(!quietRule))
                                     .arg(int(!allDebugOff));
        QString report;
        // Picks the report out of the test framework's own output and restores the newline that
        // the split removed. If there is none, the report stays empty and the comparison fails,
        // showing the full output.
        for (const QString &line : QString::fromUtf8(child.out).split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("enabled=")))
                report = line + QLatin1Char('\n');
        EXPECT_EQ(report.toStdString(), expected.toStdString()) << child.out.toStdString();
    }
}
