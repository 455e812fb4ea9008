// Loaded into the built Tarnwick as a generic Qt plugin, this drives the
// window as a user would: it answers the first-start dialogs, picks File ▸
// Import ▸ <kind> from the menu bar, types the file into the file dialog,
// accepts the review and the notes, and then writes down what each import
// made and what the design view shows of it. The plugin's spec names the
// script (a JSON file): {"steps": [{"menu": ["File", "Import", "SVG…"],
// "file": "…", "view3d": true}…], "report": "…", "shots": "…"}. A step with
// "view3d" also looks at the import in the 3D view, where it takes clicks,
// and takes it back there, one with "deselect" looks at it unselected; a
// step with "export" writes the file through the command's dialogs instead
// (an export, Save As), one with "newDocument" waits for the document the
// command makes; "shots" names a folder for the pictures.
#include "DriverSupport.h"
#include "app/MainWindow.h"
#include "app/UnifiedViewport.h"
#include "canvas/Canvas2DView.h"
#include "mesh/model/BalsamCache.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentStore.h"
#include "view3d/MeshPickBox.h"
#include "view3d/Viewport3D.h"

#include "support/FileDialogAnswer.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QQuickView>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

using namespace VRO;

using e2e::kRunLimitMs;
using e2e::kTickMs;
using e2e::findMenuAction;
using e2e::plain;
constexpr int kSettleLimitTicks = 200;

QJsonObject rectJson(const QRectF &r)
{
    return {{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}


class ImportDriver : public QObject
{
public:
    explicit ImportDriver(const QString &scriptPath)
    {
        QFile file(scriptPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject script = QJsonDocument::fromJson(file.readAll()).object();
            steps = script.value("steps").toArray();
            reportPath = script.value("report").toString();
            shotsPath = script.value("shots").toString();
        }
        s_driver = this;
        s_previousHandler = qInstallMessageHandler(&ImportDriver::onMessage);
        clock.start();
        connect(&timer, &QTimer::timeout, this, &ImportDriver::tick);
        timer.start(kTickMs);
    }

    ~ImportDriver() override
    {
        qInstallMessageHandler(s_previousHandler);
        s_driver = nullptr;
    }

private:
    enum class Phase {
        Starting,
        Idle,
        Importing,
        Exporting,
        Commanding,
        SettleShown,
        SettleUndone,
        SettleRedone,
        Settle3DShown,
        Settle3DUndone,
        Settle3DRedone,
        Finished
    };

    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_driver && context.category && QByteArray(context.category) == "vro.import") {
            s_driver->importLines.append(message);
            if (message.startsWith(QStringLiteral("[import] created")))
                s_driver->createdSeen = true;
        }
        if (s_previousHandler)
            s_previousHandler(type, context, message);
    }

    void tick()
    {
        if (phase == Phase::Finished)
            return;
        if (clock.elapsed() > kRunLimitMs) {
            fail(QStringLiteral("the run took too long (phase %1, step %2)").arg(int(phase)).arg(stepIndex));
            return;
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (modal != answered)
                answer(modal);
            return;
        }
        switch (phase) {
        case Phase::Starting:
            if (findWindow())
                phase = Phase::Idle;
            break;
        case Phase::Idle:
            startNextStep();
            break;
        case Phase::Importing:
            if (createdSeen && statusSeen)
                measureImport();
            break;
        case Phase::Commanding:
            // A command that swaps the document is done once a new one shows.
            if (window->document() && window->document() != commandDocument)
                endStep();
            break;
        case Phase::Exporting:
            // Written whole through a temporary file: there once it has a name.
            if (QFileInfo(currentStep().value("file").toString()).size() > 0)
                endStep();
            break;
        case Phase::SettleShown:
            if (settled()) {
                shown = lastGrab;
                shownOnScreen = canvasOnScreen();
                saveShot(QStringLiteral("plan"));
                // The import is one undo step: without it, the same view
                // shows what was there before.
                window->document()->undo();
                restartSettling(Phase::SettleUndone);
            }
            break;
        case Phase::SettleUndone:
            if (const bool view = settled(), screen = screenChanged(shownOnScreen); view && screen) {
                current.insert("changedPixels", e2e::changedPixels(shown, lastGrab));
                // What the screen shows, painted by the window itself, with
                // no grab of the driver's making the view draw.
                current.insert("screenChangedPixels", e2e::changedPixels(shownOnScreen, lastScreen));
                current.insert("assetsAfterUndo", int(newAssets().size()));
                window->document()->redo();
                restartSettling(Phase::SettleRedone);
            }
            break;
        case Phase::SettleRedone:
            if (settled()) {
                current.insert("assetsAfterRedo", int(newAssets().size()));
                if (currentStep().value("view3d").toBool())
                    enter3D();
                else
                    endStep();
            }
            break;
        case Phase::Settle3DShown:
            if (settled3D()) {
                shown = lastGrab;
                saveShot(QStringLiteral("3d"));
                window->document()->undo();
                restartSettling(Phase::Settle3DUndone);
            }
            break;
        case Phase::Settle3DUndone:
            if (settled3D()) {
                current.insert("changedPixels3d", e2e::changedPixels(shown, lastGrab));
                saveShot(QStringLiteral("3d-undone"));
                window->document()->redo();
                restartSettling(Phase::Settle3DRedone);
            }
            break;
        case Phase::Settle3DRedone:
            if (settled3D()) {
                window->viewFrames().primaryFrame()->showMode2D();
                endStep();
            }
            break;
        case Phase::Finished:
            break;
        }
    }

    // Answers as a user would: the first-start notice and every review and
    // notes box with their default button, file dialogs by typing the file.
    void answer(QWidget *modal)
    {
        if (qobject_cast<QProgressDialog *>(modal))
            return;
        answered = modal;
        QJsonObject seen{{"title", modal->windowTitle()}, {"class", modal->metaObject()->className()}};
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen.insert("text", box->text());
        dialogs.append(seen);
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            const QString pick = currentStep().value("file").toString();
            files->setDirectory(QFileInfo(pick).absolutePath());
            test::typeFileDialogAnswer(files, pick);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            // An export's options name the output file in a field of their own.
            if (phase == Phase::Exporting)
                if (auto *output = dialog->findChild<QLineEdit *>())
                    output->setText(currentStep().value("file").toString());
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    }

    bool findWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<MainWindow *>(widget))
                if (candidate->isVisible() && candidate->document() && candidate->viewFrames().designCanvas()
                    && candidate->viewFrames().designCanvas()->isVisible() && candidate->viewFrames().designCanvas()->width() > 0) {
                    window = candidate;
                    connect(window->statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
                        if (createdSeen && !text.isEmpty())
                            statusSeen = true;
                    });
                    return true;
                }
        return false;
    }

    QJsonObject currentStep() const { return steps.at(stepIndex).toObject(); }

    void startNextStep()
    {
        if (!window || !window->document()) {
            fail(QStringLiteral("the window or its document went away"));
            return;
        }
        if (stepIndex + 1 >= steps.size()) {
            finish();
            return;
        }
        ++stepIndex;
        QStringList path;
        for (const QJsonValue &item : currentStep().value("menu").toArray())
            path << item.toString();
        // The menu bar sits in the frameless title bar, not in QMainWindow::menuBar().
        QAction *action = findMenuAction(window->findChild<QMenuBar *>(), path);
        if (!action) {
            fail(QStringLiteral("no menu entry %1").arg(path.join(QStringLiteral(" > "))));
            return;
        }
        before.clear();
        for (const auto &object : window->document()->objects())
            before.insert(object.get());
        assetsBefore = storeAssets();
        importLines.clear();
        createdSeen = false;
        statusSeen = false;
        // A message equal to the one shown would not be announced again.
        window->statusBar()->clearMessage();
        stepClock.start();
        current = QJsonObject{{"menu", path.join(QStringLiteral(" > "))}, {"file", currentStep().value("file")}};
        commandDocument = window->document();
        phase = currentStep().value("export").toBool() ? Phase::Exporting
            : currentStep().value("newDocument").toBool() ? Phase::Commanding
                                                          : Phase::Importing;
        // Queued: the file dialog runs its own loop, and this tick must end first.
        QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
    }

    // What the import made, where the view looks and what it draws of it.
    void measureImport()
    {
        Document *document = window->document();
        Canvas2DView *canvas = window->viewFrames().designCanvas();
        QJsonObject types;
        QJsonObject layers;
        QJsonObject objectTypes;
        int created = 0;
        int designObjects = 0;
        auto count = [](QJsonObject &map, const QString &key) { map.insert(key, map.value(key).toInt() + 1); };
        for (const auto &owned : document->objects()) {
            DocumentObject *object = owned.get();
            if (before.contains(object))
                continue;
            auto *scene = qobject_cast<SceneObject *>(object);
            if (scene && (!scene->parentGroupLink().linkedId().isNull() || !scene->parentAssetLink().linkedId().isNull()))
                continue;
            ++created;
            count(types, object->typeName());
            if (!scene || !canvas->viewProviders.contains(object->id()))
                continue;
            ++designObjects;
            if (auto *layer = qobject_cast<DesignLayer *>(scene->designLayerLink().linkedObject()))
                count(layers, layer->name());
            if (auto *type = qobject_cast<ObjectType *>(scene->objectTypeLink().linkedObject()))
                count(objectTypes, type->displayPath());
        }
        // What the window took as the import's content is what it selected:
        // where that lies (an actor where its symbol is drawn) and how much
        // of it the view shows.
        const QRectF visible = canvas->camera.visibleWorldRect();
        QRectF content;
        int selected = 0;
        int inView = 0;
        for (DocumentObject *object : canvas->selectedObjects()) {
            auto *scene = qobject_cast<SceneObject *>(object);
            if (!scene)
                continue;
            // A construction line has no end: selected, it adds nothing to
            // where the content lies, and it is counted as in view.
            if (qobject_cast<ConstructionLineObject *>(scene)) {
                ++selected;
                ++inView;
                continue;
            }
            QRectF bounds = scene->worldBounds().normalized();
            if (qobject_cast<Actor *>(scene))
                if (const Renderable2D *record = canvas->renderer.renderable(object->id(), false))
                    bounds = record->worldBounds.normalized();
            if (!std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
                continue;
            ++selected;
            content = content.isNull() ? bounds : content.united(bounds);
            if (visible.intersects(bounds) || visible.contains(bounds.center()))
                ++inView;
        }
        current.insert("selected", selected);
        current.insert("selectedInView", inView);
        current.insert("created", created);
        current.insert("types", types);
        current.insert("designLayers", layers);
        current.insert("objectTypes", objectTypes);
        current.insert("designObjects", designObjects);
        current.insert("content", rectJson(content));
        current.insert("visible", rectJson(visible));
        current.insert("zoom", canvas->camera.zoom);
        current.insert("log", QJsonArray::fromStringList(importLines));
        current.insert("status", window->statusBar()->currentMessage());
        current.insert("importMs", stepClock.elapsed());
        current.insert("assetsAdded", int(newAssets().size()));
        createdIds.clear();
        for (const auto &owned : document->objects())
            if (!before.contains(owned.get()))
                createdIds.insert(owned->id());
        createdContent = content;
        if (currentStep().value("deselect").toBool())
            canvas->setSelectedObjects({});
        restartSettling(Phase::SettleShown);
    }

    void endStep()
    {
        results.append(current);
        phase = Phase::Idle;
    }

    QSet<QString> storeAssets() const
    {
        QSet<QString> ids;
        if (DocumentStore *store = window ? window->sessions().activeStore() : nullptr)
            for (const AssetMetadata &asset : store->assetStore().allAssets())
                ids.insert(asset.id);
        return ids;
    }

    QSet<QString> newAssets() const { return storeAssets() - assetsBefore; }

    // The 3D view of the frame, looking down at the import from the side
    // where it takes clicks (or where the plan has it, when it takes none).
    void enter3D()
    {
        window->viewFrames().primaryFrame()->showMode3D();
        view3d = window->viewFrames().primaryFrame()->viewport3D();
        if (!view3d) {
            fail(QStringLiteral("the frame has no 3D view"));
            return;
        }
        restartSettling(Phase::Settle3DShown);
    }

    // The union of the created objects' pick boxes in the 3D view.
    bool pickedBox(glm::dvec3 &lo, glm::dvec3 &hi) const
    {
        bool any = false;
        for (const Viewport3D::MeshPickBox &box : view3d->meshPickBoxes()) {
            if (!createdIds.contains(box.id))
                continue;
            lo = any ? glm::min(lo, box.min) : box.min;
            hi = any ? glm::max(hi, box.max) : box.max;
            any = true;
        }
        return any;
    }

    void aim3D()
    {
        glm::dvec3 lo, hi;
        const bool picked = pickedBox(lo, hi);
        if (!picked) {
            lo = {createdContent.left(), createdContent.top(), 0.0};
            hi = {createdContent.right(), createdContent.bottom(), 0.0};
        }
        current.insert("pickable3d", picked);
        const double span = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 100.0});
        view3d->setOrbitCamera(30.0, -35.0, 2.5 * span, view3d->bakedFromDoc((lo + hi) * 0.5));
    }

    // Settled once no model converts any more and the live 3D view drew the
    // same picture several times in a row.
    bool settled3D()
    {
        if (!view3d || !view3d->quickWindow())
            return false;
        ++settleTicks;
        const bool converting = BalsamCache::instance().hasPending();
        // The camera stays where the import was seen while it is taken back.
        if (!converting && phase == Phase::Settle3DShown)
            aim3D();
        const QImage grab = view3d->quickWindow()->grabWindow();
        const bool same = e2e::grabSettled(grab, lastGrab, sameGrabs) && !converting;
        if (settleTicks > kSettleLimitTicks * 3) {
            current.insert("unsettled3d", true);
            return true;
        }
        return same;
    }

    // The design view's part of the screen as it was last put there.
    QImage canvasOnScreen() const
    {
        Canvas2DView *canvas = window ? window->viewFrames().designCanvas() : nullptr;
        QScreen *screen = window ? window->screen() : nullptr;
        if (!canvas || !screen)
            return {};
        const QPoint at = canvas->mapToGlobal(QPoint(0, 0));
        return screen->grabWindow(0, at.x(), at.y(), canvas->width(), canvas->height()).toImage();
    }

    void saveShot(const QString &what)
    {
        if (shotsPath.isEmpty() || lastGrab.isNull())
            return;
        const QString name = QStringLiteral("%1-%2-%3").arg(stepIndex).arg(
            QFileInfo(currentStep().value("file").toString()).completeBaseName(), what);
        lastGrab.save(QDir(shotsPath).filePath(name + QStringLiteral(".png")));
        // The whole screen as the user sees it, window frame and docks too.
        if (QScreen *screen = window->screen())
            screen->grabWindow(0).save(QDir(shotsPath).filePath(name + QStringLiteral("-screen.png")));
    }

    void restartSettling(Phase next)
    {
        phase = next;
        screenTicks = 0;
        lastScreen = QImage();
        sameGrabs = 0;
        settleTicks = 0;
        grabCount = 0;
        lastGrab = QImage();
    }

    // Whether the screen has left `before`, the window having painted what
    // the view settled on; or ten seconds have gone by looking (a loaded
    // machine's full run once took over a second to repaint; a change ends
    // the wait at once).
    bool screenChanged(const QImage &before)
    {
        lastScreen = canvasOnScreen();
        return e2e::changedPixels(before, lastScreen) > 500 || ++screenTicks >= 10000 / e2e::kTickMs;
    }

    // Whether the design view has drawn the same picture several times in a
    // row (tiles bake over a few frames); gives up after a bound.
    bool settled()
    {
        const bool same = e2e::grabSettled(window->viewFrames().designCanvas()->grabFramebuffer(), lastGrab, sameGrabs);
        // For a report of a run that did not finish: how far settling got.
        current.insert("settleGrabs", ++grabCount);
        current.insert("settleMs", stepClock.elapsed());
        if (++settleTicks > kSettleLimitTicks) {
            current.insert("unsettled", true);
            return true;
        }
        return same;
    }

    void finish()
    {
        // Everything imported in one view, as the View All button shows it.
        Canvas2DView *canvas = window->viewFrames().designCanvas();
        QJsonObject all;
        all.insert("framed", clickViewAll());
        all.insert("visible", rectJson(canvas->camera.visibleWorldRect()));
        all.insert("zoom", canvas->camera.zoom);
        write(QJsonObject{{"ok", true}, {"imports", results}, {"frameAll", all}});
    }

    // Presses and releases the pointer on the document controls' View All
    // button, as a user clicks it; false without a button to click.
    bool clickViewAll()
    {
        auto *button = window->findChild<QToolButton *>(QStringLiteral("view-all"));
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        const QPointF local = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
        return true;
    }

    void fail(const QString &why)
    {
        write(QJsonObject{{"ok", false}, {"error", why}, {"imports", results}, {"current", current}});
    }

    void write(QJsonObject report)
    {
        phase = Phase::Finished;
        timer.stop();
        report.insert("dialogs", dialogs);
        e2e::writeReportAndExit(reportPath, report);
    }

    static inline ImportDriver *s_driver = nullptr;
    static inline QtMessageHandler s_previousHandler = nullptr;

    QJsonArray steps;
    QString reportPath;
    QString shotsPath;
    QTimer timer;
    QElapsedTimer clock;
    QElapsedTimer stepClock;
    Phase phase = Phase::Starting;
    QPointer<MainWindow> window;
    QPointer<QWidget> answered;
    qsizetype stepIndex = -1;
    QSet<const DocumentObject *> before;
    QSet<QString> assetsBefore;
    QSet<UniqueId> createdIds;
    QRectF createdContent;
    QImage shownOnScreen;
    QImage lastScreen;
    int screenTicks = 0;
    QPointer<Viewport3D> view3d;
    QPointer<Document> commandDocument;
    QStringList importLines;
    bool createdSeen = false;
    bool statusSeen = false;
    QJsonObject current;
    QJsonArray results;
    QJsonArray dialogs;
    QImage lastGrab;
    QImage shown;
    int sameGrabs = 0;
    int grabCount = 0;
    int settleTicks = 0;
};

class ImportDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ImportDriver.json")

public:
    QObject *create(const QString &, const QString &spec) override { return new ImportDriver(spec); }
};

} // namespace

#include "ImportDriver.moc"
