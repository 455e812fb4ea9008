// Room for the Stack and Sheets panels, and sheet containers made once.
#include "app/MainWindow.h"
#include "scene/data/Document.h"
#include "scene/data/GeneralSceneDescription.h"
#include "scene/data/PaperProperties.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

TEST(PaperworkPanelRoom, StackedPanesGrowOnlyFromWhatTheOthersCanGive)
{
    struct Case
    {
        const char *name;
        QList<int> sizes;
        QList<QPair<int, double>> wanted;
        QList<int> expected;
        bool changed;
    };
    const QList<QPair<int, double>> stackAndSheets{{1, 0.3}, {2, 0.16}};
    const Case cases[] = {
        {"stack squeezed", {700, 100, 200}, stackAndSheets, {500, 300, 200}, true},
        {"both squeezed", {700, 100, 50}, stackAndSheets, {459, 255, 136}, true},
        {"already roomy", {400, 300, 300}, stackAndSheets, {400, 300, 300}, false},
        {"growth not below what the rest holds", {100, 100, 100}, {{0, 0.9}, {1, 0.5}}, {100, 100, 100}, false},
        {"side-by-side unit takes half", {800, 100}, {{1, 0.5}}, {450, 450}, true},
        {"nothing laid out yet", {0, 0, 0}, stackAndSheets, {0, 0, 0}, false},
        {"index outside the splitter", {700, 300}, {{5, 0.3}}, {700, 300}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> sizes = c.sizes;
        EXPECT_EQ(MainWindow::growPanelShares(sizes, c.wanted), c.changed);
        EXPECT_EQ(sizes, c.expected);
    }
}

TEST(PaperworkPanelRoom, SideBySidePanesShareWhenOneIsUnderAThird)
{
    struct Case
    {
        int stack, sheets;
        int expectedStack, expectedSheets;
        bool changed;
    };
    const Case cases[] = {
        {100, 500, 300, 300, true},
        {250, 350, 250, 350, false},
        {501, 100, 301, 300, true},
        {0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stack << " " << c.sheets);
        int stack = c.stack, sheets = c.sheets;
        EXPECT_EQ(MainWindow::balanceSideBySide(stack, sheets), c.changed);
        EXPECT_EQ(stack, c.expectedStack);
        EXPECT_EQ(sheets, c.expectedSheets);
    }
}

TEST(SheetContainers, ASheetGetsOneContainerMadeOnFirstRequest)
{
    MainWindow window;
    Document *doc = window.document();
    ASSERT_NE(doc, nullptr);
    auto *sheet = doc->addObject<PaperProperties>();
    sheet->setLabel(QStringLiteral("Plot"));
    const size_t before = doc->objects().size();
    GeneralSceneDescription *first = window.sheetContainerFor(sheet);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(doc->objects().size(), before + 1);
    EXPECT_EQ(first->paperSetupLink().linkedObject(), sheet);
    EXPECT_EQ(first->label(), QStringLiteral("Plot"));
    EXPECT_EQ(window.sheetContainerFor(sheet), first);
    EXPECT_EQ(doc->objects().size(), before + 1);
    EXPECT_EQ(window.sheetContainerFor(nullptr), nullptr);
}

} // namespace
