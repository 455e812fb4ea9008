#include "app/DocumentFlow.h"

#include "app/ApplicationIdentity.h"
#include "app/DocumentBinder.h"
#include "app/DocumentRetirement.h"
#include "app/DocumentSessions.h"
#include "app/StatusProgressBar.h"
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "ops/SheetOps.h"
#include "platform/turns/FreeElsewhere.h"
#include "platform/turns/TurnQueue.h"
#include "render2d/providers/ModelCaches.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scripting/ScriptHost.h"
#include "settings/AppConfig.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "storage/LoadTimeModel.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cstdio>


namespace VRO {

namespace {

// While a file is read behind the splash, its events wait at most about this.
constexpr qint64 kReadTurnMs = 25;

bool isDesignContainer(const DocumentObject *object)
{
    auto *space = qobject_cast<const GeneralSceneDescription *>(object);
    return space && !space->paperSetupLink().linkedObject() && space->paperSetupLink().linkedId().isNull();
}

GeneralSceneDescription *ensureDesignContainer(Document *document)
{
    // Each walk over a large drawing reads every object afresh, so classes
    // are told apart once per class met, not cast per object. A drawing
    // shown before has its model space: its members are gathered only when
    // none was found. Only scene objects can be members.
    ClassKinds<2> kinds({&GeneralSceneDescription::staticMetaObject, &SceneObject::staticMetaObject});
    for (const auto &object : document->objects())
        if ((kinds.of(object.get()) & ClassKinds<2>::bit(0)) && isDesignContainer(object.get()))
            return static_cast<GeneralSceneDescription *>(object.get());
    auto created = std::make_unique<GeneralSceneDescription>();
    std::vector<DocumentObject *> members;
    members.reserve(document->objects().size());
    for (const auto &object : document->objects())
        if ((kinds.of(object.get()) & ClassKinds<2>::bit(1)) && created->acceptsMember(object.get()))
            members.push_back(object.get());
    created->setLabel(QStringLiteral("Model"));
    created->setPaperTextScale(1);
    auto *container = static_cast<GeneralSceneDescription *>(document->addObject(std::move(created)));
    // Each object is in the document once and the space is new: each joins
    // as addMember would, without asking the growing list first, all in one
    // change.
    container->objectsLink().addLinks(members);
    return container;
}

} // namespace

DocumentFlow::DocumentFlow(DocumentSessions &documents, DocumentBinder &binder, AppConfig &config,
                           OpenTimings &timings, Port port, QObject *parent)
    : QObject(parent)
    , documents(documents)
    , binder(binder)
    , config(config)
    , timings(timings)
    , port(std::move(port))
    , retirement(new DocumentRetirement([this] { releaseWhatClosedDocumentsHeld(); }, this))
{
}

DocumentFlow::~DocumentFlow() = default;

bool DocumentFlow::heldByRun(const Document *document)
{
    return document && Scripting::isRunning() && Scripting::currentDocument() == document;
}

bool DocumentFlow::refuseWhileRunHolds(const Document *document)
{
    if (!heldByRun(document))
        return false;
    port.showError(tr("A script is still working on this drawing. Wait for it to end, or press Esc to stop it."));
    return true;
}

bool DocumentFlow::isPristine() const
{
    const DocumentSession *session = documents.activeSession();
    if (!session)
        return false;
    Document *active = documents.active();
    // A run's changes sit in its open step, not yet on the undo stack.
    return session->filePath.isEmpty() && active && !active->canUndo() && !active->canRedo() && !heldByRun(active);
}

void DocumentFlow::showTitle()
{
    const QString name = QString::fromLatin1(kDisplayName);
    const DocumentSession *session = documents.activeSession();
    if (!session) {
        port.showTitle(name, QString());
        return;
    }
    const QString shown = session->filePath.isEmpty() ? session->tabTitle : QFileInfo(session->filePath).fileName();
    // The panels take the open document's file name from their window.
    port.showTitle(shown.isEmpty() ? name : QStringLiteral("%1 \u2014 %2").arg(name, shown), session->filePath);
}

void DocumentFlow::showActiveFile(const QString &path)
{
    showTitle();
    port.saveable();
    if (!port.benchMode()) {
        config.lastFilePath = path;
        config.pushRecentFile(path);
    }
}

void DocumentFlow::showTabs()
{
    QList<std::pair<QString, QString>> shown;
    for (const auto &session : documents.all())
        shown.append({session->tabTitle.isEmpty() ? tr("Untitled") : session->tabTitle, session->filePath});
    port.showTabs(shown, documents.activeIndex());
}

void DocumentFlow::runPostOpenInit(DocumentSession &session, Document *document, DocumentStore *store)
{
    QString warning;
    if (!documents.finishOpen(session, document, store, &warning))
        return;
    // Told with whatever else the open found: the warning line shows only the last it was given.
    if (store && store->isHeldElsewhere()) {
        const QString held = tr("\"%1\" is open in another window, so it opened read-only: save your changes under "
                                "another name.")
                                 .arg(QFileInfo(session.filePath).fileName());
        warning = warning.isEmpty() ? held : held + QLatin1Char(' ') + warning;
    }
    if (!warning.isEmpty())
        port.showWarning(warning, 8000);
    if (document == binder.bound())
        port.historyLoaded(document);
}

void DocumentFlow::flushPostOpenInit()
{
    if (DocumentSession *session = documents.activeSession())
        runPostOpenInit(*session, documents.active(), documents.activeStore());
}

void DocumentFlow::queuePostOpenInit(DocumentSession *session)
{
    // First on the first turn after the open, ahead of the rest it left:
    // the stored history must be in place before anything is edited. A turn
    // of its own, so the window's events come before the rest.
    turns::postNext(this, [this, session] {
        // The session may be gone, or parked (which ran the work already).
        if (documents.activeSession() == session)
            flushPostOpenInit();
    });
}

void DocumentFlow::settle()
{
    port.settleWindow();
    Document *bound = binder.bound();
    if (!bound || !bound->hasActiveTransaction())
        return;
    // That step is the run's: it ends with the run, whole, however the
    // window moves between tabs meanwhile.
    if (heldByRun(bound))
        return;
    port.cancelGestures();
    if (bound->hasActiveTransaction())
        bound->rollbackTransaction();
}

void DocumentFlow::parkActive()
{
    if (!documents.activeSession())
        return;
    flushPostOpenInit();
    // Gestures and previews end while the canvases still show the document.
    settle();
    port.syncViews();
    DocumentSession &session = *documents.activeSession();
    // The canvases keep their providers, so that coming back builds none.
    session.parkedViews.clear();
    for (Canvas2DView *canvas : port.canvases())
        if (canvas && canvas->document == documents.active())
            if (std::shared_ptr<ParkedCanvasView> parked = canvas->owners().parking.park())
                session.parkedViews.emplace_back(canvas, std::move(parked));
    documents.parkActive();
}

void DocumentFlow::bringUpToDate(Document *document)
{
    if (!document || document->objects().empty())
        return;
    // Filling in the new forms is no edit of the user's.
    const bool wasModified = document->isModified();
    TextScale::migrateLegacyPaperText(document);
    GeneralSceneDescription::stripDesignOrganizationFromSheets(document);
    document->setModified(wasModified);
}

void DocumentFlow::install(std::unique_ptr<Document> incoming, std::unique_ptr<Document> *previous)
{
    installDocument(std::move(incoming), previous, false);
}

void DocumentFlow::installDocument(std::unique_ptr<Document> incoming, std::unique_ptr<Document> *previous,
                                   bool resumed)
{
    Q_ASSERT(incoming);
    // With VRO_PERF_APPLYDOC set each phase prints its milliseconds.
    const bool tracePhases = qEnvironmentVariableIntValue("VRO_PERF_APPLYDOC") != 0;
    QElapsedTimer phaseClock;
    phaseClock.start();
    auto phaseEnd = [&](const char *name) {
        if (!tracePhases)
            return;
        std::printf("  applydoc %s %.1f ms\n", name, double(phaseClock.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        phaseClock.restart();
    };
    port.beforeInstall();
    binder.resetScene();

    phaseEnd("scene-teardown");

    const bool wasEmpty = incoming->objects().empty();
    // Filling in the defaults is no edit of the user's.
    const bool wasModified = incoming->isModified();
    if (!resumed)
        bringUpToDate(incoming.get());

    binder.bind(nullptr);
    Document *doc = documents.install(std::move(incoming), previous);
    binder.bind(doc);
    // From the first step on: a placement from the library stores part
    // models as an import does, and its undo gives them back.
    port.bound(doc);
    phaseEnd("set-document");

    // Registering a layer gives it its place in the registry as its
    // "StackOrder"; walked in the order the layers were made, that would put
    // back every reordering of the user's at each open and tab switch. The
    // layers join in their stored stacking order instead, ties in document
    // order, and the first layer of the drawing is still the one made active.
    std::vector<DesignLayer *> layers;
    DocumentObject *firstLayer = nullptr;
    for (const auto &object : doc->objects()) {
        if (object->typeName() == QLatin1String("DesignLayer")) {
            if (!firstLayer)
                firstLayer = object.get();
            layers.push_back(static_cast<DesignLayer *>(object.get()));
            continue;
        }
        binder.registerObject(object.get());
    }
    std::stable_sort(layers.begin(), layers.end(),
                     [](const DesignLayer *a, const DesignLayer *b) { return a->stackOrder() < b->stackOrder(); });
    for (DesignLayer *layer : layers)
        binder.registerObject(layer);
    phaseEnd("vp-create(registry)");

    const bool undoWas = doc->isUndoSuppressed();
    doc->setUndoSuppressed(true);
    binder.setDesignContainer(ensureDesignContainer(doc));
    doc->setActiveContainer(binder.designContainer());
    phaseEnd("gsd-setup(design VPs)");

    Scene *scene = binder.scene();
    if (wasEmpty) {
        doc->addDesignLayer(QStringLiteral("None"));
        doc->addObjectType(QStringLiteral("None"));
        doc->addDepartment(QStringLiteral("None"));
    } else {
        if (firstLayer)
            doc->setActiveDesignLayer(firstLayer);
        if (!scene->objectTypes().isEmpty())
            doc->setActiveObjectType(scene->objectTypes().first());
        if (scene->departments().isEmpty())
            doc->addDepartment(QStringLiteral("None"));
        else
            doc->setActiveDepartment(scene->departments().first());
    }

    // Listed once: each walk over a large drawing reads every object afresh.
    QList<PaperProperties *> sheets = PaperProperties::all(doc);
    if (sheets.isEmpty())
        sheets.append(static_cast<PaperProperties *>(doc->addObject(std::make_unique<PaperProperties>())));
    // The paper canvas stays on the sheet the sheet controls show, when it
    // is one of this document's.
    PaperProperties *shownSheet = port.shownSheet();
    if (!sheets.contains(shownSheet))
        shownSheet = sheets.first();
    GeneralSceneDescription *sheetContainer = nullptr;
    for (PaperProperties *sheet : std::as_const(sheets)) {
        auto *container = static_cast<GeneralSceneDescription *>(Ops::sheetContainer(doc, sheet, true));
        if (sheet == shownSheet)
            sheetContainer = container;
        syncSheetTitleBlock(doc, sheet, QString());
    }
    // In paperwork what the tools insert belongs on that sheet.
    const bool paperwork = port.paperwork();
    if (paperwork && sheetContainer)
        doc->setActiveContainer(sheetContainer);
    doc->setUndoSuppressed(undoWas);
    doc->setModified(wasModified);
    phaseEnd("layer-sheet-setup(paper VPs)");

    DocumentStore *store = documents.activeStore();
    port.showInViews({doc, store ? &store->assetStore() : nullptr, binder.designContainer(), shownSheet,
                      sheetContainer, paperwork});

    binder.announceScene();
    phaseEnd("post-wiring");
    port.installed(paperwork);
}

void DocumentFlow::openNew()
{
    lifecycle::Span span(QStringLiteral("file-new"), QString());
    parkActive();
    DocumentSession &session = documents.append();
    documents.giveUntitledName(session);
    documents.replaceStore(std::make_unique<DocumentStore>());
    install(std::make_unique<Document>());
    showTitle();
    showTabs();
    span.end(QString());
    port.traceReady(QStringLiteral("file-new"), true);
}

bool DocumentFlow::save(QString *error)
{
    flushPostOpenInit();
    settle();
    Document *active = documents.active();
    DocumentStore *store = documents.activeStore();
    if (!active || !store || !store->isOpen()) {
        if (error)
            *error = tr("No document is open.");
        return false;
    }
    lifecycle::Span span(QStringLiteral("file-save"), QString());
    port.syncViews();
    if (!store->save(active)) {
        span.end(QStringLiteral("FAILED"));
        if (error)
            *error = store->lastError();
        return false;
    }
    span.end(QString());
    active->setModified(false);
    port.traceReady(QStringLiteral("file-save"), false);
    return true;
}

bool DocumentFlow::saveAs(const QString &path, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!documents.active() || !documents.activeStore())
        return fail(tr("No document is open."));
    flushPostOpenInit();
    settle();
    if (documents.indexForPath(path, documents.activeIndex()) >= 0)
        return fail(tr("\"%1\" is already open in another tab. Close it there first, or choose a different name.")
                        .arg(QFileInfo(path).fileName()));

    port.syncViews();
    QString text;
    if (!documents.saveActiveAs(path, &text))
        return fail(text);
    showTabs();
    showActiveFile(path);
    return true;
}

void DocumentFlow::activate(int index)
{
    if (index < 0 || index >= documents.count() || index == documents.activeIndex())
        return;
    lifecycle::Span span(QStringLiteral("session-switch"), QString());
    parkActive();
    DocumentSession &session = *documents.all()[size_t(index)];
    std::unique_ptr<Document> doc = documents.resume(index);
    Document *shown = doc.get();
    std::vector<std::pair<QPointer<Canvas2DView>, QList<UniqueId>>> selections;
    for (auto &[canvas, parked] : session.parkedViews)
        if (canvas && parked) {
            selections.emplace_back(canvas, TabParking::selectionOf(*parked));
            canvas->owners().parking.resume(std::move(parked));
        }
    session.parkedViews.clear();
    installDocument(std::move(doc), nullptr, true);
    for (const auto &[canvas, ids] : selections) {
        if (!canvas || ids.isEmpty() || canvas->document != shown)
            continue;
        QList<DocumentObject *> objects;
        for (const UniqueId &id : ids)
            if (DocumentObject *object = shown->objectById(id))
                objects.append(object);
        canvas->setSelectedObjects(objects);
    }
    port.repaintDesign();
    showTitle();
    port.saveable();
    if (!port.benchMode() && !session.filePath.isEmpty())
        config.lastFilePath = session.filePath;
    showTabs();
    span.end(QString());
}

bool DocumentFlow::keepForClose(Document *document, DocumentStore *store, const QString &scratchPath,
                                QString *savedTo)
{
    const DocumentSessions::CloseSave saved = documents.saveForClose(document, store, scratchPath, config);
    if (savedTo && !saved.savedTo.isEmpty())
        *savedTo = saved.savedTo;
    if (!saved.warning.isEmpty())
        port.showWarning(saved.warning, 10000);
    if (!saved.error.isEmpty())
        port.showError(saved.error);
    return saved.kept;
}

bool DocumentFlow::close(int index)
{
    if (index < 0 || index >= documents.count())
        return true;
    if (refuseWhileRunHolds(documents.documentAt(index)))
        return false;
    if (documents.count() == 1) {
        DocumentSession &session = *documents.all()[0];
        flushPostOpenInit();
        settle();
        if (!keepForClose(documents.active(), documents.activeStore(), session.scratchPath))
            return false;
        documents.activeStore()->close();
        DocumentRetirement::Remains remains;
        // The canvases hand over what they show of it as a tab switch
        // does, so that the empty drawing's binding deletes nothing.
        for (Canvas2DView *canvas : port.canvases())
            if (canvas && canvas->document == documents.active())
                if (std::shared_ptr<ParkedCanvasView> parked = canvas->owners().parking.park())
                    remains.views.push_back(std::move(parked));
        documents.replaceStore(std::make_unique<DocumentStore>(), &remains.store);
        session.tabTitle.clear();
        documents.giveUntitledName(session);
        session.postOpenInitPending = false;
        install(std::make_unique<Document>(), &remains.document);
        retirement->retire(std::move(remains));
        showTitle();
        config.lastFilePath.clear();
        showTabs();
        return true;
    }
    if (index == documents.activeIndex()) {
        // Settle before parking, so nothing half-placed is saved below.
        flushPostOpenInit();
        settle();
        activate(index + 1 < documents.count() ? index + 1 : index - 1);
    }
    DocumentSession &closing = *documents.all()[size_t(index)];
    if (!keepForClose(closing.parkedDocument.get(), closing.parkedStore.get(), closing.scratchPath)) {
        showTabs();
        return false;
    }
    if (closing.parkedStore)
        closing.parkedStore->close();
    retireSession(closing);
    const bool erased = documents.erase(index);
    Q_ASSERT(erased);
    Q_UNUSED(erased);
    showTabs();
    return true;
}

void DocumentFlow::retireSession(DocumentSession &session)
{
    DocumentRetirement::Remains remains;
    for (auto &[canvas, parked] : session.parkedViews)
        if (parked)
            remains.views.push_back(std::move(parked));
    session.parkedViews.clear();
    remains.document = std::move(session.parkedDocument);
    remains.store = std::move(session.parkedStore);
    retirement->retire(std::move(remains));
}

void DocumentFlow::releaseWhatClosedDocumentsHeld()
{
    QSet<QString> held;
    const auto hold = [&held](const DocumentStore *store) {
        if (store)
            for (const AssetMetadata &meta : store->assetStore().allAssets())
                held.insert(meta.id);
    };
    hold(documents.activeStore());
    for (const auto &session : documents.all())
        hold(session->parkedStore.get());
    ModelCaches::releaseAllBut(held);
    // The allocator keeps what a large drawing freed for itself otherwise;
    // handing it back holds the heap, so the other work goes first.
    returnFreedMemoryWhenIdle(this);
}

void DocumentFlow::reuseLoadFeatures(const QString &path, const LoadFeatures &features)
{
    reusedFeaturesPath = path;
    reusedFeatures = std::make_shared<const LoadFeatures>(features);
}

bool DocumentFlow::open(const QString &path, bool showErrors)
{
    // Handed over for the next open alone.
    const std::shared_ptr<const LoadFeatures> reused = std::exchange(reusedFeatures, nullptr);
    if (path.isEmpty())
        return false;
    const int existing = documents.indexForPath(path);
    if (existing >= 0) {
        activate(existing);
        return true;
    }

    const QFileInfo fileInfo(path);
    lifecycle::Span span(QStringLiteral("file-open"), fileInfo.fileName());
    // A moved or deleted file must not turn into a new empty document.
    if (!fileInfo.isFile()) {
        span.end(QStringLiteral("FAILED"));
        if (showErrors)
            port.openFailed(tr("The file \"%1\" does not exist.").arg(path));
        return false;
    }
    auto store = std::make_unique<DocumentStore>();
    auto doc = std::make_unique<Document>();

    const bool learnedOff = LoadTimeModel::disabled();
    LoadFeatures features;
    if (reused && reusedFeaturesPath == path) {
        features = *reused;
    } else if (!learnedOff && !DocumentStore::queryLoadFeatures(path, &features)) {
        features = LoadFeatures{};
        features.dataMegabytes = double(fileInfo.size()) / 1000000.0;
        features.objectThousands = 2.0 * features.dataMegabytes;
    }
    const OpenTimeline timeline = LoadTimeModel::instance().timeline(features);

    std::function<void(double, const QString &)> sink;
    bool barBegun = false;
    StatusProgressBar *bar = port.progressBar();
    const bool visible = port.windowVisible();
    if (bar && visible && fileInfo.size() > 2097151) {
        bar->begin(tr("Opening %1\u2026").arg(fileInfo.fileName()), timeline.total());
        barBegun = true;
        // A load-progress report reaches the bar only while a job runs.
        sink = [bar = QPointer<StatusProgressBar>(bar)](double fraction, const QString &stage) {
            if (bar && bar->isActive())
                bar->setStage(stage, fraction);
        };
    } else if (!visible) {
        sink = port.splashProgress();
    }
    // Nothing outside the open holds what is being read, so the splash may
    // take its turns while it is read and once more before the views.
    const std::function<void()> turn = !visible && port.splashTurn ? port.splashTurn() : nullptr;
    if (!visible && port.readingBeforeShow)
        port.readingBeforeShow();
    if (sink || turn)
        store->setProgressCallback([sink, turn, timeline, learnedOff,
                                    paced = std::make_shared<QElapsedTimer>()](int phase, double fraction,
                                                                               const QString &stage) {
            if (turn && (!paced->isValid() || paced->elapsed() >= kReadTurnMs)) {
                turn();
                paced->start();
            }
            // Without the learned model only phase starts carry a meaningful place.
            if (!sink || (learnedOff && fraction > 0.0))
                return;
            sink(timeline.fractionAt(OpenPhase(phase), fraction), stage);
        });

    QElapsedTimer clock;
    clock.start();
    if (!store->open(path) || !store->load(doc.get(), false, false)) {
        span.end(QStringLiteral("FAILED"));
        if (barBegun)
            bar->finish();
        if (showErrors)
            port.openFailed(store->lastError());
        return false;
    }
    const qint64 storeMs = clock.elapsed();
    store->setProgressCallback({});
    if (turn)
        turn();
    if (telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(QStringLiteral("file.open"));
    clock.restart();

    if (isPristine()) {
        documents.activeStore()->close();
    } else {
        parkActive();
        documents.append();
    }
    DocumentSession *session = documents.activeSession();
    session->filePath = path;
    session->tabTitle = fileInfo.fileName();
    session->scratchPath.clear();
    session->postOpenInitPending = true;
    documents.replaceStore(std::move(store));
    const qint64 commitUs = clock.nsecsElapsed() / 1000;

    if (sink) {
        sink(timeline.fractionAt(OpenPhase::BuildingViews, 0.0), tr("Building views\u2026"));
        if (!learnedOff) {
            // Each canvas counts from zero again: a drop means the next one began.
            struct VpTally
            {
                int last = 0;
                double finished = 0.0;
            };
            auto tally = std::make_shared<VpTally>();
            // Every design frame's canvas builds the document's providers:
            // all of them but the paper canvas.
            const std::vector<Canvas2DView *> shown = port.canvases();
            const int canvases = std::max(1, int(shown.size()) - 1);
            const double expected = std::max(1.0, 1000.0 * features.objectThousands * canvases);
            Canvas2DView::s_vpBuildProgress = [tally, expected, barBegun, bar = QPointer<StatusProgressBar>(bar), sink,
                                               timeline](int done, int) {
                if (done < tally->last)
                    tally->finished += tally->last;
                tally->last = done;
                const double fraction = std::min(1.0, (done + tally->finished) / expected);
                const double overall = timeline.fractionAt(OpenPhase::BuildingViews, fraction);
                if (barBegun && bar && bar->isActive())
                    bar->setStage(tr("Building views\u2026"), overall);
                else
                    sink(overall, tr("Building views\u2026"));
            };
        }
    }
    clock.restart();
    install(std::move(doc));
    Canvas2DView::s_vpBuildProgress = {};
    const qint64 viewMs = clock.elapsed();
    if (sink)
        sink(timeline.fractionAt(OpenPhase::Drawing, 0.0), tr("Drawing\u2026"));

    clock.restart();
    showTabs();
    const qint64 tabsUs = clock.nsecsElapsed() / 1000;
    clock.restart();
    port.repaintDesign();
    const qint64 paintUs = clock.nsecsElapsed() / 1000;

    clock.restart();
    const DocumentStore::LoadStats &stats = documents.activeStore()->loadStats();
    std::array<double, kOpenPhaseCount> measured{};
    measured[0] = double(stats.sqlNs) / 1e6;
    measured[1] = double(stats.parseNs) / 1e6;
    measured[2] = double(stats.buildNs) / 1e6;
    measured[3] = double(stats.linkNs) / 1e6;
    measured[4] = std::max(0.0, double(storeMs) - (measured[0] + measured[1] + measured[2] + measured[3]));
    measured[5] = double(viewMs);
    measured[6] = double(paintUs) / 1000.0;
    if (!learnedOff)
        LoadTimeModel::instance().record(features, measured);

    showActiveFile(path);
    const qint64 postUs = tabsUs + clock.nsecsElapsed() / 1000;
    timings = {storeMs, viewMs, commitUs, paintUs, postUs};
    span.end(QStringLiteral("store %1ms + view %2ms + commit %3ms + paint %4ms + post %5ms")
                 .arg(storeMs)
                 .arg(viewMs)
                 .arg(commitUs / 1000)
                 .arg(paintUs / 1000)
                 .arg(postUs / 1000));
    port.traceReady(QStringLiteral("file-open"), true);
    if (barBegun && bar)
        bar->finish();
    queuePostOpenInit(session);
    return true;
}

} // namespace VRO
