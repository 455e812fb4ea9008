/*
 * Lets import tests run unattended, with an importer whose behaviour is set by the test and with
 * pollers that answer modal dialogs. A test fills a StandInState, gives its address to a
 * StandInImporter and reads the same state back after the run. ModalAnswer and DialogScript look
 * for the active modal window on a timer, so they must exist before the call that opens a dialog,
 * and they act while an event loop runs. A test uses them to accept, reject or inspect what
 * appears, then checks the recorded titles and texts.
 */
#pragma once
// Stand-in importer and modal-dialog helpers of the window import suites.
#include "RegisteredTypes.h"
#include "ShownMainWindow.h"

#include "app/MainWindow.h"
#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include "support/FileDialogAnswer.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

namespace VRO::importtest {

// What a stand-in importer saw and does.
struct StandInState
{
    bool guiScan = false;
    bool needsStore = false;
    int scanDelayMs = 0;
    // This counter and the flag below are atomic because a scan may run off the GUI thread while
    // the test reads them.
    std::atomic<int> scans{0};
    std::atomic<bool> scannedOnGuiThread{false};
    int applies = 0;
    bool failApply = false;
    // The number the scan reports for its one category. It does not change what apply adds, which
    // is one asset and one actor.
    int contentCount = 1;
    ImportParams lastParams;
    // Reports progress inside and outside the transaction and notes whether
    // a queued call ran during each report.
    bool probeProgress = false;
    // Both flags are filled from one variable that is not reset in between, so a call that ran
    // inside the transaction sets the second flag as well. False here and true below means the
    // call was held back until after the commit.
    bool ranInsideTransaction = false;
    bool ranOutsideTransaction = false;
    // When set, the scan answers this report instead.
    std::optional<ImportReport> scanAnswer;
    // Shapes a successful outcome before it is returned.
    std::function<void(ImportOutcome &)> shapeOutcome;
};

// Keeps no results of its own: calls are recorded in the shared state, which the importer does not
// own and which must outlive it. That lets a test hand the importer away and still see what
// happened.
class StandInImporter : public Importer
{
public:
    explicit StandInImporter(StandInState *state) : state(state) {}
    QString title() const override { return QStringLiteral("Import Stand-in"); }
    QString fileFilter() const override { return QStringLiteral("Stand-in (*.sti)"); }
    QString lastDirKey() const override { return QStringLiteral("ImportStandIn"); }
    bool scanOnGuiThread() const override { return state->guiScan; }
    bool requiresAssetStore() const override { return state->needsStore; }
    // Notes the thread first, then sleeps, then counts, so a raised count means the delay is over.
    // A prepared answer is returned after that and is counted like any other scan.
    ImportReport scan(const QString &, const ImportContext &) override
    {
        state->scannedOnGuiThread = QThread::currentThread() == qApp->thread();
        if (state->scanDelayMs > 0)
            QThread::msleep(state->scanDelayMs);
        ++state->scans;
        if (state->scanAnswer)
            return *state->scanAnswer;
        ImportReport report;
        report.ok = true;
        report.categories = {{QStringLiteral("Items"), state->contentCount, 0}};
        return report;
    }
    // One visible toggle that is on by default, whatever the report says.
    QList<ImportOption> options(const ImportReport &) const override
    {
        ImportOption option;
        option.key = QStringLiteral("flip");
        option.kind = ImportOption::Toggle;
        option.defaultOn = true;
        option.visible = true;
        return {option};
    }
    ImportOutcome apply(const ImportReport &, const ImportParams &params, const ImportContext &context) override
    {
        // Counted before anything can fail, so a failed apply shows up in the count too.
        ++state->applies;
        state->lastParams = params;
        Document *document = context.document;
        document->openTransaction(QStringLiteral("Stand-in import"));
        if (state->probeProgress && context.progress) {
            bool ran = false;
            context.progress(QStringLiteral("Reading"), 0.0, false);
            // Sleeping handles no events, so a queued call can get its turn just through the
            // progress calls.
            QThread::msleep(300);
            // A zero timer fires when events are next processed, so ran turns true if a later
            // progress call processes them.
            QTimer::singleShot(0, [&ran] { ran = true; });
            context.progress(QStringLiteral("Building"), 0.5, false);
            state->ranInsideTransaction = ran;
            // Committed early so that the next report falls outside a transaction. It is opened
            // again below because the objects are added, and then committed or rolled back, inside
            // one.
            document->commitTransaction();
            QThread::msleep(300);
            context.progress(QStringLiteral("Finishing"), 0.9, false);
            state->ranOutsideTransaction = ran;
            document->openTransaction(QStringLiteral("Stand-in import"));
        }
        auto *asset = document->addObject<Asset>();
        auto *actor = document->addObject<Actor>();
        actor->assetDef().setLink(asset);
        ImportOutcome outcome;
        if (state->failApply) {
            // A failure leaves the document as it was.
            document->rollbackTransaction();
            outcome.error = QStringLiteral("stand-in failure");
            return outcome;
        }
        document->commitTransaction();
        outcome.ok = true;
        outcome.createdObjects = {asset, actor};
        outcome.summary = QStringLiteral("Stand-in done.");
        if (state->shapeOutcome)
            state->shapeOutcome(outcome);
        return outcome;
    }

private:
    StandInState *state;
};

// The height a box's text takes as laid out: a line or two for plain text,
// more where markup was laid out or an image it names was read.
inline int boxTextHeight(QMessageBox *box)
{
    // Finds the label by the object name Qt gives it inside a message box. The result is -1 when
    // there is no such label.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    return label ? label->sizeHint().height() : -1;
}

// Answers modal windows as they appear: the first with the action (reject
// when none), every later one is rejected. Titles and box texts are kept.
struct ModalAnswer
{
    // Title and text belong to the first window alone. The lists get one entry for each window,
    // with an empty text and a height of -1 where it is no message box, so equal indexes mean the
    // same window.
    QString title;
    QString text;
    QStringList titles;
    QStringList texts;
    QStringList detailedTexts;
    // Height the text of each box takes as laid out; -1 for other windows.
    QList<int> textHeights;
    bool seen = false;
    std::function<void(QWidget *)> act;
    QTimer timer;
    // The window answered last, so that it is not answered again while it closes. QPointer turns
    // null on deletion, so a new dialog at the same address is not mistaken for it.
    QPointer<QWidget> last;

    explicit ModalAnswer(std::function<void(QWidget *)> action = {}) : act(std::move(action))
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Progress dialogs are passed over unrecorded. Otherwise one could be taken for the
            // first window, use up the action or be cancelled by the reject.
            if (!modal || modal == last || qobject_cast<QProgressDialog *>(modal))
                return;
            last = modal;
            const bool first = !seen;
            seen = true;
            QString boxText;
            QString boxDetails;
            int textHeight = -1;
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxText = box->text();
                boxDetails = box->detailedText();
                textHeight = boxTextHeight(box);
            }
            textHeights << textHeight;
            titles << modal->windowTitle();
            texts << boxText;
            detailedTexts << boxDetails;
            if (first) {
                title = modal->windowTitle();
                text = boxText;
            }
            // The action has to see to it that the window closes. It is now the last one handled,
            // so later ticks pass it over.
            if (first && act)
                act(modal);
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        timer.start();
    }
};

// Answers file dialogs with the given paths in turn and rejects every other
// modal window (with acceptReviews, accepts import reviews), keeping the
// titles of all and the texts of message boxes.
struct DialogScript
{
    // Taken from the front, one for each file dialog. Once the list is empty, a further file
    // dialog is rejected like other windows.
    QStringList picks;
    QStringList titles;
    QStringList boxTexts;
    QList<int> boxTextHeights;
    bool acceptReviews = false;
    int reviews = 0;
    // Sees each import review before it is answered.
    std::function<void(QDialog *)> seeReview;
    QPointer<QWidget> last;
    QTimer timer;

    explicit DialogScript(QStringList paths, bool acceptImportReviews = false)
        : picks(std::move(paths)), acceptReviews(acceptImportReviews)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == last || qobject_cast<QProgressDialog *>(modal))
                return;
            last = modal;
            titles << modal->windowTitle();
            if (auto *files = qobject_cast<QFileDialog *>(modal); files && !picks.isEmpty()) {
                const QString pick = picks.takeFirst();
                // A folder is opened itself, a file through its parent: /a/b.sti opens /a.
                files->setDirectory(QFileInfo(pick).isDir() ? pick : QFileInfo(pick).absolutePath());
                test::typeFileDialogAnswer(files, pick);
                // Queued, so the dialog is accepted on a later turn of the event loop, after this
                // handler has returned.
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxTexts << box->text();
                boxTextHeights << boxTextHeight(box);
            }
            auto *dialog = qobject_cast<QDialog *>(modal);
            // Matched by its meta-object name, so the dialog's header is not needed, but the
            // string must follow a rename of the class or namespace. The hook runs whether the
            // review is then accepted or rejected.
            if (dialog && seeReview && modal->inherits("VRO::ImportReviewDialog"))
                seeReview(dialog);
            if (dialog && acceptReviews && modal->inherits("VRO::ImportReviewDialog")) {
                // Counts accepted reviews; rejected ones show up in titles alone.
                ++reviews;
                dialog->accept();
            } else if (dialog) {
                dialog->reject();
            }
        });
        timer.start(10);
    }
};

inline void acceptDialog(QWidget *modal)
{
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->accept();
}

// The file is closed when it goes out of scope, so the bytes are written out before the caller
// uses the path. An existing file of that name is replaced.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

inline bool waitFor(const std::function<bool()> &condition, int ms = 5000)
{
    return VRO::test::waitUntil(condition, ms);
}

// Sends the drop alone, with no drag enter or move before it, to the native window, so the window
// must already have one. Delivery is synchronous, which lets the mime data live on the stack. The
// event starts out unaccepted, so true means that a handler took it.
inline void sendDrop(MainWindow &window, const QList<QString> &paths, const QPoint &pos, bool *accepted = nullptr)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(window.windowHandle(), &drop);
    if (accepted)
        *accepted = drop.isAccepted();
}

using ShownWindow = ::ShownMainWindow;

} // namespace VRO::importtest
