// The built program running scripts from its Scripts menu: a script that adds
// an A1 sheet and saves the drawing under a new name leaves one undo step, the
// sheet on the paper canvas with its title block, and a file written only once
// that step has closed; a script that raises after the same calls leaves
// nothing, no file either. A rigging script places a truss run, hangs a row
// of fixtures along it and patches them; the design canvas draws them and one
// Edit > Undo takes all of it away.
#include "TarnwickEnvironment.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <utility>

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// Runs the Scripts menu entries of `spec` (written beside the scripts) in
// the built program and gives back the driver's report text; empty, with
// the failure noted, when the program or the report failed.
QByteArray runScriptsMenu(const QTemporaryDir &dir, const QString &scripts, QJsonObject spec)
{
    const QString reportPath = dir.filePath(QStringLiteral("report.json"));
    const QString script = dir.filePath(QStringLiteral("script.json"));
    spec.insert("report", reportPath);
    writeFile(script, QJsonDocument(spec).toJson());
    QProcess tarnwick;
    QProcessEnvironment env = e2e::userEnvironment(QStringLiteral(VRO_SCRIPT_DRIVER_DIR),
                                                   QStringLiteral("tarnwickscriptdriver"), script,
                                                   QStringLiteral(VRO_TSAN_SUPPRESSIONS));
    env.insert(QStringLiteral("VRO_SCRIPTS_DIR"), scripts);
    QByteArray printed;
    if (!e2e::runToEnd(tarnwick, QStringLiteral(VRO_TARNWICK), env, &printed)) {
        ADD_FAILURE() << printed.right(4000).toStdString();
        return {};
    }
    QFile reportFile(reportPath);
    if (!reportFile.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << printed.right(4000).toStdString();
        return {};
    }
    EXPECT_EQ(tarnwick.exitCode(), 0) << printed.right(4000).toStdString();
    return reportFile.readAll();
}

TEST(TarnwickScripts, ScriptsMenuRunAddsASheetAndSavesOnlyAfterItsUndoStep)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scripts = dir.filePath(QStringLiteral("scripts"));
    ASSERT_TRUE(QDir().mkpath(scripts));
    const QString plot = dir.filePath(QStringLiteral("plot.VRO"));
    const QString doomed = dir.filePath(QStringLiteral("doomed.VRO"));
    writeFile(scripts + QStringLiteral("/add_plot.py"), QStringLiteral(R"PY(import vro
doc = vro.doc()
plot = doc.add_sheet('Lighting Plot', size='A1', orientation='portrait')
assert (plot.width, plot.height) == (594.0, 841.0)
doc.save_as(r'%1')
)PY").arg(plot).toUtf8());
    writeFile(scripts + QStringLiteral("/add_then_fail.py"), QStringLiteral(R"PY(import vro
doc = vro.doc()
doc.add_sheet('Doomed', size='A1')
doc.save_as(r'%1')
raise RuntimeError('stop here')
)PY").arg(doomed).toUtf8());

    const QByteArray reportText = runScriptsMenu(
        dir, scripts, {{"runs", QJsonArray{"add_plot", "add_then_fail"}}, {"watch", QJsonArray{plot, doomed}}});
    ASSERT_FALSE(reportText.isEmpty());
    const QJsonObject report = QJsonDocument::fromJson(reportText).object();
    ASSERT_TRUE(report.value("ok").toBool()) << reportText.toStdString();
    const QJsonArray runs = report.value("runs").toArray();
    ASSERT_EQ(runs.size(), 2) << reportText.toStdString();

    // The run that succeeded: one undo step, then the file.
    const QJsonObject added = runs.at(0).toObject();
    const int undoBefore = added.value("undoBefore").toInt();
    const QJsonArray undoAfter = added.value("undoAfter").toArray();
    ASSERT_EQ(undoAfter.size(), undoBefore + 1) << reportText.toStdString();
    EXPECT_EQ(undoAfter.last().toString(), QStringLiteral("Script: add_plot"));
    const QJsonArray saves = added.value("saves").toArray();
    ASSERT_EQ(saves.size(), 1) << reportText.toStdString();
    const QJsonObject save = saves.at(0).toObject();
    EXPECT_EQ(save.value("path").toString(), plot);
    EXPECT_FALSE(save.value("transactionOpen").toBool()) << "saved while the run's step was open";
    EXPECT_EQ(save.value("undo").toArray(), undoAfter) << "saved before the run's step was on the undo stack";
    EXPECT_FALSE(save.value("existedBefore").toBool());
    EXPECT_TRUE(save.value("ok").toBool() && save.value("existsAfter").toBool()) << reportText.toStdString();
    EXPECT_TRUE(added.value("filesAfter").toObject().value(plot).toBool());
    bool plotSheet = false;
    for (const QJsonValue &sheet : added.value("sheets").toArray())
        plotSheet |= sheet.toObject().value("name").toString() == QLatin1String("Lighting Plot")
            && sheet.toObject().value("width").toDouble() == 594.0
            && sheet.toObject().value("height").toDouble() == 841.0;
    EXPECT_TRUE(plotSheet) << reportText.toStdString();

    // The run that raised: nothing of it stays, nothing was written.
    const QJsonObject failed = runs.at(1).toObject();
    EXPECT_EQ(failed.value("undoAfter").toArray(), undoAfter);
    EXPECT_TRUE(failed.value("saves").toArray().isEmpty()) << reportText.toStdString();
    EXPECT_FALSE(failed.value("filesAfter").toObject().value(doomed).toBool());
    EXPECT_FALSE(QFile::exists(doomed));
    EXPECT_EQ(failed.value("sheets").toArray(), added.value("sheets").toArray());

    // The paper canvas shows the new sheet with its title block drawn.
    const QJsonObject shown = report.value("shown").toObject();
    EXPECT_EQ(shown.value("sheet").toString(), QStringLiteral("Lighting Plot"));
    EXPECT_TRUE(shown.value("canvasShowsSheet").toBool());
    EXPECT_TRUE(shown.value("titleBlockOnSheet").toBool());
    EXPECT_GT(shown.value("titleBlockParts").toInt(), 0);
    EXPECT_GT(shown.value("ink").toInt(), 500) << "the paper canvas draws the sheet";
    EXPECT_TRUE(QFile::exists(plot));
}

TEST(TarnwickScripts, ARiggingScriptIsDrawnAndUndoneAsOneStep)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scripts = dir.filePath(QStringLiteral("scripts"));
    ASSERT_TRUE(QDir().mkpath(scripts));
    writeFile(scripts + QStringLiteral("/rig.py"), QByteArray(R"PY(import vro
R = vro.ops.rigging
L = vro.ops.lighting
run = R.place_run((0, 0), (6000, 0), elevation=5000)
row = L.place_fixtures_along(('e2e', 'par'), run[0], count=6, margin=250)
assert len(row) == 6 and all(R.host_of(f) for f in row)
assert L.patch(1, 1, fixtures=row)
)PY"));
    const QByteArray reportText = runScriptsMenu(dir, scripts, {{"runs", QJsonArray{"rig"}}, {"rig", true}});
    ASSERT_FALSE(reportText.isEmpty());
    const QJsonObject report = QJsonDocument::fromJson(reportText).object();
    ASSERT_TRUE(report.value("ok").toBool()) << reportText.toStdString();
    const QJsonArray runs = report.value("runs").toArray();
    ASSERT_EQ(runs.size(), 1) << reportText.toStdString();

    // One undo step holding two truss pieces and six hung, patched fixtures.
    const QJsonObject run = runs.at(0).toObject();
    const int undoBefore = run.value("undoBefore").toInt();
    const QJsonArray undoAfter = run.value("undoAfter").toArray();
    ASSERT_EQ(undoAfter.size(), undoBefore + 1) << reportText.toStdString();
    EXPECT_EQ(undoAfter.last().toString(), QStringLiteral("Script: rig"));
    // The drawing the window opened has its own rig; the run adds to it.
    const QJsonObject before = run.value("rigBefore").toObject();
    const QJsonObject rigged = run.value("rig").toObject();
    for (const auto &[key, added] : {std::pair{"members", 2}, {"fixtures", 6}, {"hung", 6}})
        EXPECT_EQ(rigged.value(key).toInt() - before.value(key).toInt(), added) << key << reportText.toStdString();
    QJsonArray expectedPatch;
    for (int address = 1; address <= 6; ++address)
        expectedPatch.append(QJsonArray{1, address});
    const QJsonArray patch = rigged.value("patch").toArray();
    ASSERT_GE(patch.size(), 6);
    EXPECT_EQ(QJsonArray::fromVariantList(patch.toVariantList().mid(patch.size() - 6)), expectedPatch)
        << reportText.toStdString();

    // The canvas draws the rig; after one Undo it is gone from view and document.
    const QJsonObject shown = report.value("shown").toObject();
    EXPECT_EQ(shown.value("rigBeforeUndo").toObject(), rigged);
    EXPECT_GT(shown.value("inkRig").toInt(), shown.value("inkUndone").toInt() + 200) << reportText.toStdString();
    EXPECT_GT(shown.value("changedPixels").toInt(), 200) << reportText.toStdString();
    EXPECT_EQ(shown.value("rigAfterUndo").toObject(), before) << reportText.toStdString();
    EXPECT_EQ(shown.value("undoAfterUndo").toArray().size(), undoBefore) << reportText.toStdString();
}

} // namespace
