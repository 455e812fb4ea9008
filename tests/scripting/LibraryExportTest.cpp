// vro.library.export through real script runs: what it takes, that the
// export waits for the run to succeed, runs once per call in order, and that
// an asset gone before the export ends in an error the host shows.
#include "InspectFixture.h"

#include "scene/data/paperwork/TitleBlockLayout.h"

using namespace inspecttest;

namespace {

// Hooks the shared host() for as long as it lives. Both lambdas capture this and one refers to the
// Plan, so declare it after the Plan: it then goes first and unhooks itself while the document
// still exists.
struct Exports
{
    explicit Exports(Plan &plan)
    {
        // The id is recorded before the lookup, so an export whose object is gone still counts as
        // attempted. qobject_cast of a null pointer gives null, which sends a vanished object down
        // the same error path as one of the wrong type.
        host().exportToLibrary = [this, &plan](const UniqueId &id) {
            exported.append(id.toString());
            auto *object = plan.doc.objectById(id);
            return qobject_cast<Asset *>(object) || qobject_cast<TitleBlockLayout *>(object)
                       ? QString()
                       : QStringLiteral("Not an asset or title block layout.");
        };
        host().showError = [this](const QString &text) { errors.append(text); };
    }
    ~Exports()
    {
        host().exportToLibrary = nullptr;
        host().showError = nullptr;
    }
    QStringList exported;
    QStringList errors;
};

TEST(LibraryExport, RefusesWhatIsNoOneAssetOrLayout)
{
    Plan p;
    p.begin();
    Asset *a = p.definition(QStringLiteral("A"));
    Asset *b = p.definition(QStringLiteral("B"));
    LineObject *line = p.line(0, 0, 1, 1);
    p.end();
    const QString names = QStringLiteral("a = doc.get(%1)\nb = doc.get(%2)\nline = doc.get(%3)\n")
                              .arg(id(a), id(b), id(line));
    // Without the window nothing can export.
    ASSERT_TRUE(p.run(names + "raises(RuntimeError, 'library export is not available in this host', "
                              "lambda: vro.library.export(a))\n")
                    .ok);
    // Hooked only now, because the run above needs a host without an exporter. From here on a
    // refusal can come only from the argument checks.
    Exports exports(p);
    const ScriptResult refused = p.run(names + QStringLiteral(R"PY(
ONE = 'expected one asset or layout'
raises(ValueError, ONE, lambda: vro.library.export([a, b]))
raises(ValueError, ONE, lambda: vro.library.export([]))
raises(ValueError, ONE, lambda: vro.library.export(None))
raises(TypeError, 'export takes an asset (title block part, data tag style, symbol) or a title block layout',
       lambda: vro.library.export(line))
)PY"));
    // raises() swallows the expected errors, so the run itself succeeds. Accepted calls would
    // therefore be exported after it, and the empty list shows that no refused call was queued.
    EXPECT_TRUE(refused.ok) << refused.error.toStdString();
    EXPECT_TRUE(exports.exported.isEmpty());
}

TEST(LibraryExport, RunsAfterASuccessfulRunOncePerCallInOrder)
{
    Plan p;
    p.begin();
    Asset *a = p.definition(QStringLiteral("A"));
    Asset *b = p.definition(QStringLiteral("B"));
    p.end();
    Exports exports(p);
    const QString names = QStringLiteral("a = doc.get(%1)\nb = doc.get(%2)\n").arg(id(a), id(b));

    // The call on a is accepted before the KeyError ends the run. The next run's list starts with
    // b, which also shows that a was dropped and not held over.
    const ScriptResult failed = p.run(names + "vro.library.export(a)\nraise KeyError('stop')\n");
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(exports.exported.isEmpty());

    const ScriptResult ran =
        p.run(names + "vro.library.export(b)\nvro.library.export([a])\nvro.library.export(b)\n"
                      "assert vro.library.export.__doc__.splitlines()[-1].endswith('vro.library.export(layout)')\n");
    ASSERT_TRUE(ran.ok) << ran.error.toStdString();
    // b appears twice because repeated calls are not merged, and the one-element list [a] counts
    // as a single asset.
    EXPECT_EQ(exports.exported, QStringList({b->id().toString(), a->id().toString(), b->id().toString()}));
    EXPECT_TRUE(exports.errors.isEmpty());
}

TEST(LibraryExport, AnAssetDeletedBeforeTheExportEndsInTheHostsError)
{
    Plan p;
    p.begin();
    Asset *a = p.definition(QStringLiteral("A"));
    p.end();
    // Taken as text now, since the script deletes the object a points to.
    const QString assetId = a->id().toString();
    Exports exports(p);
    const ScriptResult ran =
        p.run(QStringLiteral("a = doc.get(%1)\nvro.library.export(a)\na.delete()\n").arg(id(a)));
    // The run succeeds even though its export fails later; only showError learns of that.
    ASSERT_TRUE(ran.ok) << ran.error.toStdString();
    EXPECT_EQ(exports.exported, QStringList({assetId}));
    // The callback returned just the part after the colon; the prefix is added on the way to
    // showError.
    EXPECT_EQ(exports.errors, QStringList({QStringLiteral("Library export failed: Not an asset or title block layout.")}));
}

} // namespace
