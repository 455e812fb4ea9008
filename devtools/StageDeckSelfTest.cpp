/*
 * Drives stage decks through their life in one in-memory scene and prints a check line for each
 * expectation. The phases share that scene and run in a fixed order: the first places the
 * rectangular deck kept in m_d1, and the outline, edit and clone phases read it again, so a failed
 * placement makes them skip checks that need it. Geometry is judged from the vertices of the part
 * meshes, and the plan from the canvas's record or the plan object itself. The last phase saves
 * everything placed so far and reloads it into a second document.
 */
#include "devtools/StageDeckSelfTest.h"

#include "devtools/CheckReport.h"
#include "devtools/HeadlessExports.h"
#include "devtools/SelfTestScene.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/EquipmentViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "storage/DocumentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

#include <cmath>
#include <memory>

namespace VRO {

namespace {

using devtools::CheckLines;
using devtools::checkNumber;
using headless::emitLine;

// Each deck is placed with this height, and the creation and reload phases compare against it. At
// 1000 units to 100 mm it is 600 mm.
constexpr double kDeckHeight = 6000.0;
// Leg points and columns closer than this (100 mm) are one.
constexpr double kLegMerge = 1000.0;

// Gives null when nothing is linked or the linked object is of another class; nonEmpty() accepts
// that null, so the two can be chained.
SceneObject3D *meshOf(AttributeLink &link)
{
    return qobject_cast<SceneObject3D *>(link.linkedObject());
}

bool nonEmpty(const SceneObject3D *mesh)
{
    return mesh && !mesh->meshVertices().empty();
}

// Starts inverted, so the first vertex replaces both corners. Until then width() is hugely
// negative, which is why callers should look at the result of partBounds() before they trust the
// box.
struct Bounds
{
    glm::dvec3 min{1e30, 1e30, 1e30};
    glm::dvec3 max{-1e30, -1e30, -1e30};
    double width() const { return max.x - min.x; }
};

// The world box of the deck's part meshes; false when none has vertices.
bool partBounds(StageObject *deck, Bounds &box)
{
    // Clearing first lets a caller reuse one box for two measurements, as widthEdit() does,
    // without the old extent leaking into the new one.
    box = Bounds();
    if (!deck)
        return false;
    bool any = false;
    for (AttributeLink *link : {&deck->deckMeshLink(), &deck->legsMeshLink(), &deck->railingMeshLink(),
                                &deck->facadeMeshLink()}) {
        const SceneObject3D *part = meshOf(*link);
        if (!nonEmpty(part))
            continue;
        const glm::dmat4 world = part->worldMatrix();
        for (const glm::dvec3 &v : part->meshVertices()) {
            // The fourth component 1.0 makes the matrix apply its translation as well as its
            // rotation and scale.
            const glm::dvec3 w = glm::dvec3(world * glm::dvec4(v, 1.0));
            box.min = glm::min(box.min, w);
            box.max = glm::max(box.max, w);
        }
        any = true;
    }
    return any;
}

// Distinct values of `values`, those closer than kLegMerge counting once.
int distinct(const std::vector<double> &values)
{
    // Each value is compared with the first member kept for a group, not with an average, so the
    // order of the input matters. The values 0, 900, 1800 give 2, as 1800 is too far from 0, while
    // 900, 0, 1800 give 1.
    std::vector<double> kept;
    for (double v : values) {
        bool near = false;
        for (double k : kept)
            near = near || std::abs(k - v) < kLegMerge;
        if (!near)
            kept.push_back(v);
    }
    return int(kept.size());
}

// Legs of the deck in its legs mesh's own plan coordinates: vertices within
// 100 mm of a leg already found belong to it.
int countLegs(StageObject *deck, int &columns, int &rows)
{
    // Both outputs are zeroed before the early return, so a deck without legs reports 0 legs in a
    // 0 x 0 grid and fails the minimum check.
    columns = rows = 0;
    const SceneObject3D *legs = deck ? meshOf(deck->legsMeshLink()) : nullptr;
    if (!nonEmpty(legs))
        return 0;
    std::vector<glm::dvec2> points;
    for (const glm::dvec3 &v : legs->meshVertices()) {
        // Converting the vertex to two components drops its z, so the top and bottom vertices of
        // one upright leg fall together into one point.
        bool near = false;
        for (const glm::dvec2 &p : points)
            near = near || glm::length(p - glm::dvec2(v)) < kLegMerge;
        if (!near)
            points.emplace_back(v);
    }
    std::vector<double> xs, ys;
    for (const glm::dvec2 &p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // Columns are the distinct x values of the legs and rows the distinct y values. Four legs at
    // (0,0), (5000,0), (0,4000) and (5000,4000) give xs of 0, 5000, 0, 5000, hence 2 columns, and
    // in the same way 2 rows.
    columns = distinct(xs);
    rows = distinct(ys);
    return int(points.size());
}

// One run of the test: it owns the scene and the check counter, so the decks placed by one phase
// are still in the document for the next.
class StageDeckRun
{
public:
    explicit StageDeckRun(const std::function<void(StageObject &)> &afterPlace) : m_afterPlace(afterPlace) {}

    int run()
    {
        // This must come first because it sets m_d1. The save comes last so that the file holds
        // the edited deck and the clone too.
        creation();
        shapes();
        legs();
        widthEdit();
        clone();
        saveAndReload();
        // The canvas lets go of the document before the summary is printed; finish() then supplies
        // the exit code.
        m_scene.detach();
        return m_checks.finish();
    }

private:
    // The placement operation's sequence without the tool defaults.
    StageObject *placeDeck(const QString &shape, double width, double depth, const glm::dvec3 &position)
    {
        Document *doc = &m_scene.document();
        // The plan object, its values and the composite built around it are made in one
        // transaction, and the canvas sees the deck only after the commit.
        doc->openTransaction(QStringLiteral("Place Stage Deck"));
        ObjectType *type = ensureEquipmentObjectType(doc, QStringLiteral("Stage Deck"));
        auto *plan = doc->addObject<EquipmentObject>(nullptr, type);
        plan->setLabel(QStringLiteral("Stage Deck"));
        // The type's schema is applied before the sizes and the shape, so the values passed to
        // this method are the last ones written.
        plan->applySchemaFromType(type);
        plan->setSchemaFloat(QStringLiteral("width"), width);
        plan->setSchemaFloat(QStringLiteral("depth"), depth);
        plan->setSchemaFloat(QStringLiteral("height"), kDeckHeight);
        plan->setSchemaText(QStringLiteral("deckShape"), shape);
        plan->setRepresentation2D(3);
        plan->appearance().isClosed.setValue(true);
        plan->appearance().useClassFillColor.setValue(true);
        plan->appearance().useClassStrokeColor.setValue(true);
        StageObject *deck = StageObject::build(doc, plan, position);
        doc->commitTransaction();
        // Adoption also processes pending events, so the plan's record can be read as soon as this
        // method returns. A null deck is accepted here.
        m_scene.adopt(deck);
        // Calling an empty std::function throws, and the plain test run passes an empty one, hence
        // the test before the call.
        if (deck && m_afterPlace)
            m_afterPlace(*deck);
        return deck;
    }

    bool check(bool passed, const QString &text) { return m_checks.check(passed, text); }

    // The plan must exist, as it is dereferenced unchecked; callers test it first.
    int outlinePoints(StageObject *deck) const
    {
        return int(deck->plan()->stageOutlineLocal(64).size());
    }

    void creation()
    {
        emitLine(QStringLiteral("Stage Deck: rectangular creation"));
        m_d1 = placeDeck(QStringLiteral("Rectangular"), 20000, 10000, {0, 0, 0});
        EquipmentObject *plan = m_d1 ? m_d1->plan() : nullptr;
        check(m_d1, QStringLiteral("StageObject composite built"));
        check(plan, QStringLiteral("composite owns the plan child"));
        if (plan) {
            if (const Renderable2D *record = m_scene.record(plan)) {
                check(record->fillKind != Renderable2D::FillNone, QStringLiteral("2D plan is FILLED (fillKind != None)"));
                const QRectF bounds = record->worldBounds.normalized();
                // The limits are three quarters of the 20000 width and half of the 10000 depth.
                // The check asks for bounds on the scale of the deck, not for an exact size.
                check(bounds.width() > 15000 && bounds.height() > 5000,
                      QStringLiteral("2D plan carries real hit bounds (%1 x %2)")
                          .arg(checkNumber(bounds.width()), checkNumber(bounds.height())));
            } else {
                check(false, QStringLiteral("plan child has a renderable"));
            }
            check(std::abs(plan->schemaFloat(QStringLiteral("width"), 0.0) - 20000) < 1.0,
                  QStringLiteral("width auto-filled + persisted"));
            check(std::abs(plan->schemaFloat(QStringLiteral("height"), 0.0) - kDeckHeight) < 1.0,
                  QStringLiteral("height auto-filled + persisted"));
            check(!plan->attributeByName(QStringLiteral("loadRating")),
                  QStringLiteral("Load Rating removed from the Stage Deck schema"));
            check(!plan->attributeByName(QStringLiteral("legType")),
                  QStringLiteral("Leg / Support Type removed from the Stage Deck schema"));
            check(!plan->attributeByName(QStringLiteral("surfaceFinish"))
                      && !plan->attributeByName(QStringLiteral("finishColour")),
                  QStringLiteral("Finish section removed from the Stage Deck schema"));
            const int elements = EquipmentViewProvider::buildGeneratedGlyph(plan).elementCount();
            check(elements >= 1 && elements <= 8,
                  QStringLiteral("2D plan glyph is the bare outline (%1 elements)").arg(elements));
        }
        check(m_d1 && nonEmpty(meshOf(m_d1->deckMeshLink())), QStringLiteral("3D deck mesh generated (non-empty)"));
        Bounds box;
        const bool bounded = partBounds(m_d1, box);
        check(bounded, QStringLiteral("part meshes non-empty"));
        // The box covers deck, legs, railing and facade, so with a height of 6000 the highest
        // vertex of them all has to lie between 5700 and 6300. Testing `bounded` first keeps an
        // untouched box from being judged.
        if (m_d1)
            check(bounded && std::abs(box.max.z - kDeckHeight) < 300,
                  QStringLiteral("deck top sits at Height above the floor (maxZ %1)").arg(checkNumber(box.max.z)));
    }

    void shapes()
    {
        emitLine(QStringLiteral("Stage Deck: Deck Shape choice"));
        if (m_d1 && m_d1->plan())
            check(outlinePoints(m_d1) == 4, QStringLiteral("rectangular outline = 4 pts"));
        StageObject *d2 = placeDeck(QStringLiteral("Triangular"), 20000, 10000, {40000, 0, 0});
        if (d2 && d2->plan())
            check(outlinePoints(d2) == 3, QStringLiteral("triangular outline = 3 pts"));
        check(d2 && nonEmpty(meshOf(d2->deckMeshLink())), QStringLiteral("triangular 3D deck generated"));
        StageObject *d3 = placeDeck(QStringLiteral("Circular"), 20000, 10000, {-40000, 0, 0});
        // A rectangle gives 4 points and a triangle 3, so more than 8 shows that neither outline
        // was used for the circle.
        if (d3 && d3->plan())
            check(outlinePoints(d3) > 8, QStringLiteral("circular outline is tessellated (>8 pts)"));
        check(d3 && nonEmpty(meshOf(d3->deckMeshLink())), QStringLiteral("circular 3D deck generated"));
    }

    void legs()
    {
        emitLine(QStringLiteral("Stage Deck: minimum 2 x 2 legs"));
        // Total, columns and rows are tested separately: four legs in a single line would meet the
        // count but give only one row or one column.
        const auto checkLegs = [this](StageObject *deck, const char *what) {
            int columns = 0, rows = 0;
            const int count = countLegs(deck, columns, rows);
            check(count >= 4 && columns >= 2 && rows >= 2, QStringLiteral("%1 stands on %2 legs, %3 x %4 grid")
                                                               .arg(QLatin1String(what))
                                                               .arg(count)
                                                               .arg(columns)
                                                               .arg(rows));
        };
        checkLegs(placeDeck(QStringLiteral("Rectangular"), 8000, 6000, {0, 40000, 0}), "sub-spacing deck");
        checkLegs(placeDeck(QStringLiteral("Circular"), 14000, 14000, {40000, 40000, 0}), "circular deck");
    }

    // Nothing here asks for a rebuild: the committed edit has to reach the
    // meshes and the plan record by itself.
    void widthEdit()
    {
        emitLine(QStringLiteral("Stage Deck: dimension edit re-syncs 2D + 3D"));
        if (!m_d1 || !m_d1->plan())
            return;
        EquipmentObject *plan = m_d1->plan();
        Bounds box;
        // The starting width is measured from the meshes, not assumed to be 20000, so the
        // comparison is between two like measurements.
        partBounds(m_d1, box);
        const double w0 = box.width();
        m_scene.document().openTransaction(QStringLiteral("Edit width"));
        plan->setSchemaFloat(QStringLiteral("width"), 34000);
        m_scene.document().commitTransaction();
        // Rebuilds queued by the commit run here; measuring earlier could still find the old
        // meshes and the old record.
        QCoreApplication::processEvents();
        partBounds(m_d1, box);
        const double w1 = box.width();
        // The edit goes from 20000 to 34000, a growth of 14000, and more than 8000 is required,
        // which leaves room for parts that do not follow the width exactly.
        check(w1 > w0 + 8000,
              QStringLiteral("3D deck widened after the edit (%1 -> %2)").arg(checkNumber(w0), checkNumber(w1)));
        if (const Renderable2D *record = m_scene.record(plan)) {
            const double width = record->worldBounds.normalized().width();
            // The limit lies between the old width of 20000 and the new 34000, so a record that
            // was not updated cannot pass.
            check(width > 30000, QStringLiteral("2D plan widened after the edit (%1)").arg(checkNumber(width)));
        }
    }

    void clone()
    {
        emitLine(QStringLiteral("Stage Deck: clone"));
        if (!m_d1)
            return;
        // The cast yields null if the duplicate is of another class, and the first check reports
        // that before anything is read from the copy.
        auto *copy = qobject_cast<StageObject *>(m_d1->duplicate(&m_scene.document()));
        QCoreApplication::processEvents();
        check(copy, QStringLiteral("clone is a StageObject"));
        if (!copy)
            return;
        SceneObject3D *mine = meshOf(copy->deckMeshLink());
        SceneObject3D *original = meshOf(m_d1->deckMeshLink());
        check(nonEmpty(mine), QStringLiteral("clone deck mesh non-empty"));
        // Comparing pointers shows whether both decks link to the same mesh object, in which case
        // rebuilding one deck would alter the other.
        check(mine && original && mine != original, QStringLiteral("clone deck mesh is a DISTINCT object (no aliasing)"));
    }

    void saveAndReload()
    {
        emitLine(QStringLiteral("Stage Deck: save + reload"));
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vro-stagedeck-XXXXXX.VRO"));
        file.setAutoRemove(true);
        if (!file.open()) {
            check(false, QStringLiteral("temp file created"));
            return;
        }
        // The name is taken while the file is open, then the file is closed so that the store can
        // open it by path. The QTemporaryFile still removes it when this method ends.
        const QString path = file.fileName();
        file.close();
        {
            // The file is empty, which open() refuses; create() lays the tables.
            DocumentStore store;
            check(store.create(path) && store.save(&m_scene.document()), QStringLiteral("save succeeded"));
        }
        Document reloaded(nullptr);
        DocumentStore store;
        // A failure here does not end the phase: the search below then finds no deck in the empty
        // document and reports that as well.
        check(store.open(path) && store.load(&reloaded, true, true), QStringLiteral("reload succeeded"));
        store.close();
        StageObject *deck = nullptr;
        // The first deck found will do, since every deck in the file, the clone included, started
        // from the same height.
        for (const auto &object : reloaded.objects())
            if ((deck = qobject_cast<StageObject *>(object.get())))
                break;
        check(deck, QStringLiteral("reloaded a StageObject"));
        if (!deck)
            return;
        check(nonEmpty(meshOf(deck->deckMeshLink())), QStringLiteral("deck mesh regenerated on load (soup shed on save)"));
        // Compared with the value placed, as in the first phase: a reload that
        // fell back to the type's defaults is a failure.
        if (const EquipmentObject *plan = deck->plan())
            check(std::abs(plan->schemaFloat(QStringLiteral("height"), 0.0) - kDeckHeight) < 1.0,
                  QStringLiteral("height persisted through reload"));
    }

    std::function<void(StageObject &)> m_afterPlace;
    SelfTestScene m_scene;
    CheckLines m_checks{QStringLiteral("stage-deck-test")};
    // Not owned: the scene's document holds the deck, and the pointer stays null if the placement
    // failed.
    StageObject *m_d1 = nullptr;
};

} // namespace

int runStageDeckTest(const std::function<void(StageObject &)> &afterPlace)
{
    StageDeckRun run(afterPlace);
    return run.run();
}

int runStageDeckTest()
{
    // The empty braces become an empty function, which selects the overload above and leaves out
    // the step after placement.
    return runStageDeckTest({});
}

} // namespace VRO
