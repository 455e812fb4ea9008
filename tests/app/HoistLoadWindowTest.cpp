// A hoist placed on the example's truss, under its six washes, and its load
// read where a designer reads it in the window: the Python console's run
// summary and the drawing check, typed as a user types them.
#include "app/MainWindow.h"
#include "app/ScriptingUi.h"
#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scripting/PythonConsolePanel.h"
#include "scripting/ScriptManager.h"

#include "ExampleCopy.h"
#include "ScriptMenuHelpers.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace VRO;

TEST(HoistLoadWindow, TheConsoleShowsAHoistsLoadInTheRunSummaryAndTheCheck)
{
    QTemporaryDir scripts;
    QTemporaryDir dir;
    scriptwindow::prepareScriptedStart(scripts.path());
    const QString path = test::copyOfTheExample(dir);
    ASSERT_FALSE(path.isEmpty());
    MainWindow window;
    window.appConfig.autosaveOnClose = false;
    Scripting::installScriptingUi(&window);
    window.show();
    ASSERT_TRUE(window.openFile(path, false));
    Document *doc = window.document();
    RigMemberObject *truss = nullptr;
    int washes = 0;
    for (const auto &object : doc->objects()) {
        if (auto *member = qobject_cast<RigMemberObject *>(object.get()); member && !truss)
            truss = member;
        washes += qobject_cast<LightingDevice *>(object.get()) != nullptr;
    }
    ASSERT_NE(truss, nullptr) << "the example has no truss";
    ASSERT_EQ(washes, 6);

    // Where the hoist tool puts one clicked onto the truss's top chord, rated
    // below what the truss and its washes weigh.
    const std::optional<ChordSnap> top = chordSnapAt(truss, 0.3, RigMemberObject::Top, -1);
    ASSERT_TRUE(top.has_value());
    HoistObject *hoist = Ops::placeHoist(doc, QPointF(top->point.x, top->point.y), 9000, top, 0);
    ASSERT_NE(hoist, nullptr);
    ASSERT_NE(hoist->equipment(), nullptr);
    hoist->equipment()->setSchemaFloat(QStringLiteral("capacity"), 10.0);

    QMenu *menu = scriptwindow::scriptsMenu(&window);
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction *open = scriptwindow::menuEntry(menu, QStringLiteral("Python &Console"));
    ASSERT_NE(open, nullptr);
    open->trigger();
    PythonConsolePanel *console = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<PythonConsolePanel *> found = window.findChildren<PythonConsolePanel *>();
        console = found.isEmpty() ? nullptr : found.first();
        return console != nullptr;
    }));
    const auto type = [&](const QString &line) {
        console->input()->setFocus();
        console->input()->setPlainText(line);
        QTest::keyClick(console->input(), Qt::Key_Return);
    };
    // The one run with a hoist: its load is the run's whole load, the
    // truss's own weight and its washes', on its one hoist.
    type(QStringLiteral("r = [r for r in vro.ops.rigging.runs() if r['hoists']]; h = r[0]['hoists'][0]"));
    type(QStringLiteral("print('runs', len(r), h['id'] == '%1', round(h['load'], 3), round(r[0]['total_load'], 3), "
                        "h['capacity'], len(r[0]['hung_objects']))")
             .arg(hoist->id().toString()));
    QString shown;
    ASSERT_TRUE(test::waitUntil([&] {
        shown = console->output()->toPlainText();
        return shown.contains(QStringLiteral("runs ")) || shown.contains(QStringLiteral("Error"));
    })) << shown.toStdString();
    const QString summary = shown.mid(shown.indexOf(QStringLiteral("runs "))).section(QLatin1Char('\n'), 0, 0);
    const QStringList fields = summary.split(QLatin1Char(' '));
    ASSERT_EQ(fields.size(), 7) << shown.toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("1")) << summary.toStdString();
    EXPECT_EQ(fields[2], QStringLiteral("True")) << "the run lists another hoist: " << summary.toStdString();
    EXPECT_EQ(fields[3], fields[4]) << "one hoist carries the whole run: " << summary.toStdString();
    EXPECT_GT(fields[3].toDouble(), 60.0) << "the load leaves out the washes: " << summary.toStdString();
    EXPECT_EQ(fields[5], QStringLiteral("10.0")) << summary.toStdString();
    EXPECT_EQ(fields[6], QStringLiteral("6")) << summary.toStdString();

    // The check says the hoist is over its rating, with the same load.
    type(QStringLiteral("print('check', [f['message'] for f in vro.check(['hoist_load']) "
                        "if f['kind'] == 'hoist_overload' and f['objects'] == [h['id']]])"));
    ASSERT_TRUE(test::waitUntil([&] { return console->output()->toPlainText().contains(QStringLiteral("check [")); }))
        << console->output()->toPlainText().toStdString();
    shown = console->output()->toPlainText();
    const QString load = QString::number(fields[3].toDouble(), 'f', 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("Hoist load %1 kg exceeds its rated 10.0 kg").arg(load)))
        << shown.toStdString();
    Scripting::ScriptManager::instance().shutdown();
}
