#include "app/MainWindow.h"
#include "exchange/import/LastDirectoryManager.h"
#include "support/FileDialogAnswer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

#include "ShownMainWindow.h"

using namespace VRO;

namespace {

// Answers the next file dialog with `answer` (a name or a path) and notes the
// folder it opened in; closes any message box and notes its text.
struct DialogAnswer
{
    explicit DialogAnswer(QString answerText)
        : answer(std::move(answerText))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == last)
                return;
            last = modal;
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                openedIn = QFileInfo(files->directory().absolutePath()).canonicalFilePath().toStdString();
                test::typeFileDialogAnswer(files, answer);
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages << box->text();
                box->reject();
            }
        });
        timer.start(10);
    }
    QString answer;
    std::string openedIn;
    QStringList messages;
    QPointer<QWidget> last;
    QTimer timer;
};

std::string canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath().toStdString();
}

} // namespace

// A first Save As starts in the documents folder, a name typed without an
// extension gets the project's, and the next Save As and Open start where the
// last one ended.
TEST(MainWindowSaveAs, StartsInTheDocumentsFolderAddsTheExtensionAndRemembersTheFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_FALSE(canonical(documents).empty());
    ASSERT_NE(canonical(documents), canonical(QDir::currentPath()));

    ShownMainWindow shown;
    MainWindow &window = shown.window;
    {
        DialogAnswer answer(QStringLiteral("first show"));
        window.onSaveAsDocument();
        EXPECT_EQ(answer.openedIn, canonical(documents));
        EXPECT_TRUE(answer.messages.isEmpty()) << answer.messages.join('\n').toStdString();
    }
    const QString saved = QDir(documents).filePath(QStringLiteral("first show.VRO"));
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_FALSE(QFileInfo::exists(QDir(documents).filePath(QStringLiteral("first show"))));
    const auto &session = *window.sessions().all().at(size_t(window.sessions().activeIndex()));
    EXPECT_EQ(canonical(session.filePath), canonical(saved));

    // A name with an extension of its own is kept as typed.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    {
        DialogAnswer answer(other.filePath(QStringLiteral("plot.backup")));
        window.onSaveAsDocument();
        EXPECT_EQ(answer.openedIn, canonical(documents));
    }
    EXPECT_TRUE(QFileInfo(other.filePath(QStringLiteral("plot.backup"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("plot.backup.VRO"))));
    EXPECT_EQ(canonical(LastDirectoryManager::instance().dir(LastDirKey::kSaveProject)), canonical(other.path()));
    {
        DialogAnswer answer(other.filePath(QStringLiteral("again")));
        window.onSaveAsDocument();
        EXPECT_EQ(answer.openedIn, canonical(other.path()));
    }
    EXPECT_TRUE(QFileInfo(other.filePath(QStringLiteral("again.VRO"))).isFile());

    // Open starts in the documents folder too, then where it last opened.
    {
        DialogAnswer answer(saved);
        window.onOpenDocument();
        EXPECT_EQ(answer.openedIn, canonical(documents));
    }
    EXPECT_EQ(canonical(LastDirectoryManager::instance().dir(LastDirKey::kOpenProject)), canonical(documents));
}
