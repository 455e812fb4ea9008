// File > Export > DXF from the window: the options dialog, the export through
// the worker beside the program, and the boxes that report it.
#include "app/DxfExportDialog.h"
#include "app/MainWindow.h"
#include "app/FileExports.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using VRO::MainWindow;

namespace {

// Catches what the window hands to the desktop services.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

struct Boxes
{
    QStringList seen; // "title|text"
};

// Answers the modal windows the command opens: the options dialog gets
// `path` and Export, every message box is recorded and closed.
QTimer *answerModals(const QString &path, Boxes &boxes)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [path, &boxes]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<VRO::DxfExportDialog *>(modal)) {
            dialog->findChild<QLineEdit *>()->setText(path);
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == "Export") {
                    b->click();
                    return;
                }
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.seen << box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    poll->start(10);
    return poll;
}

TEST(MainWindowDxfExport, ExportsTheDrawingAndOpensItsFolder)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTemporaryDir dir;
    MainWindow window;
    VRO::Ops::drawLine(window.document(), QPointF(0, 0), QPointF(100, 50));
    VRO::Ops::drawLine(window.document(), QPointF(0, 0), QPointF(10, 50));

    const QString out = dir.filePath("plan.dxf");
    Boxes boxes;
    std::unique_ptr<QTimer> poll(answerModals(out, boxes));
    window.windowParts().fileExports->exportDxf();
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0], "DXF Export|Exported 2 entities to:\n" + out);
    EXPECT_TRUE(QFileInfo(out).size() > 0);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(dir.path()));
}

TEST(MainWindowDxfExport, FailureIsReportedInItsOwnBox)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTemporaryDir dir;
    MainWindow window;
    // A folder that does not exist: the worker cannot create the file.
    const QString out = dir.filePath("missing/plan.dxf");
    Boxes boxes;
    std::unique_ptr<QTimer> poll(answerModals(out, boxes));
    window.windowParts().fileExports->exportDxf();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(boxes.seen.size(), 1);
    // The worker's own words, from its standard error, say why.
    EXPECT_TRUE(boxes.seen[0].startsWith("DXF Export Failed|Export worker exited with code 1: ")) << boxes.seen[0].toStdString();
    EXPECT_TRUE(boxes.seen[0].contains("plotcast: cannot open output '" + out + "' for writing"))
        << boxes.seen[0].toStdString();
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

#include "MainWindowDxfExportTest.moc"
