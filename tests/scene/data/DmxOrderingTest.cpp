/*
 * Places labelled fixtures in the test's document, sorts them with dmxSortFixtures and compares
 * the resulting labels with an expected list. Most tests hand a table of cases to one shared
 * helper, which sorts a new copy of the list per case, so a case is just a key, a reverse flag, a
 * plan transform and the labels in order. The last test calls the sort directly, for input that
 * must come back unchanged. In the tables, u and x' mean the coordinate along the sort direction
 * after mirroring and turning.
 */
#include "scene/data/organisation/DmxPatch.h"

#include "DmxTestFixtures.h"

using namespace VRO;
using namespace VRO::dmxtest;

namespace {

// z has a default so that tables concerned with the plan alone can give just x and y.
struct Placed
{
    const char *label;
    double x;
    double y;
    double z = 0.0;
};

struct Case
{
    const char *name;
    DmxSortKey key;
    bool reverse;
    // Counts modulo four, negative values included: the tables expect 5 to act as 1 and -1 to act
    // as 3.
    int quarterTurns;
    bool mirror;
    QStringList expected;
};

class DmxOrdering : public DmxFixtureTest
{
protected:
    QList<DocumentObject *> place(const std::vector<Placed> &placed)
    {
        // The list keeps the table's order. That matters for cases where equal fixtures stay as
        // listed, so reordering a table can change its expected results.
        QList<DocumentObject *> out;
        for (const Placed &p : placed)
            out << fixtureAt(QString::fromUtf8(p.label), p.x, p.y, p.z);
        return out;
    }

    // Sorts a fresh copy of `fixtures` for each case.
    void run(const QList<DocumentObject *> &fixtures, const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            // Sorting happens in place, and Line leaves equal fixtures in their incoming order.
            // Without the copy, a case would start from the previous case's result and its ties
            // could come out differently.
            QList<DocumentObject *> list = fixtures;
            dmxSortFixtures(list, c.key, c.reverse, c.quarterTurns, c.mirror);
            EXPECT_EQ(labels(list), c.expected) << c.name;
        }
    }
};

} // namespace

TEST_F(DmxOrdering, ByPositionWithAscendingTieBreaks)
{
    // All three share y = 5, and F2 and F3 share z = 1, so the y and z cases depend on the
    // tie-break. Reversed z, for example, puts F1 (z 2) first, then F3 (x 10) before F2 (x 30).
    // Mirrored z compares x' = -x instead, so F2 at -30 precedes F3 at -10.
    const QList<DocumentObject *> fixtures = place({{"F1", 20, 5, 2}, {"F2", 30, 5, 1}, {"F3", 10, 5, 1}});
    run(fixtures, {
                      {"x", DmxSortKey::PositionX, false, 0, false, {"F3", "F1", "F2"}},
                      {"x reversed", DmxSortKey::PositionX, true, 0, false, {"F2", "F1", "F3"}},
                      {"unknown key acts as x", DmxSortKey(42), false, 0, false, {"F3", "F1", "F2"}},
                      {"negative key acts as x", DmxSortKey(-1), true, 0, false, {"F2", "F1", "F3"}},
                      // Equal y: the tie-break on x stays ascending when reversed.
                      {"y", DmxSortKey::PositionY, false, 0, false, {"F3", "F1", "F2"}},
                      {"y reversed", DmxSortKey::PositionY, true, 0, false, {"F3", "F1", "F2"}},
                      {"z", DmxSortKey::PositionZ, false, 0, false, {"F3", "F2", "F1"}},
                      {"z reversed", DmxSortKey::PositionZ, true, 0, false, {"F1", "F3", "F2"}},
                      // z ignores the plan transform; its tie-break on x' does not.
                      {"z mirrored", DmxSortKey::PositionZ, false, 0, true, {"F2", "F3", "F1"}},
                      {"x mirrored", DmxSortKey::PositionX, false, 0, true, {"F2", "F1", "F3"}},
                  });
}

TEST_F(DmxOrdering, QuarterTurnsAndMirror)
{
    // One fixture per axis direction so that every transform gives a distinct order.
    const QList<DocumentObject *> fixtures = place({{"E", 10, 1}, {"N", 1, 10}, {"W", -10, -1}, {"S", -1, -10}});
    // One quarter turn sorts Line by -y: N (-10), E (-1), W (1), S (10). The mirrored q1 and q3
    // cases equal the unmirrored ones, which means that the mirror negates x before the turn is
    // applied; mirroring afterwards would reverse them.
    run(fixtures, {
                      {"q0", DmxSortKey::Line, false, 0, false, {"W", "S", "N", "E"}},
                      {"q1 descending y", DmxSortKey::Line, false, 1, false, {"N", "E", "W", "S"}},
                      {"q2 descending x", DmxSortKey::Line, false, 2, false, {"E", "N", "S", "W"}},
                      {"q3 ascending y", DmxSortKey::Line, false, 3, false, {"S", "W", "E", "N"}},
                      {"q5 acts as q1", DmxSortKey::Line, false, 5, false, {"N", "E", "W", "S"}},
                      {"q-1 acts as q3", DmxSortKey::Line, false, -1, false, {"S", "W", "E", "N"}},
                      {"mirror descending x", DmxSortKey::Line, false, 0, true, {"E", "N", "S", "W"}},
                      {"mirror q3 ascending y", DmxSortKey::Line, false, 3, true, {"S", "W", "E", "N"}},
                      {"mirror q1 descending y", DmxSortKey::Line, false, 1, true, {"N", "E", "W", "S"}},
                      {"position y q1", DmxSortKey::PositionY, false, 1, false, {"W", "S", "N", "E"}},
                  });
}

TEST_F(DmxOrdering, ByNameWithNamelessLast)
{
    // F4 is listed before F5 but lies further along x (9 against 3). Their purposes differ just in
    // case, so F5 before F4 in the result shows that the tie goes by x and not by list order. F3
    // gets no purpose and F4 no position, and these stay last even when the order is reversed.
    QList<DocumentObject *> fixtures = place({{"F1", 0, 0}, {"F2", 1, 0}, {"F3", 2, 0}, {"F4", 9, 0}, {"F5", 3, 0}});
    setText(fixtures[0], "purpose", QStringLiteral("Front Wash"));
    setText(fixtures[1], "purpose", QStringLiteral("Back Light"));
    setText(fixtures[3], "purpose", QStringLiteral("wash"));
    setText(fixtures[4], "purpose", QStringLiteral("Wash"));

    PatchFixture *pos1 = fixture(QStringLiteral("Pos 1"));
    PatchFixture *pos2 = fixture(QStringLiteral("pos 2"));
    PatchFixture *pos10 = fixture(QStringLiteral("pos 10"));
    // Needs an object whose schema has a link attribute under the key "position", as the fixtures
    // from place() do.
    const auto hang = [](DocumentObject *f, DocumentObject *position) {
        dynamic_cast<AttributeLink *>(f->attributeByName(QStringLiteral("position")))->setLink(position);
    };
    hang(fixtures[0], pos2);
    hang(fixtures[1], pos10);
    hang(fixtures[2], pos1);
    hang(fixtures[4], pos2);

    run(fixtures, {
                      // "wash" and "Wash" are equal names, ordered by x.
                      {"purpose", DmxSortKey::Purpose, false, 0, false, {"F2", "F1", "F5", "F4", "F3"}},
                      {"purpose reversed", DmxSortKey::Purpose, true, 0, false, {"F5", "F4", "F1", "F2", "F3"}},
                      {"purpose mirrored", DmxSortKey::Purpose, false, 0, true, {"F2", "F1", "F4", "F5", "F3"}},
                      // Plain text order: "pos 10" before "pos 2".
                      {"rig position", DmxSortKey::RigPosition, false, 0, false, {"F3", "F2", "F1", "F5", "F4"}},
                      {"rig position reversed", DmxSortKey::RigPosition, true, 0, false, {"F1", "F5", "F2", "F3", "F4"}},
                  });
}

TEST_F(DmxOrdering, RowRoutes)
{
    // Two rows of three, at y = 0 and y = 15. Reversing Line reverses the columns but leaves f2
    // ahead of f5 within one, while reversing a route by rows turns the whole list back to front.
    const QList<DocumentObject *> grid =
        place({{"f0", 0, 0}, {"f1", 10, 0}, {"f2", 20, 0}, {"f3", 0, 15}, {"f4", 10, 15}, {"f5", 20, 15}});
    run(grid, {
                  {"line keeps list order on equal u", DmxSortKey::Line, false, 0, false,
                   {"f0", "f3", "f1", "f4", "f2", "f5"}},
                  {"line reversed", DmxSortKey::Line, true, 0, false, {"f2", "f5", "f1", "f4", "f0", "f3"}},
                  {"serpentine", DmxSortKey::Serpentine, false, 0, false, {"f0", "f1", "f2", "f5", "f4", "f3"}},
                  {"serpentine reversed", DmxSortKey::Serpentine, true, 0, false, {"f3", "f4", "f5", "f2", "f1", "f0"}},
                  {"loop back", DmxSortKey::LoopBack, false, 0, false, {"f0", "f1", "f2", "f3", "f4", "f5"}},
                  {"loop back reversed", DmxSortKey::LoopBack, true, 0, false, {"f5", "f4", "f3", "f2", "f1", "f0"}},
              });

    // Rows are at least one unit high: a 0.05 spread is one row.
    const QList<DocumentObject *> flat = place({{"c", 20, 0.05}, {"a", 0, 0}, {"b", 10, 0.05}});
    run(flat, {
                  {"serpentine one row", DmxSortKey::Serpentine, false, 0, false, {"a", "b", "c"}},
                  {"loop back one row", DmxSortKey::LoopBack, false, 0, false, {"a", "b", "c"}},
              });

    // Bands of a tenth of the spread (2 here); a boundary belongs to the band above.
    const QList<DocumentObject *> bands = place({{"S", 0, 20}, {"Q", 0, 2}, {"R", 10, 1.9}, {"P", 5, 0}});
    run(bands, {
                   {"bands", DmxSortKey::LoopBack, false, 0, false, {"P", "R", "Q", "S"}},
                   {"bands serpentine", DmxSortKey::Serpentine, false, 0, false, {"P", "R", "Q", "S"}},
               });
}

TEST_F(DmxOrdering, CircleAndSpiral)
{
    // The centroid is (50, 50). Seen from there S lies at -90 degrees, E at 0, N at 90 and W at
    // 180, which is the expected order.
    const QList<DocumentObject *> ring = place({{"E", 60, 50}, {"W", 40, 50}, {"S", 50, 40}, {"N", 50, 60}});
    run(ring, {
                  {"circle", DmxSortKey::Circle, false, 0, false, {"S", "E", "N", "W"}},
                  {"circle reversed", DmxSortKey::Circle, true, 0, false, {"W", "N", "E", "S"}},
              });

    // The fixture on the centroid has angle 0, like the one on +u.
    const QList<DocumentObject *> line = place({{"L", -1, 0}, {"C", 0, 0}, {"R", 1, 0}});
    run(line, {{"centroid", DmxSortKey::Circle, false, 0, false, {"C", "R", "L"}}});

    // Farthest 100 from the centroid: rings 20 wide, inner rings first,
    // counter-clockwise from +u within a ring.
    const QList<DocumentObject *> spiral =
        place({{"A", 100, 0}, {"B", -100, 0}, {"E", 20, 0}, {"F", -20, 0}, {"D", 0, -19}, {"C", 0, 19}});
    run(spiral, {
                    {"spiral", DmxSortKey::Spiral, false, 0, false, {"C", "D", "E", "F", "A", "B"}},
                    {"spiral reversed", DmxSortKey::Spiral, true, 0, false, {"B", "A", "F", "E", "D", "C"}},
                });
}

TEST_F(DmxOrdering, ObjectsWithoutPositionsKeepTheirOrder)
{
    DocumentObject *a = add<BareObject>();
    DocumentObject *b = add<BareObject>();
    DocumentObject *c = fixtureAt(QStringLiteral("c"), 0, 0);
    a->setLabel(QStringLiteral("a"));
    b->setLabel(QStringLiteral("b"));
    // This order matches neither the labels nor the order of creation, so sorting by either would
    // show.
    const QList<DocumentObject *> list{b, c, a};
    for (int key = 0; key <= 9; ++key) {
        if (key == int(DmxSortKey::RigPosition) || key == int(DmxSortKey::Purpose))
            continue; // equal empty names fall back to x and y, all equal too
        QList<DocumentObject *> sorted = list;
        dmxSortFixtures(sorted, DmxSortKey(key));
        EXPECT_EQ(labels(sorted), (QStringList{"b", "c", "a"})) << key;
    }

    // With no or one fixture there is no spread to divide into rows or rings. Such lists must pass
    // through unchanged, also when reversed, turned and mirrored.
    QList<DocumentObject *> empty;
    dmxSortFixtures(empty, DmxSortKey::Spiral, true, 1, true);
    EXPECT_TRUE(empty.isEmpty());
    QList<DocumentObject *> single{c};
    for (int key = 0; key <= 9; ++key) {
        dmxSortFixtures(single, DmxSortKey(key), true);
        EXPECT_EQ(single, QList<DocumentObject *>{c});
    }
}
