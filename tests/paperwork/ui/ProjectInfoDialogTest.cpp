/*
 * Fills in ProjectInfoDialog in code and checks what reaches the document. The tests never run the
 * dialog modally: they set fields and custom rows, call applyToDocument() or reject() directly,
 * then read the result through ProjectInfo and the undo stack. Where a document is given, each
 * dialog lives in an inner scope, so it is destroyed before the final checks.
 */
#include "paperwork/ui/ProjectInfoDialog.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/ProjectInfo.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>

using namespace VRO;

namespace {

class ProjectInfoDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }

    QString text(const char *attribute) const
    {
        const ProjectInfo *info = ProjectInfo::find(&doc);
        const auto *value =
            info ? dynamic_cast<const AttributeString *>(info->attributeByName(QString::fromLatin1(attribute))) : nullptr;
        return value ? value->value() : QStringLiteral("<none>");
    }

    Document doc;
};

} // namespace

TEST_F(ProjectInfoDialogTest, OkOnADocumentWithoutInfoCreatesItInOneStep)
{
    ASSERT_EQ(ProjectInfo::find(&doc), nullptr);
    {
        ProjectInfoDialog dialog(&doc);
        EXPECT_EQ(dialog.customTable()->rowCount(), 0);
        // Fields are addressed by position: 0 is ProjectName, 1 is Client and 6 is Revision, as
        // the reads by attribute name confirm.
        dialog.field(0)->setText(QStringLiteral("  Summer Tour  "));
        dialog.field(6)->setText(QStringLiteral("B"));
        dialog.applyToDocument();
    }
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Edit Project Info")});
    EXPECT_EQ(text("ProjectName"), QStringLiteral("  Summer Tour  ")); // as typed
    EXPECT_EQ(text("Revision"), QStringLiteral("B"));
    // A single undo takes away the object itself, so creating it and filling it share one step.
    doc.undo();
    EXPECT_EQ(ProjectInfo::find(&doc), nullptr);
}

TEST_F(ProjectInfoDialogTest, UnchangedOkLeavesNoStepAndCancelWritesNothing)
{
    {
        ProjectInfoDialog dialog(&doc);
        dialog.field(1)->setText(QStringLiteral("Client A"));
        dialog.addCustomRow(QStringLiteral("Rigger"), QStringLiteral("Sam"));
        dialog.applyToDocument();
    }
    const QStringList before = doc.undoStackNames();
    {
        ProjectInfoDialog dialog(&doc);
        EXPECT_EQ(dialog.field(1)->text(), QStringLiteral("Client A"));
        ASSERT_EQ(dialog.customTable()->rowCount(), 1);
        // This dialog was loaded from the stored values and nothing was edited, so applying it
        // must leave the undo stack as it was.
        dialog.applyToDocument();
    }
    EXPECT_EQ(doc.undoStackNames(), before);
    {
        ProjectInfoDialog dialog(&doc);
        dialog.removeSelectedCustomRow(); // no current row: nothing
        EXPECT_EQ(dialog.customTable()->rowCount(), 1);
        dialog.field(1)->setText(QStringLiteral("Client B"));
        dialog.reject();
    }
    EXPECT_EQ(text("Client"), QStringLiteral("Client A"));
    EXPECT_EQ(doc.undoStackNames(), before);
}

TEST_F(ProjectInfoDialogTest, CustomRowsAreTrimmedByNameAndEmptyNamesDropped)
{
    {
        ProjectInfoDialog dialog(&doc);
        const std::pair<const char *, const char *> rows[] = {
            {"  Rigger ", " Sam "}, {"", "lost"}, {"   ", "lost too"}, {"Rigger", "Alex"}, {"Truck", ""}};
        for (const auto &[name, value] : rows)
            dialog.addCustomRow(QString::fromLatin1(name), QString::fromLatin1(value));
        // A row whose cells were taken away counts as empty text.
        dialog.addCustomRow(QStringLiteral("Gone"), QStringLiteral("x"));
        // The sixth row added has index 5. takeItem() passes ownership to the caller, hence the
        // delete, and leaves the name cell null.
        delete dialog.customTable()->takeItem(5, 0);
        // Row 4 is "Truck". Removing it leaves five rows, of which the two blank names and the row
        // without a name cell are dropped on apply.
        dialog.customTable()->setCurrentCell(4, 0);
        dialog.removeSelectedCustomRow();
        EXPECT_EQ(dialog.customTable()->rowCount(), 5);
        dialog.applyToDocument();
    }
    // Only names are trimmed; the value " Sam " keeps its spaces. Equal names are both kept, in
    // row order.
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("Rigger"), QStringLiteral(" Sam ")},
        {QStringLiteral("Rigger"), QStringLiteral("Alex")},
    };
    EXPECT_EQ(ProjectInfo::find(&doc)->customFields(), expected);
}

TEST_F(ProjectInfoDialogTest, NoDocumentStartsEmptyAndWritesNothing)
{
    ProjectInfoDialog dialog(nullptr);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(dialog.field(i)->text().isEmpty());
    dialog.field(0)->setText(QStringLiteral("x"));
    dialog.applyToDocument();
    EXPECT_EQ(ProjectInfo::findOrCreate(nullptr), nullptr);
    // The fixture's document was never given to the dialog and stays without info.
    EXPECT_EQ(ProjectInfo::find(&doc), nullptr);
}
