/*
 * Compares the tree of an ObjectStackPanel with the objects in a canvas document's space, then
 * drives drops, toggles, renames and selection through it. The fixture creates rectangles in one
 * transaction and reads the tree back as names or as full text lines, which are held against lines
 * worked out from the objects alone. Rows run front first: the greater sort key stands higher, and
 * the identifier settles ties. Some changes rebuild the tree later, so tests either call rebuild()
 * or wait until none is pending.
 */
#include "ui/organisation/ObjectStackPanel.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SortKey.h"
#include "tests/canvas/CanvasTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "ui/organisation/OrganisationDelegates.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

#include <functional>

using namespace VRO;

namespace {

class ObjectStackPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setCanvas(t.view.get());
        panel.setDocument(&t.doc);
    }

    // Named rectangles with the given keys, in one setup step.
    QList<SceneObject *> objects(const QList<std::pair<const char *, const char *>> &namesAndKeys)
    {
        // The result follows the order of the input, not the order of the rows, so made[i] in the
        // tests is the i-th pair whatever its key.
        QList<SceneObject *> out;
        t.doc.openTransaction(QStringLiteral("Setup"));
        for (const auto &[name, key] : namesAndKeys) {
            RectangleObject *r = t.rect(QRectF(out.size() * 20, 0, 10, 10));
            r->setLabel(QString::fromLatin1(name));
            r->setSortKey(QString::fromLatin1(key));
            out << r;
        }
        t.doc.commitTransaction();
        // Tests read the rows as soon as this function returns, without waiting for a pending
        // rebuild, so the panel gets its container only after the commit, when all the rectangles
        // exist.
        panel.setContainer(t.space);
        return out;
    }

    // Takes every rectangle out, in one step, for the next case to start bare.
    void clearRectangles()
    {
        t.doc.openTransaction(QStringLiteral("Clear"));
        // The identifiers are collected first, because removing objects while looping over the
        // document's own list would change that list under the loop.
        QList<UniqueId> old;
        for (const auto &owned : t.doc.objects())
            if (dynamic_cast<RectangleObject *>(owned.get()))
                old << owned->id();
        t.doc.removeObjects(old);
        t.doc.commitTransaction();
    }

    // Lists the top level only; a member of a group does not appear here even when its group is
    // expanded.
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < panel.tree()->topLevelItemCount(); ++i)
            out << panel.tree()->topLevelItem(i)->text(0);
        return out;
    }

    // row is a gap counted with the dragged rows still in place. With A to E in rows 0 to 4, row 4
    // means between D and E, even if B and E are the ones being moved. Each name must match a row
    // exactly, as a miss would put a null item in the list.
    void drop(const QStringList &names, int row)
    {
        QList<QTreeWidgetItem *> items;
        for (const QString &name : names)
            items << panel.tree()->findItems(name, Qt::MatchExactly).value(0);
        panel.reorderRows(items, nullptr, row);
        panel.rebuild();
    }

    // Every row, depth first, as one line of what it shows and carries.
    QStringList rowsShown() const
    {
        QStringList out;
        const std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
            const QVariant parent = item->data(0, Qt::UserRole + 2);
            // The first call fills %1 to %8 in one pass and the second puts the expanded flag in
            // %9. Parents are written as addresses and icons as cache keys, so equal lines mean
            // the same parent object and the same cached icon, not just similar ones.
            out << QStringLiteral("%1%2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(QString(depth * 2, QLatin1Char(' ')), item->text(0),
                            item->data(0, Qt::UserRole + 1).toString(),
                            QString::number(quintptr(parent.value<void *>()), 16),
                            QString::number(item->icon(1).cacheKey()), QString::number(item->icon(2).cacheKey()),
                            item->foreground(0).color().name(QColor::HexArgb), QString::number(int(item->flags())))
                       .arg(item->isExpanded());
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < panel.tree()->topLevelItemCount(); ++i)
            walk(panel.tree()->topLevelItem(i), 0);
        return out;
    }

    // The same lines worked out from the space itself: front first, ties by
    // identifier, groups holding their members, asset parts left out.
    QStringList rowsExpected(const QSet<const SceneObject *> &expanded) const
    {
        // The icons below are requested at this size plus 4. They must be asked for exactly as the
        // panel asks, or the cache would hand out other icons with other keys.
        const int s = panel.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &panel);
        const UiTheme::Palette &p = ThemeManager::instance().palette();
        // Keys compare as text and in descending order, so "a2" stands above "a10". Equal keys
        // fall back to the identifier's text, which gives ties a fixed order within a run but not
        // one a test can write down beforehand.
        const auto frontFirst = [](QList<SceneObject *> list) {
            std::sort(list.begin(), list.end(), [](const SceneObject *a, const SceneObject *b) {
                return a->sortKey() != b->sortKey() ? a->sortKey() > b->sortKey()
                                                    : a->id().toString() > b->id().toString();
            });
            return list;
        };
        const auto scene = [](const std::vector<DocumentObject *> &objects) {
            QList<SceneObject *> out;
            for (DocumentObject *o : objects)
                if (auto *so = dynamic_cast<SceneObject *>(o))
                    out << so;
            return out;
        };
        QStringList out;
        const std::function<void(SceneObject *, int)> walk = [&](SceneObject *o, int depth) {
            const bool visible = o->isVisible();
            const QString eye = visible ? QStringLiteral(":/icons/ui/EyeOpen.svg") : QStringLiteral(":/icons/ui/VisOff.svg");
            const QString lock = o->isLocked() ? QStringLiteral(":/icons/ui/LockClosed.svg")
                                               : QStringLiteral(":/icons/ui/LockOpen.svg");
            QColor name = p.textSecondary;
            if (!visible)
                name.setAlpha(110);
            // The drop flag is not among these, so a row does not accept a drop onto itself.
            const Qt::ItemFlags flags =
                Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
            // The parent goes through SceneObject before it becomes a bare address. A pointer to
            // another base of the same object could hold a different address, and the text would
            // then differ for the same parent.
            out << QStringLiteral("%1%2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(QString(depth * 2, QLatin1Char(' ')), ObjectStackPanel::displayNameFor(o), o->sortKey(),
                            QString::number(quintptr(static_cast<void *>(
                                                dynamic_cast<SceneObject *>(o->parentGroupLink().linkedObject()))),
                                            16),
                            QString::number(cachedThemedIcon(eye, visible ? p.text : p.textSecondary, s + 4).cacheKey()),
                            QString::number(
                                cachedThemedIcon(lock, o->isLocked() ? p.text : p.textSecondary, s + 4).cacheKey()),
                            name.name(QColor::HexArgb), QString::number(int(flags)))
                       .arg(expanded.contains(o));
            if (auto *group = dynamic_cast<SceneGroup *>(o))
                for (SceneObject *member : frontFirst(scene(group->childrenLink().linkedObjects())))
                    walk(member, depth + 1);
        };
        // An object in a group is left out here because its group lists it. A part of an asset is
        // left out altogether, as nothing else lists it.
        for (SceneObject *o : frontFirst(scene(t.space->objectsLink().linkedObjects())))
            if (!o->parentGroupLink().linkedObject() && !o->parentAssetLink().linkedObject())
                walk(o, 0);
        return out;
    }

    // Declared before the panel, so it is destroyed after it and the panel never outlives the
    // document and canvas it was given.
    test::CanvasDoc t;
    ObjectStackPanel panel;
};

} // namespace

TEST_F(ObjectStackPanelTest, EveryRowShowsItsObjectAsTheSpaceHoldsIt)
{
    // Ties, blanks, hidden and locked rows, nested groups and an asset part
    // over enough rows that a shortcut taken for many would show.
    QList<std::pair<const char *, const char *>> spec;
    static const char *const keys[] = {"a1", "a3", "a3", "b0", "a10", "a2", "a3", "c", "a1", "b"};
    static const char *const names[] = {"Truss", "", "Pipe", "truss", "Boom", "", "Ladder", "Drop", "Flat", "Riser"};
    // Row 3, for example, takes names[3] and keys[21 % 10], which is "a3". Since 7 and 10 share no
    // factor, ten rows in a run use each key slot once, and rows ten apart share both name and
    // key, which guarantees ties.
    for (int i = 0; i < 40; ++i)
        spec.append(std::pair<const char *, const char *>(names[i % 10], keys[(i * 7) % 10]));
    QList<SceneObject *> made = objects(spec);
    t.doc.openTransaction(QStringLiteral("Dress"));
    // Rows 0, 3, 6 and so on are hidden and rows 1, 5, 9 and so on are locked, so some, such as
    // row 9, are both.
    for (int i = 0; i < made.size(); ++i) {
        made[i]->setVisible(i % 3 != 0);
        made[i]->setLocked(i % 4 == 1);
    }
    auto *outer = t.add(std::make_unique<SceneGroup>());
    outer->setSortKey(QStringLiteral("a3"));
    auto *inner = t.add(std::make_unique<SceneGroup>());
    inner->setLabel(QStringLiteral("Inner"));
    inner->setSortKey(QStringLiteral("a0"));
    inner->setLocked(true);
    // Both ends of the link are needed: the expected rows find members through the group's
    // children, but use the member's own parent link to keep it off the top level.
    const auto join = [](SceneGroup *group, SceneObject *member) {
        group->childrenLink().addLink(member);
        member->parentGroupLink().setLink(group);
    };
    for (int i : {2, 5, 11})
        join(outer, made[i]);
    join(outer, inner);
    for (int i : {7, 8, 20})
        join(inner, made[i]);
    made[30]->parentAssetLink().setLink(made[31]);
    t.doc.commitTransaction();
    panel.rebuild();
    EXPECT_EQ(rowsShown(), rowsExpected({}));

    // Expanded groups stay expanded through a rebuild.
    panel.itemFor(outer)->setExpanded(true);
    panel.itemFor(inner)->setExpanded(true);
    panel.rebuild();
    EXPECT_EQ(rowsShown(), rowsExpected({outer, inner}));

    // A change to one object re-reads its row alone; a new key moves it.
    made[8]->setVisible(!made[8]->isVisible());
    // These three changes are compared without any wait or rebuild, so the rows must be right when
    // the setters return. They cover a row in the inner group, one at the top level and a group
    // whose label becomes empty.
    made[4]->setLocked(!made[4]->isLocked());
    inner->setLabel(QString());
    EXPECT_EQ(rowsShown(), rowsExpected({outer, inner}));
    // "z" is greater than every other key in use, so the row must come first. Unlike the changes
    // above, this one alters the order and goes through a deferred rebuild, hence the wait.
    made[12]->setSortKey(QStringLiteral("z"));
    ASSERT_TRUE(test::waitUntil([&] { return !panel.isRebuildPending(); }));
    // The fields of a line are split at the bars: section 0 is the indented name and section 1 the
    // sort key.
    EXPECT_EQ(rowsShown().value(0).section(QLatin1Char('|'), 1, 1), QStringLiteral("z"));
    EXPECT_EQ(rowsShown(), rowsExpected({outer, inner}));
}

TEST_F(ObjectStackPanelTest, RowsListTheSpaceFrontFirstAndGroupsHoldTheirMembers)
{
    QList<SceneObject *> made = objects({{"low", "a1"}, {"high", "a5"}, {"tieA", "a3"}, {"tieB", "a3"}});
    // Identifiers differ from run to run, so the test asks which of the tied pair has the greater
    // one before it states the expected order.
    const bool aFirst = made[2]->id().toString() > made[3]->id().toString();
    EXPECT_EQ(shown(), (QStringList{"high", aFirst ? "tieA" : "tieB", aFirst ? "tieB" : "tieA", "low"}));

    t.doc.openTransaction(QStringLiteral("Group"));
    auto *group = t.add(std::make_unique<SceneGroup>());
    group->setSortKey(QStringLiteral("a9"));
    group->childrenLink().addLink(made[0]);
    made[0]->parentGroupLink().setLink(group);
    t.doc.commitTransaction();
    // The group has no label and is shown as "Group"; its key "a9" puts it above "high" at "a5".
    // Waiting for the name as well as for the rebuild makes sure the group has arrived.
    ASSERT_TRUE(test::waitUntil([&] { return !panel.isRebuildPending() && shown().value(0) == QStringLiteral("Group"); }));
    EXPECT_FALSE(shown().contains(QStringLiteral("low")));
    ASSERT_NE(panel.itemFor(made[0]), nullptr);
    EXPECT_EQ(panel.itemFor(made[0])->parent(), panel.itemFor(group));
}

TEST_F(ObjectStackPanelTest, DropsLandWhereTheyAreMadeInOneStep)
{
    struct Case
    {
        const char *what;
        QList<std::pair<const char *, const char *>> start;
        QStringList dragged;
        int row;
        QStringList expected;
        bool step;
    };
    // For the first case, taking B and E out leaves A, C, D, and both go in after D, giving A, C,
    // D, B, E. In the last case B returns to its own gap, so there must be no step at all.
    const QList<Case> cases = {
        {"two rows dropped between D and E", {{"A", "a5"}, {"B", "a4"}, {"C", "a3"}, {"D", "a2"}, {"E", "a1"}},
         {"B", "E"}, 4, {"A", "C", "D", "B", "E"}, true},
        {"top row below the second", {{"A", "a3"}, {"B", "a2"}, {"C", "a1"}}, {"A"}, 2, {"B", "A", "C"}, true},
        {"to the bottom", {{"A", "a3"}, {"B", "a2"}, {"C", "a1"}}, {"A"}, 3, {"B", "C", "A"}, true},
        {"between rows of equal keys", {{"X", "a1"}, {"Y", "a1"}, {"Z", "a1"}, {"T", "a5"}}, {"T"}, -1, {}, true},
        {"back in its own place", {{"A", "a3"}, {"B", "a2"}, {"C", "a1"}}, {"B"}, 1, {"A", "B", "C"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &owned : t.doc.objects())
            if (auto *r = dynamic_cast<RectangleObject *>(owned.get()))
                r->setLabel(QStringLiteral("old"));
        clearRectangles();
        objects(c.start);
        QStringList expected = c.expected;
        int row = c.row;
        if (row < 0) {
            // Dropped right under the top row of the tied three.
            const QStringList before = shown();
            ASSERT_EQ(before.front(), QStringLiteral("T"));
            // The order of the three tied rows is known only at run time, so the gap is fixed
            // here: row 2 lies under before[1]. No key fits strictly between two equal ones, so a
            // new key for T alone cannot guarantee this place.
            row = 2;
            expected = QStringList{before[1], QStringLiteral("T"), before[2], before[3]};
        }
        const QStringList before = shown();
        const int steps = t.doc.undoStackNames().size();
        drop(c.dragged, row);
        EXPECT_EQ(shown(), expected) << shown().join(' ').toStdString();
        EXPECT_EQ(t.doc.undoStackNames().size(), steps + (c.step ? 1 : 0));
        if (c.step) {
            EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Reorder Items"));
            t.doc.undo();
            panel.rebuild();
            EXPECT_EQ(shown(), before);
        }
    }
}

TEST_F(ObjectStackPanelTest, MovedRowsTakeKeysWalkingDownFromTheirUpperNeighbour)
{
    // Each moved row gets a key between the next unmoved row below it and
    // the key just above it, from the top down; unmoved rows keep theirs.
    struct Case
    {
        const char *what;
        QStringList dragged;
        int row;
        QStringList expected;
        // The moved rows' keys, top down, from the keys of the rows at rest.
        std::function<QStringList()> keys;
    };
    // between takes the lower key first, and QString() marks an end with no neighbour. B dropped
    // below "a2" gets a key under "a2", and E then gets one under B's new key.
    const QList<Case> cases = {
        {"two rows to the bottom", {"B", "E"}, 5, {"A", "C", "D", "B", "E"},
         [] {
             const QString b = SortKey::between(QString(), QStringLiteral("a2"));
             return QStringList{b, SortKey::between(QString(), b)};
         }},
        {"two rows to the top", {"D", "E"}, 0, {"D", "E", "A", "B", "C"},
         [] {
             const QString d = SortKey::between(QStringLiteral("a5"), QString());
             return QStringList{d, SortKey::between(QStringLiteral("a5"), d)};
         }},
        {"two rows between B and C", {"D", "A"}, 2, {"B", "D", "A", "C", "E"},
         [] {
             // The lower bound stays at "a3" for both rows while the upper one comes down from
             // "a4" to D's new key. D was dragged first, so it ends above A although it stood
             // below it: moved rows keep the order in which they were handed over.
             const QString d = SortKey::between(QStringLiteral("a3"), QStringLiteral("a4"));
             return QStringList{d, SortKey::between(QStringLiteral("a3"), d)};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearRectangles();
        const QList<SceneObject *> made =
            objects({{"A", "a5"}, {"B", "a4"}, {"C", "a3"}, {"D", "a2"}, {"E", "a1"}});
        drop(c.dragged, c.row);
        EXPECT_EQ(shown(), c.expected) << shown().join(' ').toStdString();
        // Collected by walking the expected order, so the keys come out top down, as keys() lists
        // them.
        QStringList movedKeys;
        for (const QString &name : c.expected)
            if (c.dragged.contains(name))
                movedKeys << panel.objectForItem(panel.tree()->findItems(name, Qt::MatchExactly).value(0))->sortKey();
        EXPECT_EQ(movedKeys, c.keys());
        const QStringList atRest = {"a5", "a4", "a3", "a2", "a1"};
        // made is in creation order, A to E, so atRest[i] is the key that made[i] was given.
        for (qsizetype i = 0; i < made.size(); ++i)
            if (!c.dragged.contains(made[i]->label())) {
                EXPECT_EQ(made[i]->sortKey(), atRest[i]) << made[i]->label().toStdString();
            }
    }
}

TEST_F(ObjectStackPanelTest, TogglesAndRenamesAreNamedSteps)
{
    QList<SceneObject *> made = objects({{"Truss", "a1"}});
    SceneObject *o = made.front();
    struct Case
    {
        const char *what;
        std::function<void()> act;
        const char *label; // null: no step
    } const cases[] = {
        {"hide", [&] { panel.toggleVisible(o); }, "Hide Item"},
        {"show", [&] { panel.toggleVisible(o); }, "Show Item"},
        {"lock", [&] { panel.toggleLocked(o); }, "Lock Item"},
        {"unlock", [&] { panel.toggleLocked(o); }, "Unlock Item"},
        {"rename trimmed", [&] { panel.renameObject(o, QStringLiteral("  Pipe 1 ")); }, "Rename Item"},
        {"rename to blanks", [&] { panel.renameObject(o, QStringLiteral("   ")); }, nullptr},
        {"rename to the same", [&] { panel.renameObject(o, QStringLiteral("Pipe 1")); }, nullptr},
    };
    // The cases build on one another: the trimmed rename leaves "Pipe 1", blanks must not replace
    // it, and giving the same name again changes nothing. Neither of the last two may leave an
    // empty step.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int steps = t.doc.undoStackNames().size();
        c.act();
        EXPECT_EQ(t.doc.undoStackNames().size(), steps + (c.label ? 1 : 0));
        if (c.label) {
            EXPECT_EQ(t.doc.undoStackNames().last(), QString::fromLatin1(c.label));
        }
    }
    EXPECT_EQ(o->label(), QStringLiteral("Pipe 1"));
    EXPECT_EQ(panel.itemFor(o)->text(0), QStringLiteral("Pipe 1"));
}

TEST_F(ObjectStackPanelTest, SelectionMirrorsTheCanvasAndThumbnailsArriveInTheBackground)
{
    QList<SceneObject *> made = objects({{"A", "a3"}, {"B", "a2"}, {"C", "a1"}});
    int canvasChanges = 0;
    QObject::connect(t.view.get(), &Canvas2DView::selectionChanged, &panel, [&] { ++canvasChanges; });
    t.view->setSelectedObjects({made[1]});
    EXPECT_TRUE(panel.itemFor(made[1])->isSelected());
    EXPECT_FALSE(panel.itemFor(made[0])->isSelected());
    EXPECT_EQ(canvasChanges, 1); // no echo back

    // Now the other direction: a selection made in the tree has to replace the canvas selection,
    // so made[1] must be gone from it.
    panel.tree()->clearSelection();
    panel.itemFor(made[2])->setSelected(true);
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{made[2]});

    ASSERT_TRUE(test::waitUntil([&] { return panel.pendingThumbnailCount() == 0; }));
    for (SceneObject *o : made)
        EXPECT_TRUE(panel.hasThumbnail(o));
    // A change queues the object again; the cached icon stays meanwhile.
    made[0]->setLocked(true);
    EXPECT_TRUE(panel.hasThumbnail(made[0]));
    ASSERT_TRUE(test::waitUntil([&] { return panel.pendingThumbnailCount() == 0; }));
}
