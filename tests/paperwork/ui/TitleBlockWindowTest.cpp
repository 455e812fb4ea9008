#include "paperwork/ui/TitleBlockWindow.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "tests/support/WaitUntil.h"

#include <memory>

using namespace VRO;

namespace {

QPushButton *button(TitleBlockWindow &window, const QString &prefix)
{
    for (QPushButton *candidate : window.findChildren<QPushButton *>())
        if (candidate->text().startsWith(prefix))
            return candidate;
    return nullptr;
}

QPushButton *applyButton(TitleBlockWindow &window)
{
    return window.findChild<QPushButton *>(QStringLiteral("vro-primary"));
}

struct LayoutDoc
{
    LayoutDoc()
    {
        registerDocumentTypes();
        first = add(QStringLiteral("First"));
        second = add(QString());
        sheet = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
    }
    TitleBlockLayout *add(const QString &name)
    {
        auto *layout = static_cast<TitleBlockLayout *>(doc.addObject(std::make_unique<TitleBlockLayout>()));
        layout->setName(name);
        return layout;
    }
    Document doc;
    TitleBlockLayout *first = nullptr;
    TitleBlockLayout *second = nullptr;
    PaperProperties *sheet = nullptr;
};

} // namespace

TEST(TitleBlockWindow, ContextSelectsTheSheetsOrTheProjectsLayout)
{
    struct Case
    {
        const char *name;
        bool sheetLinksSecond;
        bool projectDefaultsSecond;
        bool withSheet;
        int expected; // 0 first, 1 second
    };
    const QList<Case> cases = {
        {"nothing linked: the first layout", false, false, true, 0},
        {"the project default", false, true, true, 1},
        {"the sheet's own wins", true, false, true, 1},
        {"no sheet: the project default", false, true, false, 1},
    };
    for (const Case &c : cases) {
        LayoutDoc d;
        if (c.sheetLinksSecond)
            d.sheet->titleBlockLayout().setLink(d.second);
        if (c.projectDefaultsSecond)
            ProjectInfo::findOrCreate(&d.doc)->defaultTitleBlockLayout().setLink(d.second);
        TitleBlockWindow window;
        window.setContext(&d.doc, c.withSheet ? d.sheet : nullptr);
        EXPECT_EQ(window.currentLayout(), c.expected == 0 ? d.first : d.second) << c.name;
        EXPECT_EQ(window.layoutForApply(), window.currentLayout()) << c.name;
    }
}

TEST(TitleBlockWindow, EntriesAndButtons)
{
    LayoutDoc d;
    TitleBlockWindow window;
    window.setContext(&d.doc, d.sheet);
    auto *combo = window.findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Standard (starter)")) << "offered before the layouts";
    EXPECT_EQ(combo->itemText(2), QStringLiteral("First"));
    EXPECT_EQ(combo->itemText(3), QStringLiteral("Title Block")) << "an empty name";
    EXPECT_EQ(applyButton(window)->text(), QStringLiteral("Apply to Current Sheet"));
    EXPECT_TRUE(button(window, QStringLiteral("Edit Layout"))->isEnabled());

    QSignalSpy edits(&window, &TitleBlockWindow::editLayoutRequested);
    button(window, QStringLiteral("Edit Layout"))->click();
    button(window, QStringLiteral("New Layout"))->click();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits.at(0).first().value<TitleBlockLayout *>(), d.first);
    EXPECT_EQ(edits.at(1).first().value<TitleBlockLayout *>(), nullptr);

    combo->setCurrentIndex(0);
    EXPECT_EQ(applyButton(window)->text(), QStringLiteral("Remove from Current Sheet"));
    EXPECT_FALSE(button(window, QStringLiteral("Edit Layout"))->isEnabled());
    EXPECT_EQ(window.layoutForApply(), nullptr);
    button(window, QStringLiteral("Edit Layout"))->click();
    EXPECT_EQ(edits.size(), 2) << "nothing to edit for None";

    // A layout deleted since the list was filled reads as none.
    combo->setCurrentIndex(2);
    d.doc.removeObject(d.first->id());
    EXPECT_EQ(window.currentLayout(), nullptr);
}

TEST(TitleBlockWindow, WithoutADocumentOnlyNone)
{
    LayoutDoc d;
    TitleBlockWindow window;
    for (TitleBlockLayout *select : {static_cast<TitleBlockLayout *>(nullptr), d.first}) {
        window.populate(select);
        EXPECT_EQ(window.findChild<QComboBox *>()->count(), 1);
        EXPECT_EQ(window.layoutForApply(), nullptr);
        EXPECT_EQ(applyButton(window)->text(), QStringLiteral("Remove from Current Sheet"));
    }
    auto document = std::make_unique<Document>();
    window.setContext(document.get(), nullptr);
    document.reset();
    EXPECT_EQ(window.document(), nullptr);
    EXPECT_EQ(window.layoutForApply(), nullptr);
}

TEST(TitleBlockWindow, StatusLineShowsOnlyText)
{
    TitleBlockWindow window;
    window.show();
    QLabel *status = nullptr;
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->objectName() == QStringLiteral("vro-small-label") && label->wordWrap())
            status = label;
    ASSERT_NE(status, nullptr);
    for (const QString &text : {QStringLiteral("No sheet is open."), QString()}) {
        window.showStatus(text);
        EXPECT_EQ(status->isVisible(), !text.isEmpty());
        EXPECT_EQ(window.statusText(), text);
    }
}

TEST(TitleBlockWindow, TheStarterEntryBuildsTheStandardLayoutOnceInTheCallersStep)
{
    LayoutDoc d;
    TitleBlockWindow window;
    window.setContext(&d.doc, d.sheet);
    auto *combo = window.findChild<QComboBox *>();
    const int starter = combo->findText(QStringLiteral("Standard (starter)"));
    ASSERT_EQ(starter, 1);
    combo->setCurrentIndex(starter);
    EXPECT_TRUE(window.isStarterChosen());
    EXPECT_EQ(window.currentLayout(), nullptr) << "nothing to edit yet";
    EXPECT_FALSE(button(window, QStringLiteral("Edit Layout"))->isEnabled());
    EXPECT_EQ(applyButton(window)->text(), QStringLiteral("Apply to Current Sheet"));

    const size_t before = d.doc.objects().size();
    d.doc.openTransaction(QStringLiteral("Sheet Title Block"));
    TitleBlockLayout *built = window.layoutForApply();
    d.doc.commitTransaction();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(TitleBlockStarter::find(&d.doc), built);
    EXPECT_EQ(d.doc.objects().size() - before, 38u);
    EXPECT_EQ(d.doc.undoStackNames(), QStringList{QStringLiteral("Sheet Title Block")}) << "no step of its own";
    EXPECT_EQ(window.layoutForApply(), built) << "asked again before the list follows: the same layout";
    EXPECT_EQ(d.doc.objects().size() - before, 38u) << "built once";
    // The list follows once the caller's step is done.
    ASSERT_TRUE(test::waitUntil([&] { return window.currentLayout() == built; }));
    EXPECT_EQ(combo->findText(QStringLiteral("Standard (starter)")), -1) << "listed only while it does not exist";
    EXPECT_EQ(window.layoutForApply(), built);

    d.doc.undo();
    EXPECT_FALSE(TitleBlockStarter::exists(&d.doc));
    window.populate(nullptr);
    EXPECT_NE(combo->findText(QStringLiteral("Standard (starter)")), -1);

    // A layout of the user's named "Standard" is the standard one.
    d.first->setName(QStringLiteral("Standard"));
    window.populate(nullptr);
    EXPECT_EQ(combo->findText(QStringLiteral("Standard (starter)")), -1);
}

// Without a layout to select (none in the document, or one of another
// document) the ready-made one is chosen while it is offered.
TEST(TitleBlockWindow, WithNothingToSelectTheStarterIsChosen)
{
    registerDocumentTypes();
    Document empty;
    LayoutDoc other;
    TitleBlockWindow window;
    window.setContext(&empty, nullptr);
    auto *combo = window.findChild<QComboBox *>();
    EXPECT_EQ(combo->count(), 2);
    EXPECT_TRUE(window.isStarterChosen());
    EXPECT_EQ(applyButton(window)->text(), QStringLiteral("Apply to Current Sheet"));
    EXPECT_FALSE(button(window, QStringLiteral("Edit Layout"))->isEnabled());
    window.populate(other.first);
    EXPECT_TRUE(window.isStarterChosen()) << "a layout of another document";

}
