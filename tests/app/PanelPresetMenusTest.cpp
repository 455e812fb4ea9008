// Panel presets on their own: a bare main window with a dock manager, the
// preset folder of the test's private home.
#include "app/PanelPresetMenus.h"

#include "app/PanelPresets.h"
#include "app/StatusOverlay.h"
#include "platform/docking/DockManager.h"

#include "support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>

using namespace VRO;

namespace {

// Everything the presets ask of their owner comes through the three ports at the end: the dock
// manager, which `withDocks` turns into null, the overlay, and a request for the built-in layout,
// which `defaults` counts. `presets` is declared last, so the objects its ports hand out exist
// before it, and it is destroyed before them.
struct FakeWindow
{
    // The preset folder outlives a single fixture, so each one starts by writing an empty list.
    // Without that, a preset saved by an earlier row or test would raise the replace question or
    // upset the expected names.
    FakeWindow() { EXPECT_TRUE(PanelPresets::writePanelPresets({})); }

    QMainWindow window;
    ads::CDockManager *docks = new ads::CDockManager(&window);
    bool withDocks = true;
    StatusOverlay *overlay = new StatusOverlay(&window);
    int defaults = 0;
    PanelPresetMenus presets{&window,
                             {[this] { return withDocks ? docks : nullptr; }, [this] { return overlay; },
                              [this] { ++defaults; }}};
};

// Reads the files again instead of asking the menus, so a check sees what a save or a removal
// really left on disk.
QStringList savedNames()
{
    QStringList names;
    for (const PanelPresets::PanelPreset &preset : PanelPresets::readPanelPresets())
        names << preset.name;
    return names;
}

// Separators become "--", so one list comparison covers texts, order and grouping. Texts keep
// their mnemonic mark, hence "&Default" in the expectations.
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// Answers the question box that `run` raises with `button`; its text, or
// empty when none came.
QString answerQuestion(QMessageBox::StandardButton button, const std::function<void()> &run)
{
    QString text;
    test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            text = box->text();
            // `button` gives null when the box does not offer that choice. The box is then
            // rejected, since an open modal box would keep `run` from returning.
            if (QAbstractButton *choice = box->button(button))
                choice->click();
            else
                box->reject();
        },
        run);
    return text;
}

} // namespace

// Trimming and the check against the built-in name work together: " dEfAuLt " is refused, so
// neither spaces nor case get around it, while "Default 2" is saved because only the whole name is
// reserved.
TEST(PanelPresetMenus, NamesAreTrimmedAndTheBuiltInNameOrNoneIsRefused)
{
    struct Row
    {
        const char *name;
        bool saved;
        const char *stored;
    };
    const Row rows[] = {
        {"", false, nullptr},        {"   ", false, nullptr},          {"Default", false, nullptr},
        {" dEfAuLt ", false, nullptr}, {"  Stage left  ", true, "Stage left"}, {"Default 2", true, "Default 2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeWindow fake;
        EXPECT_EQ(fake.presets.save(QString::fromLatin1(row.name)), row.saved);
        EXPECT_EQ(savedNames(), row.stored ? QStringList{QString::fromLatin1(row.stored)} : QStringList{});
    }
    FakeWindow fake;
    // With no dock manager there is no layout to store, so even a good name is refused and no file
    // is written.
    fake.withDocks = false;
    EXPECT_FALSE(fake.presets.save(QStringLiteral("Mine")));
    EXPECT_TRUE(savedNames().isEmpty());
}

TEST(PanelPresetMenus, ASameNamedPresetIsReplacedOnlyWhenTheUserSaysSo)
{
    FakeWindow fake;
    ASSERT_TRUE(fake.presets.save(QStringLiteral("Mine")));
    // `value(0)` gives an empty preset when the list is empty, so a failed save shows up as a
    // wrong comparison and not as an access out of range.
    const QByteArray first = PanelPresets::readPanelPresets().value(0).geometry;
    // Changes the geometry the next save would store. Otherwise the replaced and the kept preset
    // would hold the same bytes and the comparisons below could not tell them apart.
    fake.window.resize(fake.window.size() + QSize(40, 30));
    // Starts as true so that the false expected after "No" can only come from `save` itself.
    bool saved = true;
    EXPECT_TRUE(answerQuestion(QMessageBox::No, [&] { saved = fake.presets.save(QStringLiteral("Mine")); })
                    .contains(QStringLiteral("already exists")));
    EXPECT_FALSE(saved);
    EXPECT_EQ(PanelPresets::readPanelPresets().value(0).geometry, first);
    answerQuestion(QMessageBox::Yes, [&] { saved = fake.presets.save(QStringLiteral("Mine")); });
    EXPECT_TRUE(saved);
    EXPECT_EQ(savedNames(), QStringList{QStringLiteral("Mine")});
    EXPECT_NE(PanelPresets::readPanelPresets().value(0).geometry, first);
}

TEST(PanelPresetMenus, TheMenusListTheSavedPresetsBehindTheBuiltInLayout)
{
    FakeWindow fake;
    QMenu panels;
    fake.presets.build(&panels);
    fake.presets.rebuildLoadMenu();
    fake.presets.rebuildDeleteMenu();
    EXPECT_EQ(entries(fake.presets.loadMenu()), QStringList{QStringLiteral("&Default")});
    EXPECT_EQ(entries(fake.presets.deleteMenu()), QStringList{QStringLiteral("(No saved presets)")});
    // The placeholder stands in for an empty list and must not be something the user can pick.
    EXPECT_FALSE(fake.presets.deleteMenu()->actions().value(0)->isEnabled());

    // A preset file named like the built-in layout is never offered.
    ASSERT_TRUE(PanelPresets::writePanelPresets(
        {{QStringLiteral("default"), QByteArray("g"), QByteArray("s")}, {QStringLiteral("Wide"), {}, {}}}));
    fake.presets.rebuildLoadMenu();
    fake.presets.rebuildDeleteMenu();
    // These positions matter below: 0 is the built-in layout, 1 the separator and 2 "Wide".
    EXPECT_EQ(entries(fake.presets.loadMenu()),
              (QStringList{QStringLiteral("&Default"), QStringLiteral("--"), QStringLiteral("Wide")}));
    EXPECT_EQ(entries(fake.presets.deleteMenu()), QStringList{QStringLiteral("Wide")});
    fake.presets.loadMenu()->actions().value(0)->trigger();
    EXPECT_EQ(fake.defaults, 1);
    // The empty one cannot be loaded and says so.
    fake.presets.loadMenu()->actions().value(2)->trigger();
    EXPECT_EQ(fake.overlay->shownStateValue(), StatusOverlay::Warning);
    EXPECT_TRUE(fake.overlay->shownTextValue().contains(QStringLiteral("\"Wide\" is missing or empty")));
}

TEST(PanelPresetMenus, ALoadedPresetGivesBackTheWindowAndAMissingOneWarns)
{
    FakeWindow fake;
    fake.window.resize(500, 400);
    ASSERT_TRUE(fake.presets.save(QStringLiteral("Small")));
    fake.window.resize(700, 600);
    fake.presets.load(QStringLiteral("Small"));
    EXPECT_EQ(fake.window.size(), QSize(500, 400));
    EXPECT_NE(fake.overlay->shownStateValue(), StatusOverlay::Warning);
    // Preset names are matched with their case when loading: "small" does not find "Small". The
    // check before this one shows that the warning comes from this call.
    fake.presets.load(QStringLiteral("small"));
    EXPECT_EQ(fake.overlay->shownStateValue(), StatusOverlay::Warning);
}

TEST(PanelPresetMenus, DeletingAsksFirstAndNeverTakesTheBuiltInLayout)
{
    FakeWindow fake;
    ASSERT_TRUE(fake.presets.save(QStringLiteral("Mine")));
    // An empty text means that no question was raised at all: the built-in name is turned away
    // before the user is asked.
    EXPECT_TRUE(answerQuestion(QMessageBox::Yes, [&] { fake.presets.remove(QStringLiteral("Default")); }).isEmpty());
    answerQuestion(QMessageBox::No, [&] { fake.presets.remove(QStringLiteral("Mine")); });
    EXPECT_EQ(savedNames(), QStringList{QStringLiteral("Mine")});
    answerQuestion(QMessageBox::Yes, [&] { fake.presets.remove(QStringLiteral("Mine")); });
    EXPECT_TRUE(savedNames().isEmpty());
    EXPECT_EQ(fake.overlay->shownTextValue(), QStringLiteral("Deleted panels preset \"Mine\"."));
}
