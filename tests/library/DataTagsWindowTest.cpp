// The data tags window on its own: the style list from a library source,
// what each control announces, and what the window keeps to itself.
#include "library/DataTagsWindow.h"

#include "library/DocumentSource.h"
#include "scene/data/document/UniqueId.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

using namespace VRO;

namespace {

// A document source whose listing the test writes.
class ListedSource : public DocumentSource
{
public:
    // Starts with one null name, which stands for the root, so items added at the root are listed
    // without add() touching this list.
    QStringList folderList{QString()};
    QHash<QString, QList<LibraryItem>> byFolder;

    QStringList folders() const override { return folderList; }
    QList<LibraryItem> items(const QString &folder) const override { return byFolder.value(folder); }

    // Files an item under its folder and returns the id it was given, so a test can compare it
    // with what the window reports. The default type is the one the window lists; passing another
    // makes an item it has to leave out.
    UniqueId add(const QString &folder, const QString &name, const QString &type = QStringLiteral("data-tag-style"))
    {
        // A default-constructed id is a fresh one, not a null one: the tests rely on two adds
        // giving different ids.
        const UniqueId id;
        LibraryItem item;
        item.id = id.toString();
        item.sourceId = sourceId();
        item.contentType = type;
        item.name = name;
        item.folder = folder;
        byFolder[folder] << item;
        // Named folders are appended once, in the order of their first item. The root is never
        // appended here, so a test that clears folderList gets a source with no root entry.
        if (!folder.isEmpty() && !folderList.contains(folder))
            folderList << folder;
        return id;
    }
};

// What a signal carried, call by call (the library's tests do without QtTest).
struct Heard
{
    // The connected lambda holds this object's address, so a Heard must not be copied or moved,
    // and the window must not emit the signal once the Heard is gone.
    template <typename Signal>
    Heard(DataTagsWindow *window, Signal signal)
    {
        // Each call becomes one list with a variant per signal argument, in order; a signal
        // without arguments still adds an empty list, so count() works for both kinds. The values
        // are taken by copy and outlast the emission.
        QObject::connect(window, signal, window, [this](auto... values) { calls << QVariantList{QVariant::fromValue(values)...}; });
    }
    int count() const { return int(calls.size()); }
    // Like last(), needs at least one recorded call; check count() before reading if the signal
    // may have stayed silent.
    const QVariantList &first() const { return calls.first(); }
    const QVariantList &last() const { return calls.last(); }
    QList<QVariantList> calls;
};

// Reads the box row by row in display order. The placeholder row is included, so an empty style
// list gives one text, not none.
QStringList listed(const DataTagsWindow &window)
{
    QStringList texts;
    for (int i = 0; i < window.styleBox()->count(); ++i)
        texts << window.styleBox()->itemText(i);
    return texts;
}

TEST(DataTagsWindow, BuildsItsControlsAndStartsWithoutAStyle)
{
    DataTagsWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Data Tags"));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(listed(window), QStringList{QStringLiteral("(no styles yet)")});
    // The placeholder occupies a row but is no style: the id stays null although the box has an
    // entry.
    EXPECT_TRUE(window.currentStyle().isNull());
    EXPECT_FALSE(window.editButton()->isEnabled());
    EXPECT_FALSE(window.duplicateButton()->isEnabled());
    EXPECT_GE(window.styleBox()->minimumWidth(), 200);
    EXPECT_EQ(window.placementBox()->count(), 2);
    EXPECT_EQ(window.placementBox()->itemText(0), QStringLiteral("With leader"));
    EXPECT_EQ(window.placementBox()->itemText(1), QStringLiteral("Offset"));
    EXPECT_EQ(window.modelScaleBox()->value(), 50.0);
    EXPECT_EQ(window.modelScaleBox()->prefix(), QStringLiteral("1 : "));
    EXPECT_EQ(window.hintLabel()->objectName(), QStringLiteral("vro-small-label"));
    EXPECT_TRUE(window.hintLabel()->wordWrap());
    for (QPushButton *button : {window.editButton(), window.newButton(), window.duplicateButton(),
                                window.libraryButton(), window.tagAllButton(), window.detachedButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        // Qt turns autoDefault on for push buttons inside a dialog, so each button added to such a
        // window needs it switched off explicitly.
        EXPECT_FALSE(button->autoDefault()) << "Return in the window presses nothing";
    }
}

// The source's folders end up as root, b, a, since b got its first item before a. The expected
// rows follow that order, not the alphabet. Of the five items two have other content types and
// drop out, and the unnamed one in a shows as "Data Tag Style".
TEST(DataTagsWindow, ListsStylesRootFirstThenFolderByFolder)
{
    ListedSource source;
    source.add(QStringLiteral("b"), QStringLiteral("In B"));
    const UniqueId first = source.add(QString(), QStringLiteral("At Root"));
    source.add(QStringLiteral("a"), QString());
    source.add(QString(), QStringLiteral("Symbol"), QStringLiteral("2d-object"));
    source.add(QStringLiteral("a"), QStringLiteral("Part"), QStringLiteral("title-block-part"));
    DataTagsWindow window;
    // Connected before setContext(), so an announcement made while the list fills would be
    // counted.
    Heard chosen(&window, &DataTagsWindow::styleChosen);
    window.setContext(nullptr, &source);
    EXPECT_EQ(listed(window), (QStringList{QStringLiteral("At Root"), QStringLiteral("In B"),
                                           QStringLiteral("Data Tag Style")}));
    EXPECT_EQ(window.currentStyle(), first) << "the first style listed stands in";
    EXPECT_TRUE(window.editButton()->isEnabled());
    EXPECT_TRUE(window.duplicateButton()->isEnabled());
    EXPECT_EQ(chosen.count(), 0) << "filling the list announces nothing";

    // Styles only in folders: still listed.
    ListedSource folders;
    // Without the root entry folders() returns just "x", which shows that the window takes its
    // folders from the source and does not need a root.
    folders.folderList.clear();
    folders.add(QStringLiteral("x"), QStringLiteral("Deep"));
    window.setContext(nullptr, &folders);
    EXPECT_EQ(listed(window), QStringList{QStringLiteral("Deep")});
}

TEST(DataTagsWindow, RefillingKeepsTheCurrentStyleOrFallsBack)
{
    ListedSource source;
    const UniqueId a = source.add(QString(), QStringLiteral("A"));
    const UniqueId b = source.add(QString(), QStringLiteral("B"));
    DataTagsWindow window;
    window.setContext(nullptr, &source);
    window.selectStyle(b);
    ASSERT_EQ(window.currentStyle(), b);
    // Connected after selectStyle(), whose own announcement would otherwise spoil the zero counts
    // below.
    Heard chosen(&window, &DataTagsWindow::styleChosen);
    window.setContext(nullptr, &source);
    EXPECT_EQ(window.currentStyle(), b);
    EXPECT_EQ(window.styleBox()->currentText(), QStringLiteral("B"));
    EXPECT_EQ(chosen.count(), 0);

    // B is gone: the first listed style takes over, silently.
    source.byFolder[QString()].removeLast();
    window.setContext(nullptr, &source);
    EXPECT_EQ(window.currentStyle(), a);
    EXPECT_EQ(chosen.count(), 0);

    // No source: only the placeholder, no style.
    window.setContext(nullptr, nullptr);
    EXPECT_EQ(listed(window), QStringList{QStringLiteral("(no styles yet)")});
    EXPECT_TRUE(window.currentStyle().isNull());
    EXPECT_FALSE(window.editButton()->isEnabled());
    EXPECT_FALSE(window.duplicateButton()->isEnabled());
}

// The steps share one window and run in order, each starting from the state the previous one left;
// reordering them changes the expected totals.
TEST(DataTagsWindow, ChoosingAStyleAnnouncesItOnce)
{
    ListedSource source;
    const UniqueId a = source.add(QString(), QStringLiteral("A"));
    const UniqueId b = source.add(QString(), QStringLiteral("B"));
    const UniqueId unlisted;
    DataTagsWindow window;
    window.setContext(nullptr, &source);
    Heard chosen(&window, &DataTagsWindow::styleChosen);

    struct Step
    {
        const char *what;
        std::function<void()> act;
        UniqueId current;
        int announced; // total styleChosen so far
        QString shown;
    };
    // Selecting the current id again is silent, so the total stays at 1. An unlisted id is still
    // accepted and announced, but the box has no row for it and keeps showing A. Going back to A
    // then changes the id but not the row, and must still announce: the total goes from 3 to 4. An
    // announcement tied to the box's index alone would miss that last step.
    const Step steps[] = {
        {"user picks B", [&] { window.styleBox()->setCurrentIndex(1); }, b, 1, QStringLiteral("B")},
        {"select B again", [&] { window.selectStyle(b); }, b, 1, QStringLiteral("B")},
        {"select A", [&] { window.selectStyle(a); }, a, 2, QStringLiteral("A")},
        {"select an unlisted id", [&] { window.selectStyle(unlisted); }, unlisted, 3, QStringLiteral("A")},
        {"select A while A is shown", [&] { window.selectStyle(a); }, a, 4, QStringLiteral("A")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(window.currentStyle(), s.current);
        EXPECT_EQ(chosen.count(), s.announced);
        // For the silent step this reads the previous announcement, which carried the same id.
        EXPECT_EQ(qvariant_cast<UniqueId>(chosen.last().at(0)), s.current);
        EXPECT_EQ(window.styleBox()->currentText(), s.shown);
    }
}

TEST(DataTagsWindow, ButtonsAnnounceTheirRequests)
{
    ListedSource source;
    const UniqueId style = source.add(QString(), QStringLiteral("A"));
    DataTagsWindow window;
    Heard edit(&window, &DataTagsWindow::editStyleRequested);
    Heard made(&window, &DataTagsWindow::newStyleRequested);
    Heard copied(&window, &DataTagsWindow::duplicateStyleRequested);
    Heard tagAll(&window, &DataTagsWindow::tagAllRequested);
    Heard detached(&window, &DataTagsWindow::selectDetachedRequested);
    Heard library(&window, &DataTagsWindow::importFromLibraryRequested);
    // The detached button is enabled only for a count above zero, and click() on a disabled button
    // emits nothing, so the loop below needs this.
    window.setDetachedCount(2);

    // Without a style, Edit and Duplicate say nothing even when clicked.
    window.editButton()->click();
    window.duplicateButton()->click();
    EXPECT_EQ(edit.count(), 0);
    EXPECT_EQ(copied.count(), 0);

    // Supplies a style, which enables Edit and Duplicate for the loop.
    window.setContext(nullptr, &source);
    struct Case
    {
        QPushButton *button;
        // A pointer, because the connection is bound to the original Heard.
        Heard *spy;
    };
    const Case cases[] = {{window.editButton(), &edit},     {window.newButton(), &made},
                          {window.duplicateButton(), &copied}, {window.tagAllButton(), &tagAll},
                          {window.detachedButton(), &detached}, {window.libraryButton(), &library}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        c.button->click();
        EXPECT_EQ(c.spy->count(), 1);
    }
    // Both requests carry the id of the current style, here the first one listed, as nothing was
    // selected explicitly.
    EXPECT_EQ(qvariant_cast<UniqueId>(edit.first().at(0)), style);
    EXPECT_EQ(qvariant_cast<UniqueId>(copied.first().at(0)), style);
}

TEST(DataTagsWindow, TheDetachedCountNamesAndEnablesItsButton)
{
    struct Case
    {
        int count;
        QString text;
        bool enabled;
    };
    // The order makes the button go on, off, on and off again in the same window. A negative count
    // is kept as given by detachedCount() but shown like zero: -2 gives the plain text and a
    // disabled button.
    const Case cases[] = {
        {3, QStringLiteral("Detached Tags (3)"), true},
        {0, QStringLiteral("Detached Tags"), false},
        {1, QStringLiteral("Detached Tags (1)"), true},
        {-2, QStringLiteral("Detached Tags"), false},
    };
    DataTagsWindow window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        window.setDetachedCount(c.count);
        EXPECT_EQ(window.detachedCount(), c.count);
        EXPECT_EQ(window.detachedButton()->text(), c.text);
        EXPECT_EQ(window.detachedButton()->isEnabled(), c.enabled);
    }
}

TEST(DataTagsWindow, PlacementAndScaleAnnounceOnlyTheUsersChanges)
{
    DataTagsWindow window;
    Heard mode(&window, &DataTagsWindow::placementModeChanged);
    Heard scale(&window, &DataTagsWindow::modelScaleChanged);
    const QString leaderHint = window.hintLabel()->text();
    EXPECT_TRUE(leaderHint.startsWith(QStringLiteral("With leader:")));

    // Changing the index from code emits the combo box's change signal just as a pick by the user
    // does, so this stands in for the user.
    window.placementBox()->setCurrentIndex(1);
    ASSERT_EQ(mode.count(), 1);
    EXPECT_EQ(mode.first().at(0).toInt(), 1);
    EXPECT_EQ(window.hintLabel()->text(),
              QStringLiteral("Offset: click an object to hang the tag. Tag All labels the selection (or a viewport's "
                             "objects)."));

    struct Case
    {
        int requested;
        int shown;
    };
    // Modes outside 0 to 1 go to the nearest end: 5 becomes 1 and -3 becomes 0. Starting from
    // index 1, the cases move the box to 0, 1, 0 and 1, so every call really changes it and the
    // unchanged mode count below proves the silence. The hint has to follow all the same.
    const Case cases[] = {{0, 0}, {5, 1}, {-3, 0}, {1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        window.setPlacementMode(c.requested);
        EXPECT_EQ(window.placementBox()->currentIndex(), c.shown);
        EXPECT_EQ(window.hintLabel()->text().startsWith(QStringLiteral("Offset:")), c.shown == 1);
    }
    EXPECT_EQ(mode.count(), 1) << "setPlacementMode announces nothing";

    QDoubleSpinBox *box = window.modelScaleBox();
    struct ScaleCase
    {
        double typed;
        double held;
    };
    // The box holds whole numbers from 1 to 10000: 0.2 is raised to 1, 25000 lowered to 10000 and
    // 12.6 rounded to 13. From the initial 50 the value goes to 100, 1, 10000 and 13. Each differs
    // from the one before, which matters because a spin box emits no change for an equal value;
    // hence exactly four announcements.
    const ScaleCase scales[] = {{100.0, 100.0}, {0.2, 1.0}, {25000.0, 10000.0}, {12.6, 13.0}};
    for (const ScaleCase &c : scales) {
        SCOPED_TRACE(c.typed);
        box->setValue(c.typed);
        EXPECT_EQ(box->value(), c.held);
        // The signal carries the value after limiting and rounding, not the one typed.
        EXPECT_EQ(scale.last().at(0).toDouble(), c.held);
    }
    EXPECT_EQ(scale.count(), 4);
}

} // namespace
