#include "app/MainWindow.h"

#include "app/ApplicationIdentity.h"
#include "app/FramelessTitleBar.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/frameless/WidgetWindowAgent.h"
#include "scene/data/Document.h"
#include "storage/DocumentStore.h"
#include "storage/LoadTimeModel.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace VRO {

namespace {

bool samePath(const QString &a, const QString &b)
{
    auto key = [](const QString &path) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QFileInfo(info.absoluteFilePath()).filePath() : canonical;
    };
    return key(a).compare(key(b), Qt::CaseInsensitive) == 0;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(kDisplayName));

    windowAgent = new QWK::WidgetWindowAgent(this);
    windowAgent->setup(this);
    frameTitleBar = new FramelessTitleBar(this);
    setMenuWidget(frameTitleBar);
    windowAgent->setTitleBar(frameTitleBar);
    frameTitleBar->registerWithAgent(windowAgent);

    overlay = new StatusOverlay(this);
    statusBar()->addPermanentWidget(overlay, 0);
    overlay->showReady();
    progressBar = new StatusProgressBar(statusBar());

    activeDocument = std::make_unique<Document>();
    documentStore = std::make_unique<DocumentStore>();
    appConfig = AppConfig::load();

    resize(1280, 800);
}

MainWindow::~MainWindow() = default;

void MainWindow::loadProgressStep(double fraction, const QString &caption)
{
    if (progressBar && progressBar->isActive())
        progressBar->setStage(caption, fraction);
}

bool MainWindow::openFile(const QString &path, bool showErrors)
{
    if (path.isEmpty())
        return false;
    if (documentStore && documentStore->isOpen() && samePath(documentStore->path(), path))
        return true;

    lifecycle::Span span(QStringLiteral("file-open"), QFileInfo(path).fileName());
    auto store = std::make_unique<DocumentStore>();
    auto document = std::make_unique<Document>();

    const bool learnedOff = LoadTimeModel::disabled();
    LoadFeatures features;
    if (!learnedOff && !DocumentStore::queryLoadFeatures(path, &features)) {
        features = LoadFeatures{};
        features.dataMegabytes = double(QFileInfo(path).size()) / 1000000.0;
        features.objectThousands = 2.0 * features.dataMegabytes;
    }
    const OpenTimeline timeline = LoadTimeModel::instance().timeline(features);

    std::function<void(double, const QString &)> sink;
    bool barBegun = false;
    if (progressBar && isVisible() && QFileInfo(path).size() > 2097151) {
        progressBar->begin(tr("Opening %1\u2026").arg(QFileInfo(path).fileName()), timeline.total());
        barBegun = true;
        sink = [this](double fraction, const QString &stage) { loadProgressStep(fraction, stage); };
    } else if (!isVisible() && loadProgressCallback) {
        sink = loadProgressCallback;
    }
    if (sink)
        store->setProgressCallback([&sink, &timeline, learnedOff](int phase, double fraction, const QString &stage) {
            // Without the learned model only phase starts carry a meaningful place.
            if (learnedOff && fraction > 0.0)
                return;
            sink(timeline.fractionAt(OpenPhase(phase), fraction), stage);
        });

    if (!store->open(path) || !store->load(document.get(), false, false)) {
        span.end(QStringLiteral("FAILED"));
        if (barBegun)
            progressBar->finish();
        if (showErrors)
            QMessageBox::critical(this, tr("Open Failed"), store->lastError(), QMessageBox::Ok);
        return false;
    }
    store->setProgressCallback({});
    if (sink)
        sink(timeline.fractionAt(OpenPhase::BuildingViews, 0.0), tr("Building views\u2026"));

    if (documentStore)
        documentStore->close();
    documentStore = std::move(store);
    activeDocument = std::move(document);

    if (sink)
        sink(timeline.fractionAt(OpenPhase::Drawing, 0.0), tr("Drawing\u2026"));
    setWindowTitle(QStringLiteral("%1 - %2").arg(QFileInfo(path).fileName(), QString::fromLatin1(kDisplayName)));
    if (!benchMode) {
        appConfig.lastFilePath = path;
        appConfig.pushRecentFile(path);
    }
    span.end();
    traceReadyMarkers(QStringLiteral("file-open"), true);
    if (barBegun)
        progressBar->finish();
    return true;
}

void MainWindow::traceReadyMarkers(const QString &what, bool firstPaint)
{
    QTimer::singleShot(0, this, [what] { lifecycle::mark(what + QStringLiteral(": ready (idle)")); });
    if (firstPaint) {
        pendingPaintedMarks << what;
        update();
    }
}

bool MainWindow::event(QEvent *e)
{
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Paint) {
        // Reported after the frame is out, not while it is being painted.
        if (!pendingPaintedMarks.isEmpty()) {
            const QStringList marks = std::exchange(pendingPaintedMarks, {});
            QTimer::singleShot(0, this, [marks] {
                for (const QString &what : marks)
                    lifecycle::mark(what + QStringLiteral(": ready (painted)"));
            });
        }
        if (!readySignalled) {
            readySignalled = true;
            QTimer::singleShot(0, this, &MainWindow::ready);
        }
    }
    return handled;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (benchMode) {
        QMainWindow::closeEvent(event);
        return;
    }
    appConfig.save();
    QSettings settings;
    settings.setValue(QStringLiteral("mainWindow/geometry"), saveGeometry());
    QMainWindow::closeEvent(event);
}

} // namespace VRO
