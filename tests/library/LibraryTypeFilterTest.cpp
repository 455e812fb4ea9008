// The content type pills of library listings and their remembered state.
#include "library/LibraryContentRegistry.h"
#include "library/LibraryItem.h"
#include "library/LibraryTypeFilter.h"
#include "scene/data/organisation/ObjectTypeCatalog.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace VRO;

namespace {

// Checks the column of type pills that filters library listings: which pills appear, which items
// they let through, what is remembered and how a rebuilt column is drawn. The helpers look at the
// widget from outside, through its child buttons and its layout. What is remembered is a list of
// hidden types under this one settings key, which the tests write, the filter uses and hidden()
// reads back.
const QString kKey = QStringLiteral("Library/typePillsHidden");

// Runs each test with the built-in types registered and the key absent. Clearing on both sides
// covers a list left behind by an aborted run as well as one written by the test itself.
class TypeFilter : public testing::Test
{
protected:
    void SetUp() override
    {
        LibraryContentRegistry::instance().ensureBuiltins();
        QSettings().remove(kKey);
    }
    void TearDown() override { QSettings().remove(kKey); }
};

LibraryItem typed(const QString &type)
{
    LibraryItem item;
    item.contentType = type;
    return item;
}

// Gives null when no pill has this text. A rebuild makes new buttons, so look the pill up again
// after one instead of keeping the pointer.
QToolButton *pill(LibraryTypeFilter &filter, const QString &text)
{
    // Pills of an earlier rebuild wait for deletion; the newest is last.
    QToolButton *found = nullptr;
    for (QToolButton *button : filter.findChildren<QToolButton *>())
        if (button->text() == text)
            found = button;
    return found;
}

// What the pill column shows, top to bottom.
QStringList column(const LibraryTypeFilter &filter)
{
    QStringList out;
    QLayout *outer = filter.layout();
    // The pills sit in a nested layout at index 1 of the outer one. laidOut relies on the same
    // position, so moving that layout means changing both helpers.
    QLayout *pills = outer->itemAt(1)->layout();
    for (int i = 0; i < pills->count(); ++i) {
        QWidget *w = pills->itemAt(i)->widget();
        // Brackets set a category heading apart from a pill with the same text. Layout entries
        // without a widget fail both casts and are passed over.
        if (auto *label = qobject_cast<QLabel *>(w))
            out << QLatin1Char('[') + label->text() + QLatin1Char(']');
        else if (auto *button = qobject_cast<QToolButton *>(w))
            out << button->text();
    }
    return out;
}

// Pairs of shown pills and labels whose rectangles cross, and pills shown
// that the column does not hold.
QStringList overlaps(const LibraryTypeFilter &filter)
{
    // Called only with widgets already known to be a label or a button, so the second cast cannot
    // give null.
    const auto name = [](const QWidget *w) {
        if (const auto *label = qobject_cast<const QLabel *>(w))
            return label->text();
        return qobject_cast<const QToolButton *>(w)->text();
    };
    QStringList out;
    QList<QWidget *> shown;
    // Walks the children instead of the layout, because a pill that has left the layout can still
    // be a visible child.
    for (QWidget *w : filter.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<QToolButton *>(w) || qobject_cast<QLabel *>(w)))
            shown << w;
    const QStringList held = column(filter);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        auto *button = qobject_cast<QToolButton *>(shown[i]);
        // Strays are told by text. An old Textures pill goes unnoticed here while the new column
        // has one too, and is then caught by the rectangle check.
        if (button && !held.contains(button->text()))
            out << QStringLiteral("stray ") + button->text();
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                out << name(shown[i]) + QLatin1Char('/') + name(shown[j]) + QStringLiteral(" at ")
                           + QString::number(shown[i]->y()) + QLatin1Char(',') + QString::number(shown[j]->y());
    }
    return out;
}

// Every pill of the column shown, below the one before it.
bool laidOut(const LibraryTypeFilter &filter)
{
    QLayout *pills = filter.layout()->itemAt(1)->layout();
    // Starts at -1 so that a first pill at y 0 passes.
    int bottom = -1;
    for (int i = 0; i < pills->count(); ++i) {
        QWidget *w = pills->itemAt(i)->widget();
        if (!w || !w->isVisible() || w->y() <= bottom)
            return false;
        // QRect::bottom is the last row inside: a pill at y 0 with height 20 ends at 19, so one
        // touching it at 20 still counts as below.
        bottom = w->geometry().bottom();
    }
    // An empty column does not count as laid out, so waiting on this cannot end before there are
    // pills.
    return pills->count() > 0;
}

// Sorted, so the checks do not depend on the order in which types were written. An absent key
// reads as an empty list.
QStringList hidden()
{
    QStringList list = QSettings().value(kKey).toStringList();
    list.sort();
    return list;
}

} // namespace

TEST_F(TypeFilter, PillsFollowThePresentTypesInTheirOrder)
{
    LibraryTypeFilter filter;
    const auto &catalog = objectTypeCatalog();
    QStringList lighting, rigging;
    // Takes the names from the catalogue, so the test follows its entries and their order.
    for (const ObjectTypeCatalogEntry &e : catalog) {
        if (e.category == QLatin1String("Lighting") && lighting.size() < 2)
            lighting << e.name;
        if (e.category == QLatin1String("Rigging") && rigging.isEmpty())
            rigging << e.name;
    }
    ASSERT_EQ(lighting.size(), 2);
    ASSERT_EQ(rigging.size(), 1);
    // The types are handed over out of order, with the second lighting type before the first. The
    // unknown one must get no pill.
    filter.rebuild(QStringList{rigging[0], QStringLiteral("title-block"), lighting[1], QStringLiteral("unknown"),
                               QStringLiteral("title-block-part"), lighting[0], QStringLiteral("2d-object")});
    // Types without a category come first and without a heading, here alphabetical by label. Each
    // category then follows under its heading, with its types in catalogue order.
    EXPECT_EQ(column(filter), (QStringList{QStringLiteral("2D Objects"), QStringLiteral("Title Block Parts"),
                                           QStringLiteral("Title Blocks"), QStringLiteral("[Lighting]"), lighting[0],
                                           lighting[1], QStringLiteral("[Rigging]"), rigging[0]}));
    EXPECT_EQ(pill(filter, QStringLiteral("Title Blocks"))->toolTip(), QStringLiteral("Show title blocks (click to hide)"));
    EXPECT_EQ(pill(filter, QStringLiteral("2D Objects"))->toolTip(), QStringLiteral("Show 2d objects (click to hide)"));
    EXPECT_EQ(pill(filter, lighting[0])->toolTip(), QStringLiteral("Show %1 (click to hide)").arg(lighting[0].toLower()));
    const QString sheet = pill(filter, QStringLiteral("2D Objects"))->styleSheet();
    // Matched to the character, double spaces included, so reformatting the style sheet breaks
    // this check. The background is the colour registered for 2d-object.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QToolButton:checked {  background: rgba(90,140,240,255);  color: #1a1a1a;")))
        << sheet.toStdString();
}

TEST_F(TypeFilter, AnItemIsRejectedOnlyByItsOwnUncheckedPill)
{
    LibraryTypeFilter filter;
    EXPECT_TRUE(filter.passes(typed(QStringLiteral("texture")))); // no pills
    filter.rebuild({QStringLiteral("2d-object"), QStringLiteral("texture")});
    QToolButton *objects = pill(filter, QStringLiteral("2D Objects"));
    QToolButton *textures = pill(filter, QStringLiteral("Textures"));
    ASSERT_TRUE(objects && textures);
    struct Case
    {
        bool objectsOn, texturesOn;
        const char *type;
        bool passes;
    };
    // With both pills unchecked nothing is filtered out. Once one is checked, a type whose own
    // pill is unchecked is refused, while types without a pill, such as symbol, still pass.
    const Case cases[] = {
        {true, true, "2d-object", true},   {false, false, "2d-object", true}, {false, false, "texture", true},
        {false, true, "texture", true},    {false, true, "2d-object", false}, {false, true, "symbol", true},
        {false, true, "Lighting Device", true}, {true, false, "texture", false},
    };
    for (const Case &c : cases) {
        objects->setChecked(c.objectsOn);
        textures->setChecked(c.texturesOn);
        EXPECT_EQ(filter.passes(typed(QString::fromLatin1(c.type))), c.passes)
            << c.objectsOn << c.texturesOn << " " << c.type;
    }
}

TEST_F(TypeFilter, HiddenTypesAreRememberedUnderTheKey)
{
    // gdtf gets no pill in the first rebuild, yet it must still be in the list after another type
    // is hidden.
    QSettings().setValue(kKey, QStringList{QStringLiteral("gdtf")});
    LibraryTypeFilter filter;
    filter.settingsKey = kKey;
    QSignalSpy changed(&filter, &LibraryTypeFilter::changed);
    filter.rebuild({QStringLiteral("2d-object"), QStringLiteral("texture")});
    // Building the pills is not a change by the user, so it raises no signal.
    EXPECT_EQ(changed.count(), 0);
    pill(filter, QStringLiteral("Textures"))->setChecked(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(hidden(), (QStringList{QStringLiteral("gdtf"), QStringLiteral("texture")}));

    // A listed type starts unchecked; a pill that already exists keeps its
    // state through a rebuild whatever the settings say.
    QSettings().setValue(kKey, QStringList{QStringLiteral("gdtf"), QStringLiteral("2d-object")});
    filter.rebuild({QStringLiteral("2d-object"), QStringLiteral("texture"), QStringLiteral("gdtf")});
    EXPECT_TRUE(pill(filter, QStringLiteral("2D Objects"))->isChecked());
    EXPECT_FALSE(pill(filter, QStringLiteral("Textures"))->isChecked());
    EXPECT_FALSE(pill(filter, QStringLiteral("GDTFs"))->isChecked());
    EXPECT_EQ(changed.count(), 1);

    // Two pills flip here, 2D Objects off and Textures on, but changed is raised once for both.
    filter.showOnly(QStringLiteral("texture"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(hidden(), (QStringList{QStringLiteral("2d-object"), QStringLiteral("gdtf")}));
    EXPECT_TRUE(filter.passes(typed(QStringLiteral("texture"))));
    EXPECT_FALSE(filter.passes(typed(QStringLiteral("gdtf"))));

    // A type without a pill must not leave the listing empty: items of the other types pass.
    filter.showOnly(QStringLiteral("no-such-type"));
    EXPECT_TRUE(filter.passes(typed(QStringLiteral("gdtf"))));
    EXPECT_TRUE(filter.passes(typed(QStringLiteral("2d-object"))));
}

TEST_F(TypeFilter, WithoutAKeyNothingIsReadOrWritten)
{
    // The stored list names texture, but the filter has no key set, so its pill starts checked.
    QSettings().setValue(kKey, QStringList{QStringLiteral("texture")});
    LibraryTypeFilter filter;
    filter.rebuild({QStringLiteral("texture")});
    QToolButton *textures = pill(filter, QStringLiteral("Textures"));
    ASSERT_TRUE(textures);
    EXPECT_TRUE(textures->isChecked());
    textures->setChecked(false);
    EXPECT_EQ(hidden(), QStringList{QStringLiteral("texture")});
    LibraryTypeFilter::stylePill(QStringLiteral("texture"), nullptr); // no crash
}

// A listing that gains types rebuilds the column and may open a box at once
// (an import's notes): while that box is up no pill of the old column may
// float over the new one.
TEST_F(TypeFilter, NoPillOfAnEarlierColumnIsDrawnOverTheNewOne)
{
    struct Case
    {
        const char *name;
        QStringList before, after;
    };
    // In the first case the 2D Objects pill pushes the others down, so an old pill left in its
    // former place would cross a new one. In the second GDTFs moves up into the gap.
    const Case cases[] = {
        {"a type added above the others", {QStringLiteral("texture"), QStringLiteral("data-tag-style")},
         {QStringLiteral("2d-object"), QStringLiteral("texture"), QStringLiteral("data-tag-style")}},
        {"a type gone", {QStringLiteral("2d-object"), QStringLiteral("texture"), QStringLiteral("gdtf")},
         {QStringLiteral("2d-object"), QStringLiteral("gdtf")}},
        {"the same types again", {QStringLiteral("2d-object"), QStringLiteral("texture")},
         {QStringLiteral("2d-object"), QStringLiteral("texture")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryTypeFilter filter;
        filter.resize(220, 420);
        filter.rebuild(c.before);
        filter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&filter));
        // The old column has to be on screen and in place first, or there would be nothing that
        // could stay drawn over the new one.
        ASSERT_TRUE(test::waitUntil([&] { return laidOut(filter); }, 5000));
        QStringList seen;
        bool settled = false, done = false;
        QTimer::singleShot(0, &filter, [&] {
            filter.rebuild(c.after);
            // A nested loop does not carry out a deleteLater posted just outside it, so replaced
            // pills are still alive while this one runs.
            QEventLoop box;
            QElapsedTimer clock;
            clock.start();
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &box, [&] {
                settled = laidOut(filter);
                // The overlaps are taken while the nested loop is running, on success and on
                // timeout alike, since old pills may be gone after it.
                if (settled || clock.elapsed() > 5000) {
                    seen = overlaps(filter);
                    box.quit();
                }
            });
            poll.start(10);
            box.exec();
            // Set last, so the outer wait cannot end while the nested loop is still writing the
            // results.
            done = true;
        });
        // Allows twice the inner limit of 5 seconds, so a column that never settles is reported by
        // the next check and not by this wait.
        ASSERT_TRUE(test::waitUntil([&] { return done; }, 10000));
        EXPECT_TRUE(settled);
        EXPECT_TRUE(seen.isEmpty()) << seen.join(QStringLiteral("; ")).toStdString();
    }
}
