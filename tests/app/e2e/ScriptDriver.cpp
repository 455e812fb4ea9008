// Loaded into the built Tarnwick as a generic Qt plugin, this runs scripts
// from the Scripts menu as a user would and writes down what each run left:
// the sheets, the undo entries, and for every save the script asked for what
// the document's undo state was when the window wrote the file. The plugin's
// spec names the script (a JSON file): {"runs": ["add_plot", ...], "watch":
// ["…/plot.VRO", ...], "report": "…"}. With "rig": true the design canvas
// is shown after the runs instead of the last sheet, what the runs rigged is
// counted, and Edit > Undo is chosen once; library items of the source "e2e"
// are then placed as plain lighting devices, the window's own library
// holding no fixture in a fresh home.
#include "DriverSupport.h"
#include "app/CommandMenus.h"
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/RiggingOps.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scripting/ScriptHost.h"
#include "tools/Workbench.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

namespace {

using namespace VRO;

using e2e::kRunLimitMs;
using e2e::kTickMs;
using e2e::plain;

// The rig members, the fixtures, how many of those hang, and their patch.
QJsonObject rigOf(Document *document)
{
    // The two casts are tested independently, so an object that passes both counts as a member and
    // as a fixture.
    int members = 0, fixtures = 0, hung = 0;
    QJsonArray patch;
    for (const auto &object : document->objects()) {
        if (qobject_cast<RigMemberObject *>(object.get()))
            ++members;
        if (auto *device = qobject_cast<LightingDevice *>(object.get())) {
            ++fixtures;
            hung += Ops::hangOf(document, device) ? 1 : 0;
            // Gives -1 when the device has no attribute of that name or it holds no integer. Each
            // fixture thus adds exactly one pair to the patch, [-1, -1] if neither value can be
            // read, and the list stays as long as the fixture count.
            const auto value = [&](const char *name) {
                const auto *attribute = dynamic_cast<const AttributeInt *>(device->attributeByName(QLatin1String(name)));
                return attribute ? attribute->value() : -1;
            };
            patch.append(QJsonArray{value("universe"), value("address")});
        }
    }
    return {{"members", members}, {"fixtures", fixtures}, {"hung", hung}, {"patch", patch}};
}

QJsonArray sheetsOf(Document *document)
{
    QJsonArray sheets;
    for (PaperProperties *paper : PaperProperties::all(document))
        sheets.append(QJsonObject{{"name", paper->label()}, {"width", paper->widthMm()}, {"height", paper->heightMm()}});
    return sheets;
}

// A state machine moved on by a timer. Without "rig" it goes Starting, Running, Settling,
// Finished; with it, Running leads to SettlingRig and SettlingUndone instead. fail() goes to
// Finished from wherever it is called. Waiting is done by returning from tick() and looking again
// on the next one, so that the window can work and paint in between.
class ScriptDriver : public QObject
{
public:
    explicit ScriptDriver(const QString &scriptPath)
    {
        QFile file(scriptPath);
        // A script that cannot be opened leaves the defaults: no runs, nothing watched, an empty
        // report path and no rig.
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject script = QJsonDocument::fromJson(file.readAll()).object();
            runs = script.value("runs").toArray();
            for (const QJsonValue &path : script.value("watch").toArray())
                watched << path.toString();
            reportPath = script.value("report").toString();
            rig = script.value("rig").toBool();
        }
        // Started here and not with the first run, so the limit of 240 seconds also covers the
        // wait for the window and its first dialogs.
        clock.start();
        connect(&timer, &QTimer::timeout, this, &ScriptDriver::tick);
        timer.start(kTickMs);
    }

private:
    enum class Phase { Starting, Running, Settling, SettlingRig, SettlingUndone, Finished };

    void tick()
    {
        if (phase == Phase::Finished)
            return;
        // Tested ahead of the modal check, which returns early: a dialog that stays open would
        // otherwise keep the limit from being reached.
        if (clock.elapsed() > kRunLimitMs) {
            fail(QStringLiteral("the runs took too long"));
            return;
        }
        // No phase moves on while a modal widget is up. Progress dialogs are only waited for,
        // never accepted.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The first-start notices, answered with their default button.
            if (modal != answered && !qobject_cast<QProgressDialog *>(modal)) {
                // The accept is queued and the dialog may still be up on the next tick;
                // remembering it keeps it from being accepted and listed twice. The QPointer
                // clears itself when the dialog is destroyed, so a later one at the same address
                // is still answered.
                answered = modal;
                dialogs.append(QJsonObject{{"title", modal->windowTitle()}});
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        }
        switch (phase) {
        case Phase::Starting:
            if (findWindow()) {
                // The hooks go in before the first run, so that its saves are noted too. Leaving
                // Starting right after ensures they are wrapped only once; a second wrapping would
                // list each save twice.
                watchSaves();
                // New sheets take the project's default title block; the
                // user's own first step, as the Title Block window offers it.
                TitleBlockStarter::generate(window->document());
                if (rig)
                    placeTestFixtures();
                phase = Phase::Running;
            }
            break;
        case Phase::Running:
            // Works through all runs within this one tick and sets the next phase itself, by way
            // of showRig(), showLastSheet() or fail().
            runAll();
            break;
        case Phase::Settling:
            if (settled())
                finish();
            break;
        case Phase::SettlingRig:
            if (settled(window->viewFrames().designCanvas())) {
                // Both are kept before the undo: settled() overwrites lastGrab on the next tick,
                // and the undo may change the counts.
                rigShown = lastGrab;
                rigBeforeUndo = rigOf(window->document());
                // As the user would: Edit > Undo, once.
                window->commandMenus()->undoAction()->trigger();
                // The count stands at 3 here. Without the reset, a single grab equal to the one
                // before the undo would make it 4 and end the wait at once.
                sameGrabs = 0;
                phase = Phase::SettlingUndone;
            }
            break;
        case Phase::SettlingUndone:
            if (settled(window->viewFrames().designCanvas()))
                finishRig();
            break;
        case Phase::Finished:
            break;
        }
    }

    // Called on every tick until it succeeds. The paper canvas has to exist but need not be
    // visible yet, as showLastSheet() switches to it later.
    bool findWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<MainWindow *>(widget))
                if (candidate->isVisible() && candidate->document() && candidate->viewFrames().paperCanvas()) {
                    window = candidate;
                    return true;
                }
        return false;
    }

    // Every save the window is asked for is noted at the moment it happens.
    void watchSaves()
    {
        // The copy has to be taken before the hook is replaced, since the wrapper calls it to do
        // the actual saving.
        auto original = Scripting::host().saveDocumentAs;
        Scripting::host().saveDocumentAs = [this, original](const QString &path) {
            // Looked up at each save and not captured, because the window may hold another
            // document by then.
            Document *document = window ? window->document() : nullptr;
            QJsonObject save{{"path", path}, {"existedBefore", QFile::exists(path)}};
            // Read before the file is written, so the entry tells whether a transaction was still
            // open when the save began and not what the save left behind.
            if (document) {
                save.insert("transactionOpen", document->hasActiveTransaction());
                save.insert("undo", QJsonArray::fromStringList(document->undoStackNames()));
            }
            // With no hook installed beforehand nothing is written and the save is reported as
            // failed.
            const bool ok = original && original(path);
            save.insert("ok", ok);
            save.insert("existsAfter", QFile::exists(path));
            saves.append(save);
            return ok;
        };
    }

    void runAll()
    {
        QMenuBar *bar = window->findChild<QMenuBar *>();
        QMenu *menu = nullptr;
        // A missing menu bar gives an empty list and so ends in the same failure as a missing
        // Scripts menu.
        for (QAction *action : bar ? bar->actions() : QList<QAction *>())
            if (plain(action->text()) == QLatin1String("Scripts") && action->menu())
                menu = action->menu();
        if (!menu) {
            fail(QStringLiteral("no Scripts menu"));
            return;
        }
        // As opening it would: the entries follow the scripts folder.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        for (const QJsonValue &run : runs) {
            QAction *entry = nullptr;
            // Searched anew for each run. There is no break, so of several entries with the same
            // text the last one is triggered.
            for (QAction *action : menu->actions())
                if (plain(action->text()) == run.toString())
                    entry = action;
            if (!entry) {
                fail(QStringLiteral("no Scripts entry %1").arg(run.toString()));
                return;
            }
            // A number here, while "undoAfter" lists the names: a run that adds one entry to a
            // stack of two shows 2 before and three names after.
            const qsizetype undoBefore = window->document()->undoStackNames().size();
            QJsonObject record{{"run", run.toString()}, {"undoBefore", undoBefore}};
            QJsonObject files;
            if (rig)
                record.insert("rigBefore", rigOf(window->document()));
            // Everything recorded below is read straight away, so this relies on the script having
            // run by the time trigger() returns.
            entry->trigger();
            for (const QString &path : watched)
                files.insert(path, QFile::exists(path));
            record.insert("filesAfter", files);
            record.insert("undoAfter", QJsonArray::fromStringList(window->document()->undoStackNames()));
            record.insert("sheets", sheetsOf(window->document()));
            record.insert("saves", saves);
            // Emptied so that the next record holds only the saves of its own run.
            saves = QJsonArray();
            if (rig)
                record.insert("rig", rigOf(window->document()));
            results.append(record);
        }
        if (rig)
            showRig();
        else
            showLastSheet();
    }

    void placeTestFixtures()
    {
        // Wraps the hook as watchSaves() does. Items of other sources go on to the earlier hook,
        // or give a null id if there was none.
        auto original = Scripting::host().placeLibraryItem;
        Scripting::host().placeLibraryItem = [this, original](const QString &source, const QString &id,
                                                              const QPointF &at) {
            Document *document = window ? window->document() : nullptr;
            if (source != QLatin1String("e2e") || !document)
                return original ? original(source, id, at) : UniqueId::createNull();
            // The item's id plays no part: whichever "e2e" item is asked for, a plain device is
            // made at the given point with a height of 0.
            auto *device = document->addObject<LightingDevice>();
            device->applySchemaFromType(ensureEquipmentObjectType(document, QStringLiteral("Lighting Device")));
            device->setLocation({at.x(), at.y(), 0.0});
            return device->id();
        };
    }

    // The design canvas over the plan's first 6 m along X.
    void showRig()
    {
        window->setWorkbench(window->designWorkbench);
        window->viewFrames().designCanvas()->applyViewState(QPointF(30000.0, 0.0), 0.012, 0.0);
        sameGrabs = 0;
        phase = Phase::SettlingRig;
    }

    void finishRig()
    {
        Document *document = window->document();
        // By now rigShown is the picture before the undo and lastGrab the settled one after it.
        // The result is -1 if the canvas changed size in between.
        const int changed = e2e::changedPixels(rigShown, lastGrab);
        QJsonObject shown{{"inkRig", inkPixels(rigShown)},
                          {"inkUndone", inkPixels(lastGrab)},
                          {"changedPixels", changed},
                          {"rigBeforeUndo", rigBeforeUndo},
                          {"rigAfterUndo", rigOf(document)},
                          {"undoAfterUndo", QJsonArray::fromStringList(document->undoStackNames())}};
        write(QJsonObject{{"ok", true}, {"runs", results}, {"shown", shown}});
    }


    // The paper canvas shows the newest sheet as the sheet list would.
    void showLastSheet()
    {
        const QList<PaperProperties *> sheets = PaperProperties::all(window->document());
        // Also reached with an empty list of runs, if the document has no sheet of its own.
        if (sheets.isEmpty()) {
            fail(QStringLiteral("the document has no sheets"));
            return;
        }
        sheet = sheets.last();
        window->setWorkbench(window->paperworkWorkbench);
        window->showPaperSheet(sheet);
        phase = Phase::Settling;
    }

    // Without a view the paper canvas is grabbed. The first grab has nothing to match and counts
    // 0, the next three equal ones count 1, 2 and 3, so settling takes at least four ticks. Any
    // differing grab starts the count again.
    bool settled(Canvas2DView *view = nullptr)
    {
        const QImage grab = (view ? view : window->viewFrames().paperCanvas())->grabFramebuffer();
        return e2e::grabSettled(grab, lastGrab, sameGrabs);
    }

    static int inkPixels(const QImage &image)
    {
        // Keeps "no picture" apart from 0, a picture of a single colour.
        if (image.isNull())
            return -1;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        // Ink is whatever differs from the colour most of the view shows.
        QHash<QRgb, int> counts;
        // Every fourth pixel of every fourth row is enough to find the background: 30000 samples
        // instead of 480000 for a view of 800 by 600. The ink itself is counted over all pixels
        // below.
        for (int row = 0; row < rgb.height(); row += 4)
            for (int column = 0; column < rgb.width(); column += 4)
                ++counts[rgb.pixel(column, row)];
        QRgb background = 0;
        // Starts below any real count, so the first colour is always taken. On a tie the colour
        // met first stays, and a QHash has no fixed order.
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        int ink = 0;
        for (int row = 0; row < rgb.height(); ++row) {
            // The conversion to RGB32 above is what allows a row to be read as QRgb values,
            // whatever format the grab came in.
            const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(row));
            for (int column = 0; column < rgb.width(); ++column)
                ink += line[column] != background ? 1 : 0;
        }
        return ink;
    }

    void finish()
    {
        Document *document = window->document();
        Canvas2DView *canvas = window->viewFrames().paperCanvas();
        DocumentObject *space = Ops::sheetContainer(document, sheet, false);
        const TitleBlockInstance *titleBlock = sheetTitleBlock(document, sheet);
        // The null test on the container matters: a canvas without content and a sheet without a
        // container would otherwise compare equal and read as shown. For the title block's parts,
        // -1 means there is no block and 0 a block without children.
        QJsonObject shown{{"sheet", sheet->label()},
                          {"canvasShowsSheet", canvas->contentContainer == space && space != nullptr},
                          {"titleBlockParts", titleBlock ? int(titleBlock->childrenLink().ids().size()) : -1},
                          {"titleBlockOnSheet", titleBlock && document->containerOf(titleBlock) == space},
                          {"ink", inkPixels(lastGrab)}};
        write(QJsonObject{{"ok", true}, {"runs", results}, {"shown", shown}});
    }

    // The runs finished so far go into the report too, so it shows how far the script got. The
    // program then ends with code 3.
    void fail(const QString &why) { write(QJsonObject{{"ok", false}, {"error", why}, {"runs", results}}); }

    // Both outcomes end here. QCoreApplication::exit() only asks the event loop to stop and then
    // returns, so the phase and the timer are set first to keep another tick from doing anything.
    void write(QJsonObject report)
    {
        phase = Phase::Finished;
        timer.stop();
        report.insert("dialogs", dialogs);
        e2e::writeReportAndExit(reportPath, report);
    }

    QJsonArray runs;
    QStringList watched;
    QString reportPath;
    QTimer timer;
    QElapsedTimer clock;
    Phase phase = Phase::Starting;
    QPointer<MainWindow> window;
    QPointer<QWidget> answered;
    // Set by showLastSheet() for finish() to read; it stays null when "rig" is set. The driver
    // does not own it.
    PaperProperties *sheet = nullptr;
    bool rig = false;
    QImage rigShown;
    QJsonObject rigBeforeUndo;
    QJsonArray saves;
    QJsonArray results;
    QJsonArray dialogs;
    // Shared by all settling phases: once settled() returns true it holds the settled picture,
    // which the finishing methods measure.
    QImage lastGrab;
    int sameGrabs = 0;
};

// Q_OBJECT inside a .cpp file is why the generated .moc file is included at the end. The driver
// class does without it, as it connects by member pointer.
class ScriptDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ScriptDriver.json")

public:
    // The key is ignored, and the spec is taken as the path of the script. The driver is created
    // without a parent and handed to the caller.
    QObject *create(const QString &, const QString &spec) override { return new ScriptDriver(spec); }
};

} // namespace

#include "ScriptDriver.moc"
