/*
 * Checks how title block view providers keep the child objects of a title block in step with their
 * inputs. The first test drives the block with fixed cells; the others share a fixture document in
 * which a sheet links a layout whose one slot places a part made of a rectangle and a text. Edits
 * are mostly made in named transactions, and the event loop is then turned, because a placed
 * instance is rebuilt by queued work and not by the edit itself. After that the tests compare
 * three things: the provider's regeneration count, the text the instance shows, and the newest
 * name on the undo stack.
 */
#include "ProviderTestSupport.h"
#include "support/WaitUntil.h"

#include "render2d/providers/TitleBlockViewProviders.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlock.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// The name must belong to a string attribute of this object. No transaction is opened here, so a
// caller that wants the edit to be an undo step opens one first.
void setString(DocumentObject *object, const char *name, const QString &value)
{
    dynamic_cast<AttributeString *>(object->attributeByName(QLatin1String(name)))->setValue(value);
}

// Counts over the whole document and not over one block's children, so children left behind by an
// undo or doubled by a redo show up as a changed number. The type name must match exactly.
int countOfType(const Document &doc, const QString &type)
{
    int n = 0;
    for (const auto &object : doc.objects())
        n += object->typeName() == type ? 1 : 0;
    return n;
}

// Waits (processing events) until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // turning the event loop. The limit is checked only between turns, so a slow turn can overrun
    // it.
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        ProviderHarness::processEvents();
        // The short sleep lets pending timers come due without keeping the processor busy.
        QThread::msleep(2);
    }
    return true;
}

// --- the fixed cell block

TEST(TitleBlockProviderTest, CellsFollowTheBlockAndItsLinkedSheet)
{
    ProviderHarness h;
    h.doc.openTransaction("Setup");
    auto *first = h.doc.addObject<PaperProperties>();
    first->setLabel("Ground Plan");
    auto *second = h.doc.addObject<PaperProperties>();
    second->setLabel("Section");
    auto *block = h.doc.addObject<TitleBlock>();
    block->buildChildren(&h.doc);
    h.adoptMembers(block);
    h.doc.commitTransaction();
    auto *provider = qobject_cast<TitleBlockViewProvider *>(h.provider(block));
    ASSERT_NE(provider, nullptr) << "the factory makes the title block provider";
    // The cells are found by their position in the children link: 6 shows the sheet title and 5
    // the project name. If buildChildren links its cells in another order, both numbers must
    // change with it.
    auto *title = qobject_cast<TextObject *>(block->childrenLink().linkedObjects()[6]);
    auto *project = qobject_cast<TextObject *>(block->childrenLink().linkedObjects()[5]);
    ASSERT_NE(title, nullptr);

    struct Step
    {
        const char *name;
        std::function<void()> act;
        TextObject *label;
        const char *shows;
    };
    // The steps build on each other. "Section" appears on relinking because the second sheet still
    // has its label from the setup; the last step then proves that the block follows the new
    // sheet's renames as well.
    const Step steps[] = {
        {"own field", [&] { setString(block, "ProjectName", "Winter Tour"); }, project, "Winter Tour"},
        {"link a sheet", [&] { block->sheetLink().setLink(first); }, title, "Ground Plan"},
        {"rename the linked sheet", [&] { first->setLabel("Rig Plot"); }, title, "Rig Plot"},
        {"relink", [&] { block->sheetLink().setLink(second); }, title, "Section"},
        {"rename the new sheet", [&] { second->setLabel("Long Section"); }, title, "Long Section"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        h.doc.openTransaction(s.name);
        s.act();
        // This test never turns the event loop itself, so the cells must be up to date as soon as
        // the commit returns. The placed instances further down are different: they are rebuilt
        // later.
        h.doc.commitTransaction();
        // Looks for the value inside the rich text, so the markup around it does not matter.
        EXPECT_TRUE(s.label->richText().contains(QString::fromUtf8(s.shows))) << s.label->richText().toStdString();
    }
    EXPECT_EQ(provider->boundSheet(), second);
    // The first sheet is no longer followed.
    const QString before = title->richText();
    // A provider that kept its connection to the first sheet after relinking would now write
    // "Elsewhere" into the title, so the whole text is compared with its earlier state.
    h.doc.openTransaction("Rename old");
    first->setLabel("Elsewhere");
    h.doc.commitTransaction();
    EXPECT_EQ(title->richText(), before);
    // With no sheet linked, the title cell falls back to the block's own SheetTitle field. These
    // edits are made without a transaction and still have to reach the cell.
    block->sheetLink().clearLink();
    setString(block, "SheetTitle", "Own");
    EXPECT_EQ(provider->boundSheet(), nullptr);
    EXPECT_TRUE(title->richText().contains("Own"));
}

// --- the placed layout

class TitleBlockInstanceProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.doc.openTransaction("Setup");
        info = h.doc.addObject<ProjectInfo>();
        setString(info, "ProjectName", "Main Stage");
        paper = h.doc.addObject<PaperProperties>();
        paper->setLabel("Ground Plan");
        space = h.doc.addObject<GeneralSceneDescription>();
        // The space ties the sheet to its viewports: tests add a viewport to this space and expect
        // the sheet's scale field to pick it up.
        space->paperSetupLink().setLink(paper);
        part = h.doc.addObject<Asset>();
        part->setTitleBlockPart(true);
        auto *box = h.doc.addObject<RectangleObject>();
        box->setCorner1({-200, -100, 0});
        box->setCorner2({200, 100, 0});
        auto *text = h.doc.addObject<TextObject>();
        text->setRichText("<p>{project.name} / {sheet.name}</p>");
        // The casts give both pointers one common type, which the braced list needs. The rectangle
        // is linked first and the text second, and setPartText relies on that order. Each object
        // is linked in both directions, to its part and from it.
        for (SceneObject *content : {static_cast<SceneObject *>(box), static_cast<SceneObject *>(text)}) {
            content->parentAssetLink().setLink(part);
            part->childObjects().addLink(content);
        }
        layout = h.doc.addObject<TitleBlockLayout>();
        tbl::Slot slot;
        slot.id = "A";
        slot.part = part->id().toString();
        slot.rule.fx = 1;
        slot.rule.fy = 1;
        layout->setSlots({slot});
        // syncSheetTitleBlock is handed the sheet and no layout, so the layout has to be linked
        // from the sheet before synced() is called.
        paper->titleBlockLayout().setLink(layout);
        h.doc.commitTransaction();
        ProviderHarness::processEvents();
    }

    // An instance made by the sheet link: it has its children already.
    TitleBlockInstance *synced()
    {
        h.doc.openTransaction("Sheet Title Block");
        TitleBlockInstance *instance = syncSheetTitleBlock(&h.doc, paper, QString());
        h.doc.commitTransaction();
        // Drains the queue before returning, so that work left over from making the instance does
        // not count towards what a test measures next.
        ProviderHarness::processEvents();
        return instance;
    }

    // The part's text, in a step of its own.
    bool setPartText(const char *richText)
    {
        // Position 1 is the text, because SetUp links the rectangle first. Tests call this before
        // they make the instance, so its first children are already built from the new text.
        auto *text = qobject_cast<TextObject *>(part->childObjects().linkedObjects().at(1));
        if (!text)
            return false;
        h.doc.openTransaction("Part text");
        text->setRichText(QString::fromUtf8(richText));
        h.doc.commitTransaction();
        return true;
    }

    // Gives null when the harness holds a provider of another class for the instance, which the
    // tests use to check what the factory made.
    TitleBlockInstanceViewProvider *provider(TitleBlockInstance *instance)
    {
        return qobject_cast<TitleBlockInstanceViewProvider *>(h.provider(instance));
    }

    // Returns the first text among the children, in link order, or a null string if there is none.
    // It looks the child up on each call, so no test keeps a child pointer across a regeneration,
    // an undo or a redo.
    QString shownText(TitleBlockInstance *instance)
    {
        for (DocumentObject *child : instance->childrenLink().linkedObjects())
            if (auto *text = qobject_cast<TextObject *>(child))
                return text->richText();
        return QString();
    }

    // Each step in a step of its own: the regenerations it caused, the text
    // the instance shows afterwards, and the regeneration joined the step.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        // The increase caused by this step alone, not a running total.
        int regenerations;
        // The text without its paragraph tags; runSteps adds them before comparing.
        const char *shows;
    };
    // N is deduced from the array, so a table can grow without a count being passed along. The
    // steps share one document and run in order, each starting from the state the last one left.
    template <size_t N>
    void runSteps(TitleBlockInstance *instance, TitleBlockInstanceViewProvider *p, const Step (&steps)[N])
    {
        for (const Step &s : steps) {
            SCOPED_TRACE(s.name);
            const int before = p->regenerationCount();
            h.doc.openTransaction(s.name);
            s.act();
            h.doc.commitTransaction();
            // A queued regeneration runs here, after the step has closed. Several input changes
            // within one step therefore end up as one regeneration.
            ProviderHarness::processEvents();
            EXPECT_EQ(p->regenerationCount() - before, s.regenerations);
            EXPECT_EQ(shownText(instance), QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(s.shows)));
            // Had the regeneration opened an undo step of its own, that step's name would be last
            // here and the user would need two undos for one edit.
            EXPECT_EQ(h.doc.undoStackNames().last(), QString::fromUtf8(s.name)) << "regeneration joins the step";
        }
    }

    // The pointers below refer to objects in this harness's document. The fixture is made anew for
    // each test, so no edits carry over.
    ProviderHarness h;
    ProjectInfo *info = nullptr;
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *space = nullptr;
    Asset *part = nullptr;
    TitleBlockLayout *layout = nullptr;
};

TEST_F(TitleBlockInstanceProviderTest, NewInstancesBuildOnceAndLoadedOnesWait)
{
    // One that has children when its provider is made (a loaded document)
    // waits for a change of its inputs.
    TitleBlockInstance *instance = synced();
    ASSERT_NE(provider(instance), nullptr) << "the factory makes the instance provider";
    EXPECT_EQ(instance->childrenLink().size(), 2);
    {
        // A second provider on an instance that already has its children, standing in for one made
        // after loading. The inner scope ends it before the edits below, so it takes no part in
        // them.
        TitleBlockInstanceViewProvider loaded(instance, &h.renderer);
        ProviderHarness::processEvents();
        EXPECT_EQ(loaded.regenerationCount(), 0);
    }
    // One that gets its children elsewhere before the queued first build
    // skips that build.
    h.doc.openTransaction("Elsewhere");
    auto *elsewhere = h.doc.addObject<TitleBlockInstance>();
    h.doc.commitTransaction();
    h.doc.openTransaction("Link");
    elsewhere->sheetLink().setLink(paper);
    elsewhere->layoutLink().setLink(layout);
    h.doc.commitTransaction();
    {
        h.doc.openTransaction("Fill");
        // Filled directly, with no turn of the event loop since the object was added. The children
        // therefore exist before the provider below is made, and its count stays at 0.
        elsewhere->regenerate(&h.doc, QString());
        h.doc.commitTransaction();
        TitleBlockInstanceViewProvider fresh(elsewhere, &h.renderer);
        ProviderHarness::processEvents();
        EXPECT_EQ(fresh.regenerationCount(), 0);
    }

    // Made bare: built on the next turn, inside the step that made it.
    h.doc.openTransaction("Add Title Block");
    auto *bare = h.doc.addObject<TitleBlockInstance>();
    bare->sheetLink().setLink(paper);
    bare->layoutLink().setLink(layout);
    h.doc.commitTransaction();
    EXPECT_EQ(bare->childrenLink().size(), 0) << "nothing happens before the event loop turns";
    ProviderHarness::processEvents();
    // Adding the object and setting two links are three changes, yet they lead to a single build.
    EXPECT_EQ(provider(bare)->regenerationCount(), 1);
    EXPECT_EQ(bare->childrenLink().size(), 2);
    EXPECT_EQ(h.doc.undoStackNames().last(), QStringLiteral("Add Title Block"));
    // Counted after the build, so the new instance's rectangle is included. One undo must take
    // away exactly that one along with the instance, and one redo must bring it back. The id is
    // kept because the pointer is of no use once the undo has removed the object.
    const int rectangles = countOfType(h.doc, "RectangleObject");
    const UniqueId bareId = bare->id();
    h.doc.undo();
    ProviderHarness::processEvents();
    EXPECT_EQ(countOfType(h.doc, "RectangleObject"), rectangles - 1) << "no orphaned children after undo";
    EXPECT_EQ(h.doc.objectById(bareId), nullptr);
    h.doc.redo();
    ProviderHarness::processEvents();
    EXPECT_EQ(countOfType(h.doc, "RectangleObject"), rectangles) << "no duplicated children after redo";
}

TEST_F(TitleBlockInstanceProviderTest, AQueuedFirstBuildIsSkippedWhenChildrenArrivedMeanwhile)
{
    h.doc.openTransaction("Add Title Block");
    auto *instance = h.doc.addObject<TitleBlockInstance>();
    instance->sheetLink().setLink(paper);
    instance->layoutLink().setLink(layout);
    h.doc.commitTransaction();
    // Only the provider under test queues a build.
    delete h.providers.take(instance->id());
    TitleBlockInstanceViewProvider provider(instance, &h.renderer);
    // The instance has no children yet, so constructing the provider is enough to queue a build.
    EXPECT_TRUE(provider.regenPending());
    h.doc.openTransaction("Fill");
    instance->regenerate(&h.doc, QString());
    h.doc.commitTransaction();
    const int children = int(instance->childrenLink().size());
    // Without this check, the comparison at the end would also hold for an instance that was never
    // filled.
    ASSERT_GT(children, 0);
    // The queued build runs now, finds children and gives up: the pending flag is cleared, but the
    // count stays at 0 and nothing is added.
    ProviderHarness::processEvents();
    EXPECT_FALSE(provider.regenPending());
    EXPECT_EQ(provider.regenerationCount(), 0);
    EXPECT_EQ(int(instance->childrenLink().size()), children);
}

TEST_F(TitleBlockInstanceProviderTest, OnlyInputsRegenerateAndOncePerTurn)
{
    TitleBlockInstance *instance = synced();
    TitleBlockInstanceViewProvider *p = provider(instance);
    ASSERT_NE(p, nullptr);
    // Moving the block is not an input, so it costs nothing. The second step makes three changes
    // but rebuilds once, and the later override wins. Changing the project name under an override
    // still rebuilds although the text stays "Tour B"; clearing the override then uncovers
    // "Unused", set two steps before. Renaming the part rebuilds too, though its name is not
    // shown.
    const Step steps[] = {
        {"move", [&] { instance->setLocation({500, 500, 0}); }, 0, "Main Stage / Ground Plan"},
        {"override twice", [&] {
             instance->setFieldOverrides({{"project.name", "Tour"}});
             instance->setFieldOverrides({{"project.name", "Tour B"}});
             instance->setRenderMode(1);
         },
         1, "Tour B / Ground Plan"},
        {"project information", [&] { setString(info, "ProjectName", "Unused"); }, 1, "Tour B / Ground Plan"},
        {"sheet name", [&] { paper->setLabel("Rig Plot"); }, 1, "Tour B / Rig Plot"},
        {"clear override", [&] { instance->setFieldOverrides({}); }, 1, "Unused / Rig Plot"},
        {"part", [&] { part->setName("Renamed part"); }, 1, "Unused / Rig Plot"},
    };
    runSteps(instance, p, steps);
    // Editing the project information reaches every instance of the document.
    auto *secondPaper = h.doc.addObject<PaperProperties>();
    // The second sheet needs its own space and a layout link, just as SetUp gives the first one.
    auto *secondSpace = h.doc.addObject<GeneralSceneDescription>();
    secondSpace->paperSetupLink().setLink(secondPaper);
    secondPaper->titleBlockLayout().setLink(layout);
    h.doc.openTransaction("Second");
    TitleBlockInstance *other = syncSheetTitleBlock(&h.doc, secondPaper, QString());
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    h.doc.openTransaction("Project");
    setString(info, "ProjectName", "Both");
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    // Only the start is compared, because the two sheets have different names after the slash.
    EXPECT_TRUE(shownText(instance).startsWith("<p>Both"));
    EXPECT_TRUE(shownText(other).startsWith("<p>Both"));
}

TEST_F(TitleBlockInstanceProviderTest, TheScaleFieldFollowsTheSheetsViewport)
{
    ASSERT_TRUE(setPartText("<p>SCALE {sheet.scale}</p>"));
    TitleBlockInstance *instance = synced();
    TitleBlockInstanceViewProvider *p = provider(instance);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(shownText(instance), QStringLiteral("<p>SCALE Scale</p>")) << "no viewport yet: the field's name";

    // Declared outside the table because the steps capture it by reference: the first one fills it
    // in and the later ones use it.
    Viewport *viewport = nullptr;
    // A source scale of 50 reads "1:50", and 12.5 keeps its fraction as "1:12.5". Moving the
    // viewport leaves the scale alone, so no rebuild is expected.
    const Step steps[] = {
        {"create viewport", [&] {
             viewport = Viewport::addNew(&h.doc, space);
             viewport->setSourceScale(50);
         },
         1, "SCALE 1:50"},
        {"rescale", [&] { viewport->setScaleRescalingCrop(75); }, 1, "SCALE 1:75"},
        {"move the viewport", [&] { viewport->setLocation({300, 200, 0}); }, 0, "SCALE 1:75"},
        {"scale by value", [&] { viewport->setSourceScale(12.5); }, 1, "SCALE 1:12.5"},
    };
    runSteps(instance, p, steps);
    // Undo brings the earlier text back with the step, without a rebuild.
    const int before = p->regenerationCount();
    // The two undos take back "scale by value" and "move the viewport", which leaves the state
    // after "rescale", hence 1:75. The children come back from the undo history, so the count must
    // not move.
    h.doc.undo();
    h.doc.undo();
    ProviderHarness::processEvents();
    EXPECT_EQ(p->regenerationCount(), before);
    EXPECT_EQ(shownText(instance), QStringLiteral("<p>SCALE 1:75</p>"));
}

// The sheet's number and the count follow sheets made and removed, and a
// block built in the step that then lays out its sheet's viewports (as
// Auto Sheets does) shows the scale they give, not the field's name.
TEST_F(TitleBlockInstanceProviderTest, TheSheetFieldsFollowSheetsMadeRemovedAndLaidOutInTheSameStep)
{
    ASSERT_TRUE(setPartText("<p>{sheet.scale} Sheet {sheet.number} of {sheet.count}</p>"));

    h.doc.openTransaction("Auto Sheets");
    // The order matters: the block is made while the sheet has no viewport, so its first text
    // cannot hold a real scale. Only the regeneration after the commit can bring in the 1:50 set
    // below.
    TitleBlockInstance *instance = syncSheetTitleBlock(&h.doc, paper, QString());
    Viewport *viewport = Viewport::addNew(&h.doc, space);
    viewport->setSourceScale(50);
    h.doc.commitTransaction();
    ASSERT_NE(instance, nullptr);
    ProviderHarness::processEvents();
    EXPECT_EQ(shownText(instance), QStringLiteral("<p>1:50 Sheet 1 of 1</p>")) << "laid out in the same step";
    EXPECT_EQ(h.doc.undoStackNames().last(), QStringLiteral("Auto Sheets"));

    PaperProperties *earlier = nullptr;
    PaperProperties *later = nullptr;
    // Gives each new sheet a space of its own, as SetUp does. It opens no transaction, because it
    // is called from steps that runSteps has already opened.
    const auto addSheet = [&](const char *name) {
        auto *sheet = h.doc.addObject<PaperProperties>();
        sheet->setLabel(name);
        h.doc.addObject<GeneralSceneDescription>()->paperSetupLink().setLink(sheet);
        return sheet;
    };
    const Step steps[] = {
        {"add a sheet", [&] { later = addSheet("Section"); }, 1, "1:50 Sheet 1 of 2"},
        {"remove it", [&] { h.doc.removeObject(later->id()); }, 1, "1:50 Sheet 1 of 1"},
        {"add two", [&] { earlier = addSheet("Front"); later = addSheet("Back"); }, 1, "1:50 Sheet 1 of 3"},
    };
    runSteps(instance, qobject_cast<TitleBlockInstanceViewProvider *>(h.provider(instance)), steps);
    // A sheet ahead of this one goes: its number moves up.
    const QList<PaperProperties *> sheets = PaperProperties::all(&h.doc);
    ASSERT_EQ(sheets.size(), 3);
    h.doc.openTransaction("Remove the first");
    // The fixture's sheet must survive. If it comes first in the list, the last sheet added is
    // removed instead, so two sheets remain either way.
    h.doc.removeObject(sheets.first() == paper ? later->id() : sheets.first()->id());
    h.doc.commitTransaction();
    // The expected number is worked out from the sheet's place in the list, counted from one:
    // index 0 gives "Sheet 1 of 2".
    const QString number = QString::number(PaperProperties::all(&h.doc).indexOf(paper) + 1);
    EXPECT_TRUE(test::waitUntil([&] { return shownText(instance) == "<p>1:50 Sheet " + number + " of 2</p>"; }))
        << shownText(instance).toStdString();
}

// The sheet canvas makes its provider when it first shows the sheet: a block
// built before its sheet's viewport was laid out is brought up to date then.
TEST_F(TitleBlockInstanceProviderTest, AProviderMadeLaterBringsAStaleScaleUpToDate)
{
    ASSERT_TRUE(setPartText("<p>SCALE {sheet.scale}</p>"));
    TitleBlockInstance *instance = synced();
    // With the harness's provider gone, nothing watches the instance while the viewport is added,
    // so its text goes stale.
    delete h.providers.take(instance->id());
    h.doc.openTransaction("Auto Sheets");
    Viewport::addNew(&h.doc, space)->setSourceScale(50);
    h.doc.commitTransaction();
    ASSERT_EQ(shownText(instance), QStringLiteral("<p>SCALE Scale</p>")) << "no provider yet: nothing changed";
    TitleBlockInstanceViewProvider later(instance, &h.renderer);
    ProviderHarness::processEvents();
    // Having children does not always mean waiting: the loaded instance in the earlier test was
    // current and stayed at 0, while this one shows an outdated scale and is rebuilt once.
    EXPECT_EQ(later.regenerationCount(), 1);
    EXPECT_EQ(shownText(instance), QStringLiteral("<p>SCALE 1:50</p>"));
    EXPECT_EQ(h.doc.undoStackNames().last(), QStringLiteral("Auto Sheets")) << "joins the step that laid it out";
}

TEST_F(TitleBlockInstanceProviderTest, OpenStepsDelayTheRegenerationUntilTheyClose)
{
    TitleBlockInstance *instance = synced();
    TitleBlockInstanceViewProvider *p = provider(instance);
    const int before = p->regenerationCount();
    h.doc.openTransaction("Long edit");
    instance->setFieldOverrides({{"sheet.name", "Later"}});
    ProviderHarness::processEvents();
    // The pause gives a delayed retry time to come due, and the second turn lets it run. The count
    // must still not change, and the request must stay pending and not be dropped.
    QThread::msleep(60);
    ProviderHarness::processEvents();
    EXPECT_EQ(p->regenerationCount(), before) << "never inside an open step";
    EXPECT_TRUE(p->regenPending());
    h.doc.commitTransaction();
    // The regeneration may come some time after the commit, so the test polls for up to two
    // seconds and does not rely on a single turn.
    EXPECT_TRUE(waitFor([&] { return p->regenerationCount() == before + 1; }, 2000));
    EXPECT_EQ(shownText(instance), QStringLiteral("<p>Main Stage / Later</p>"));
    EXPECT_FALSE(p->regenPending());
}

TEST_F(TitleBlockInstanceProviderTest, UndoAndRedoRestoreTheChildrenWithoutRegenerating)
{
    TitleBlockInstance *instance = synced();
    TitleBlockInstanceViewProvider *p = provider(instance);
    const int texts = countOfType(h.doc, "TextObject");
    const int before = p->regenerationCount();
    h.doc.openTransaction("Title Block Field Override");
    instance->setFieldOverrides({{"project.name", "Override"}});
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    ASSERT_EQ(p->regenerationCount(), before + 1);
    EXPECT_EQ(shownText(instance), QStringLiteral("<p>Override / Ground Plan</p>"));

    // Hides the fixture's Step within this test. Here the expected text includes its paragraph
    // tags, and the action is a pointer to a Document method, called on the harness's document.
    struct Step
    {
        const char *name;
        void (Document::*replay)();
        const char *shows;
    };
    const Step steps[] = {{"undo", &Document::undo, "<p>Main Stage / Ground Plan</p>"},
                          {"redo", &Document::redo, "<p>Override / Ground Plan</p>"},
                          {"undo again", &Document::undo, "<p>Main Stage / Ground Plan</p>"}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        (h.doc.*s.replay)();
        ProviderHarness::processEvents();
        // The one regeneration counted is that of the override. Undo and redo change the same
        // inputs, but they bring the matching children back with them.
        EXPECT_EQ(p->regenerationCount(), before + 1) << "replays are not regenerated";
        EXPECT_EQ(instance->childrenLink().size(), 2);
        EXPECT_EQ(countOfType(h.doc, "TextObject"), texts) << "children neither orphaned nor duplicated";
        EXPECT_EQ(shownText(instance), QString::fromUtf8(s.shows));
    }
    // An ordinary change afterwards regenerates again.
    h.doc.openTransaction("Mode");
    // Ignoring replays must not leave the provider deaf to later edits. The count reaches before +
    // 2: one for the override and one for this change.
    instance->setRenderMode(1);
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    EXPECT_EQ(p->regenerationCount(), before + 2);
}

TEST_F(TitleBlockInstanceProviderTest, InputKeyListsLinksModeAndOverrides)
{
    TitleBlockInstance *instance = synced();
    TitleBlockInstanceViewProvider *p = provider(instance);
    // No event loop turn is needed before the check, as the key is read straight from the
    // instance's present state.
    instance->setFieldOverrides({{"a", "1"}, {"b", "2"}});
    const QString null = UniqueId::createNull().toString();
    // The key joins the layout, sheet and design layer ids, a null id and a 0 with bars. The
    // override names follow, then a bar, then their values, each preceded by the separator
    // character. For a=1 and b=2 the end reads, with the separator written as a comma:
    // |0,a,b|,1,2.
    const QString expected = layout->id().toString() + "|" + paper->id().toString() + "|"
        + (instance->designLayerLink().linkedId()).toString() + "|" + null + "|0" + QChar(0x1F) + "a" + QChar(0x1F)
        + "b|" + QChar(0x1F) + "1" + QChar(0x1F) + "2";
    EXPECT_EQ(p->inputKey(), expected);
}

} // namespace
