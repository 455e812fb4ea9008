// The "Export DXF" options dialog: its unit table, the remembered unit and
// folder, the empty-path refusal and where Browse starts.
#include "app/DxfExportDialog.h"
#include "app/MainWindow.h"
#include "app/FileExports.h"
#include "RegisteredTypes.h"
#include "support/FileDialogAnswer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using namespace VRO;
using VRO::MainWindow;

namespace {

// Drives the real DXF options dialog through its widgets and checks what it shows, returns and
// stores. Each test builds a dialog, finds its children by type or text, clicks a button and then
// reads the dialog's result or the "Export" settings group. A click that opens a modal window does
// not return until that window closes, so a polling timer is started before the click and answers
// from inside the nested event loop. The settings outlive a dialog and a test, so the fixture
// clears the group before and after each one.
class DxfExportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().remove(QStringLiteral("Export")); }
    void TearDown() override { QSettings().remove(QStringLiteral("Export")); }
};

// Compares the whole text, so asking for "Export" cannot return the Browse button. The result is
// null when no button matches.
QPushButton *button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Runs `check` on the next modal window that opens, then closes it.
void onNextModal(std::function<void(QWidget *)> check)
{
    // Call this before the click that opens the window: the click blocks in the modal's own event
    // loop, and a timer already running is what still gets a turn there. The timer has no parent
    // and deletes itself once it has answered.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check]() {
        QWidget *modal = QApplication::activeModalWidget();
        // The export dialog is modal too and may be the active one while its message box is still
        // to come, so it is passed over until another modal lies on top.
        if (!modal || qobject_cast<DxfExportDialog *>(modal))
            return;
        // Stopped before the check runs, so a check that lets events through cannot be entered a
        // second time by the next tick.
        poll->stop();
        check(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        // Deleted later, not at once, because this code still runs inside the timer's own signal.
        poll->deleteLater();
    });
    poll->start(10);
}

TEST_F(DxfExportDialogTest, UnitTableAndLayout)
{
    // The blanks around the path go in on purpose: outputPath() has to hand it back trimmed.
    DxfExportDialog dialog(QStringLiteral("  /tmp/plan.dxf  "));
    EXPECT_EQ(dialog.windowTitle(), "Export DXF");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.outputPath(), "/tmp/plan.dxf");
    auto *combo = dialog.findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    const QStringList labels{"Millimeters (mm)", "Centimeters (cm)", "Meters (m)", "Inches (in)", "Feet (ft)"};
    // Each scale is the length of one drawing unit in tenths of a millimeter: an inch is 25.4 mm
    // and gives 254, a foot is 304.8 mm and gives 3048. The order must match the labels above,
    // since both are read by the combo index.
    const double scales[] = {10.0, 100.0, 10000.0, 254.0, 3048.0};
    ASSERT_EQ(combo->count(), labels.size());
    for (int i = 0; i < combo->count(); ++i) {
        EXPECT_EQ(combo->itemText(i), labels[i]);
        combo->setCurrentIndex(i);
        EXPECT_EQ(dialog.unitScale(), scales[i]);
    }
    // With no entry selected the scale falls back to 10.0, the value for millimeters.
    combo->setCurrentIndex(-1);
    EXPECT_EQ(dialog.unitScale(), 10.0);

    QStringList formLabels;
    // Filtered by object name, so that other labels in the dialog do not count as form rows.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->objectName() == "vro-form-label")
            formLabels << label->text();
    EXPECT_EQ(formLabels, (QStringList{"Output:", "Drawing units:"}));
    EXPECT_NE(button(dialog, "Export"), nullptr);
    EXPECT_NE(button(dialog, QString::fromUtf8("Browse\u2026")), nullptr);
}

TEST_F(DxfExportDialogTest, StoredUnitOutsideTheTableIsIgnored)
{
    // The table has indexes 0 to 4, so 7 and -1 lie outside it and "feet" is no index at all.
    // These three must open on entry 0, while 2 is valid and shows that a good value is still
    // taken.
    for (const QVariant &stored : {QVariant(7), QVariant(-1), QVariant("feet"), QVariant(2)}) {
        QSettings().setValue("Export/dxfUnit", stored);
        DxfExportDialog dialog(QString{});
        const int expected = stored == QVariant(2) ? 2 : 0;
        EXPECT_EQ(dialog.findChild<QComboBox *>()->currentIndex(), expected) << stored.toString().toStdString();
    }
}

TEST_F(DxfExportDialogTest, BlankPathIsRefusedAndNothingStored)
{
    // A path of blanks and a tab counts as empty, just like a null string.
    for (const QString &path : {QString(), QStringLiteral("   \t ")}) {
        DxfExportDialog dialog(path);
        // Shown explicitly, because the visibility check below would mean nothing for a dialog
        // that was never on screen.
        dialog.show();
        QString title, text;
        // If no message box comes up, or another kind of modal does, title and text stay empty and
        // the comparisons below fail.
        onNextModal([&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                title = box->windowTitle();
                text = box->text();
            }
        });
        button(dialog, "Export")->click();
        EXPECT_EQ(title, "Output Required");
        EXPECT_EQ(text, "Choose where to save the DXF file.");
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit *>()) << "the path field takes the focus";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // A refused export must leave the unit unstored. The key is known to be absent at the
        // start because SetUp() cleared the group.
        EXPECT_FALSE(QSettings().contains("Export/dxfUnit"));
    }
}

TEST_F(DxfExportDialogTest, ExportRemembersUnitAndFolder)
{
    // This test does not create the folder: the remembered value is compared as a path, taken from
    // the typed text without its last part.
    const QString folder = QDir::home().filePath("plans");
    {
        DxfExportDialog dialog(folder + "/stage");
        // Index 4 is "Feet (ft)", away from the default 0, so a unit that was not stored would
        // show up in the checks below.
        dialog.findChild<QComboBox *>()->setCurrentIndex(4);
        button(dialog, "Export")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.unitScale(), 3048.0);
        EXPECT_EQ(dialog.outputPath(), folder + "/stage") << "no suffix is added";
    }
    EXPECT_EQ(QSettings().value("Export/dxfUnit").toInt(), 4);
    EXPECT_EQ(QSettings().value("Export/dxfLastDir").toString(), folder);
    // A new dialog reads the stored index 4 when it is built, which proves the round trip through
    // the settings and not just the write.
    DxfExportDialog next(QString{});
    EXPECT_EQ(next.findChild<QComboBox *>()->currentText(), "Feet (ft)");

    // Cancel writes nothing.
    QSettings().remove("Export");
    DxfExportDialog cancelled(folder + "/x.dxf");
    // Changes the unit first, so that a Cancel which stored anything would have a new value to
    // store.
    cancelled.findChild<QComboBox *>()->setCurrentIndex(1);
    cancelled.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(QSettings().contains("Export/dxfUnit"));
}

TEST_F(DxfExportDialogTest, BrowseStartsAtThePathElseTheStoredFolder)
{
    const QString stored = QDir::home().filePath("stored");
    // The folders are created first so that the file dialog can really open in them.
    QDir().mkpath(stored);
    QSettings().setValue("Export/dxfLastDir", stored);
    struct Case
    {
        QString initial;
        QString expectedDirectory;
    };
    const QString filled = QDir::home().filePath("given");
    QDir().mkpath(filled);
    // The stored folder is set in both cases. With "given/plan.dxf" in the field the path's own
    // folder wins, and with an empty field the stored one is used.
    for (const Case &c : {Case{filled + "/plan.dxf", filled}, Case{QString(), stored}}) {
        DxfExportDialog dialog(c.initial);
        QString directory, title;
        onNextModal([&](QWidget *modal) {
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                // Read while the file dialog is still open; onNextModal() rejects it right after
                // this check.
                directory = files->directory().absolutePath();
                title = files->windowTitle();
            }
        });
        button(dialog, QString::fromUtf8("Browse\u2026"))->click();
        EXPECT_EQ(title, "Export DXF As");
        EXPECT_EQ(directory, c.expectedDirectory);
        EXPECT_EQ(dialog.outputPath(), c.initial.trimmed()) << "a cancelled browse leaves the field";
    }
}

TEST_F(DxfExportDialogTest, FormRowsMarginsAndButtons)
{
    DxfExportDialog dialog(QString{});
    auto *outer = qobject_cast<QVBoxLayout *>(dialog.layout());
    ASSERT_NE(outer, nullptr);
    // The outer layout holds the form at index 0 and the button box at index 1, and the lookups
    // below rely on that order.
    ASSERT_EQ(outer->count(), 2);
    auto *form = qobject_cast<QFormLayout *>(outer->itemAt(0)->layout());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->contentsMargins(), QMargins(12, 12, 12, 8));
    EXPECT_EQ(form->spacing(), 8);
    auto *buttons = qobject_cast<QDialogButtonBox *>(outer->itemAt(1)->widget());
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->buttons().size(), 2);
    EXPECT_EQ(buttons->buttonRole(button(dialog, "Export")), QDialogButtonBox::AcceptRole);
    EXPECT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);

    // The path row: the field takes the width, Browse keeps its own.
    QWidget *pathRow = form->itemAt(0, QFormLayout::FieldRole)->widget();
    auto *row = qobject_cast<QHBoxLayout *>(pathRow->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(row->spacing(), 4);
    ASSERT_EQ(row->count(), 2);
    EXPECT_TRUE(qobject_cast<QLineEdit *>(row->itemAt(0)->widget()));
    EXPECT_EQ(row->stretch(0), 1);
    // Compares the pointers, so the button sitting in the row is the same one the other tests
    // click by its text.
    EXPECT_EQ(row->itemAt(1)->widget(), button(dialog, QString::fromUtf8("Browse\u2026")));
    EXPECT_EQ(row->stretch(1), 0);
    EXPECT_TRUE(qobject_cast<QComboBox *>(form->itemAt(1, QFormLayout::FieldRole)->widget()));
}

TEST_F(DxfExportDialogTest, BrowsePickIsTakenAsItIsAndStoresNothing)
{
    const QString folder = QDir::home().filePath("picked");
    QDir().mkpath(folder);
    struct Case
    {
        const char *name;
        QString picked;
    };
    // Neither name ends in .dxf, so a suffix added or swapped by Browse would change the path:
    // "stage" must not become "stage.dxf", nor "stage.txt" lose its ending.
    for (const Case &c : {Case{"no suffix", folder + "/stage"}, Case{"other suffix", folder + "/stage.txt"}}) {
        SCOPED_TRACE(c.name);
        DxfExportDialog dialog(QString{});
        QString directory, filter;
        // onNextModal() rejects the window it finds, but here the file dialog has to be accepted,
        // so the test polls for itself.
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll]() {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!files)
                return;
            poll->stop();
            directory = files->directory().absolutePath();
            filter = files->nameFilters().join(";;");
            // Keeps an overwrite question from opening on top of the file dialog, which this timer
            // would not answer.
            files->setOption(QFileDialog::DontConfirmOverwrite);
            VRO::test::typeFileDialogAnswer(files, c.picked);
            // Queued, so the accept runs after this handler has returned and not in the middle of
            // it.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            poll->deleteLater();
        });
        poll->start(10);
        button(dialog, QString::fromUtf8("Browse\u2026"))->click();
        // Nothing stored: Browse starts in the home folder.
        EXPECT_EQ(directory, QDir::homePath());
        EXPECT_EQ(filter, "DXF files (*.dxf)");
        EXPECT_EQ(dialog.outputPath(), c.picked);
        // Picking a file fills the field and no more: the folder and the unit are written when
        // Export is clicked, not before.
        EXPECT_FALSE(QSettings().contains("Export/dxfLastDir"));
        EXPECT_FALSE(QSettings().contains("Export/dxfUnit"));
    }
}

TEST_F(DxfExportDialogTest, WindowFillsThePathOfASavedDocumentOnly)
{
    QTemporaryDir dir;
    MainWindow window;
    struct Case
    {
        const char *name;
        QString savedAs; // empty: unsaved
        QString expected;
    };
    // The order matters because both cases share one window: once the second has saved the
    // document, the window can no longer stand for an unsaved one. In "show.v2.VRO" just the last
    // suffix is replaced, which gives "show.v2.dxf".
    const Case cases[] = {
        {"unsaved", QString(), QString()},
        {"saved, last suffix replaced", dir.filePath("show.v2.VRO"), dir.filePath("show.v2.dxf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.savedAs.isEmpty()) {
            QString error;
            ASSERT_TRUE(window.saveDocumentAs(c.savedAs, &error)) << error.toStdString();
        }
        // A text no path can equal here. The unsaved case expects an empty path, so an empty start
        // value would let it pass even if no dialog had opened.
        QString shown = QStringLiteral("<no dialog>");
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll]() {
            // Waits for the export dialog itself, the one window onNextModal() skips, hence the
            // separate timer.
            auto *dialog = qobject_cast<DxfExportDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            shown = dialog->outputPath();
            // Cancelling ends the dialog's event loop, so exportDxf() can return to the loop.
            dialog->reject();
            poll->deleteLater();
        });
        poll->start(10);
        window.windowParts().fileExports->exportDxf();
        EXPECT_EQ(shown, c.expected);
    }
}

} // namespace
