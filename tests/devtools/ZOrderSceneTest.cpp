// The z-order scene and its steps on the document model alone.
#include "devtools/selftest/ZOrderScene.h"
#include "devtools/selftest/ZOrderTest.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRandomGenerator>

#include <memory>

using namespace VRO;

namespace {

// Owns a document together with the scene description built in it. The scene refers to objects of
// that document, so the two are kept together, and the scene, declared last, is destroyed first.
struct Built
{
    std::unique_ptr<Document> document = std::make_unique<Document>(nullptr);
    zorder::ZOrderScene scene;

    explicit Built(const QString &name)
    {
        // Types are registered before the first object is made, and the space comes before the
        // content because the content is built into it.
        registerDocumentTypes();
        GeneralSceneDescription *space = zorder::buildSpace(*document);
        zorder::buildContent(scene, *document, space, name);
    }
};

// A null object and an object without a name both give an empty string, so a missing link shows up
// as a gap in the compared text and not as a crash.
QString nameOf(const DocumentObject *object)
{
    const Attribute *name = object ? object->attributeByName(QStringLiteral("Name")) : nullptr;
    return name ? name->toVariant().toString() : QString();
}

// Seventeen significant digits tell any two different doubles apart, so equal text means equal
// coordinates. 0.1, for instance, prints as 0.10000000000000001.
QString vec(const glm::dvec3 &v)
{
    return QStringLiteral("(%1,%2,%3)").arg(v.x, 0, 'g', 17).arg(v.y, 0, 'g', 17).arg(v.z, 0, 'g', 17);
}

// A rectangle's corners or a circle's radius; empty for other objects.
QString shapeGeometry(const SceneObject2D &object)
{
    if (const auto *r = dynamic_cast<const RectangleObject *>(&object))
        return vec(r->corner1()) + vec(r->corner2());
    if (const auto *c = dynamic_cast<const CircleObject *>(&object))
        return QString::number(c->radius(), 'g', 17);
    return {};
}

// The drawn objects in document order.
template <typename F>
void forEachDrawn(const Document &document, F &&visit)
{
    // Layers, types and other objects that are not drawn fail the cast and are passed over; the
    // rest are visited in the order in which the document holds them.
    for (const auto &owned : document.objects())
        if (const auto *object = dynamic_cast<const SceneObject2D *>(owned.get()))
            visit(*object);
}

// Everything that is drawn, in document order, with the ids replaced by
// positions so that two builds compare equal exactly when they draw the same.
QStringList fingerprint(const Built &built)
{
    QStringList out;
    QHash<UniqueId, int> position;
    forEachDrawn(*built.document, [&](const SceneObject2D &drawn) {
        const SceneObject2D *object = &drawn;
        // The size is read before the insertion, so the objects are numbered 0, 1, 2 and so on.
        // Identifiers differ from build to build, while these positions do not.
        position.insert(object->id(), int(position.size()));
        const Appearance2D &a = object->appearance();
        QString line = QStringLiteral("%1 %2 %3 %4 sw=%5 sc=%6 fc=%7 fo=%8")
                           .arg(object->typeName(), nameOf(object->designLayerLink().linkedObject()),
                                nameOf(object->objectTypeLink().linkedObject()), vec(object->location()))
                           .arg(a.strokeWidth.value(), 0, 'g', 17)
                           .arg(a.strokeColor.value())
                           .arg(a.fillColor.value())
                           .arg(a.fillOpacity.value());
        // Geometry and text are appended after the placeholders have been filled, so a percent
        // sign in a rich text is never taken for one.
        line += shapeGeometry(*object);
        if (const auto *l = dynamic_cast<const LineObject *>(object))
            line += vec(l->startPoint()) + vec(l->endPoint());
        if (const auto *t = dynamic_cast<const TextObject *>(object))
            line += t->richText();
        out << line;
    });
    // The last two lines give the scene's own lists as positions, so a change in their order
    // counts as a difference too. An id that no drawn object has becomes -1.
    for (const QList<UniqueId> *ids : {&built.scene.opaqueIds, &built.scene.translucentIds}) {
        QStringList order;
        for (const UniqueId &id : *ids)
            order << QString::number(position.value(id, -1));
        out << order.join(QLatin1Char(','));
    }
    return out;
}

// Counts by exact type name and only among drawn objects, so other objects of the document never
// enter the number.
int countOf(const Document &document, const QString &typeName)
{
    int n = 0;
    for (const auto &owned : document.objects())
        if (dynamic_cast<const SceneObject2D *>(owned.get()) && owned->typeName() == typeName)
            ++n;
    return n;
}

} // namespace

TEST(ZOrderScene, VariantsAreReproducibleAndOnlyDenseBuildsTheDenseScene)
{
    // Only the text is kept; the document built for it is gone after this statement. The loop
    // compares each variant with it.
    const QStringList overlap = fingerprint(Built(QStringLiteral("overlap")));
    struct Case
    {
        const char *name;
        bool dense;
    };
    // The name is matched exactly: an empty name, an unknown one and "Dense" with a capital all
    // give the overlap scene, and only "dense" gives the large one.
    for (const Case &c : {Case{"overlap", false}, Case{"", false}, Case{"foo", false}, Case{"Dense", false},
                          Case{"dense", true}}) {
        SCOPED_TRACE(c.name);
        const Built built{QString::fromLatin1(c.name)};
        const Document &doc = *built.document;
        // The names are asked from temporary objects, so the test does not repeat them as strings.
        const int rectangles = countOf(doc, RectangleObject().typeName());
        const int circles = countOf(doc, CircleObject().typeName());
        EXPECT_EQ(rectangles + circles, c.dense ? 20000 : 900);
        EXPECT_EQ(built.scene.opaqueIds.size() + built.scene.translucentIds.size(), c.dense ? 20000 : 900);
        // About 35 in 100 shapes are translucent, so some 315 of 900 are expected. The bound of a
        // quarter, 225 here and 5000 in the dense scene, leaves room for chance but catches a
        // scene with hardly any.
        EXPECT_GT(built.scene.translucentIds.size(), (c.dense ? 20000 : 900) / 4);
        EXPECT_EQ(countOf(doc, LineObject().typeName()), c.dense ? 40 : 12);
        EXPECT_EQ(countOf(doc, TextObject().typeName()), c.dense ? 0 : 8);
        EXPECT_EQ(built.scene.layers.size(), c.dense ? 4u : 3u);
        EXPECT_EQ(nameOf(built.scene.layers.back()), QLatin1String(c.dense ? "Top" : "Front"));
        DocumentObject *top = doc.findObjectTypeChild(nullptr, QStringLiteral("ZORDER"));
        ASSERT_NE(top, nullptr);
        // The scene must hold the very type object found under ZORDER, not another one with the
        // same name.
        EXPECT_EQ(doc.findObjectTypeChild(top, QStringLiteral("TEST")), built.scene.type);
        // Building leaves nothing to undo, so the entries counted in the tests of the steps come
        // from the steps alone.
        EXPECT_FALSE(doc.canUndo());
        if (c.dense) {
            EXPECT_NE(fingerprint(built), overlap);
        } else {
            EXPECT_EQ(fingerprint(built), overlap);
        }
    }
    // The loop compares the dense scene only with the overlap scene; two builds of its own show
    // that it is reproducible as well.
    EXPECT_EQ(fingerprint(Built(QStringLiteral("dense"))), fingerprint(Built(QStringLiteral("dense"))));
}

// The images of earlier runs hold the drawing only while every draw is taken
// in its order: replay the draws from a generator of its own and compare
// every shape, line and text with what the build made of them.
TEST(ZOrderScene, TheOrderOfTheDrawsFixesEveryObject)
{
    struct Variant
    {
        const char *name;
        double W, H;
        QStringList layers;
        int shapes, lines, texts;
        QRectF zoom;
    };
    const QStringList three{QStringLiteral("Back"), QStringLiteral("Mid"), QStringLiteral("Front")};
    for (const Variant &v :
         {Variant{"overlap", 600000, 400000, three, 900, 12, 8, QRectF(-200000, -130000, 400000, 260000)},
          Variant{"dense", 1500000, 1000000, three + QStringList{QStringLiteral("Top")}, 20000, 40, 0,
                  QRectF(-150000, -100000, 300000, 200000)}}) {
        SCOPED_TRACE(v.name);
        const Built built(QString::fromLatin1(v.name));
        const bool dense = v.lines == 40;
        // The replay starts from the same seed as the build, and every draw below has to come in
        // the build's order. One draw more, fewer or swapped shifts all values after it.
        QRandomGenerator raw(0x5EEDF00Du);
        // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly, and the factor
        // 2^-53 maps them to the range from 0 up to but not including 1. A raw value of 2^63 gives
        // 0.5.
        const auto draw = [&raw] { return double(raw.generate64() >> 11) * 0x1.0p-53; };
        // Scales a number already drawn without drawing a new one. Lines and texts need this, as
        // they use their draws in another order than they take them. 0.25 between -600000 and
        // 600000 gives -300000.
        const auto rndOf = [](double d, double lo, double hi) { return lo + d * (hi - lo); };
        const auto rnd = [&draw, &rndOf](double lo, double hi) { return rndOf(draw(), lo, hi); };
        // Takes one draw. The conversion to int cuts off the fraction, so hues run from 0 to 358.
        const auto hue = [&rnd] { return int(QColor::fromHsv(int(rnd(0, 359)), 200, 230, 255).rgba()); };
        const double W = v.W, H = v.H;
        const QStringList &layers = v.layers;
        const qsizetype n = layers.size();

        QStringList expected;
        QList<int> opaque, translucent;
        for (int i = 0; i < v.shapes; ++i) {
            // A shape takes its draws in this order: translucency, x, y, kind, size, stroke, fill.
            // A rectangle uses eight and a circle seven, so a wrong kind also shifts every later
            // shape.
            const bool clear = draw() < 0.35;
            const double x = rnd(-W, W);
            const double y = rnd(-H, H);
            QString geometry;
            QString kind;
            if (draw() < 0.5) {
                // Height is drawn before width. Swapping the two lines would keep the number of
                // draws but exchange the sides of every rectangle.
                const double h = rnd(15000, 60000);
                const double w = rnd(15000, 60000);
                kind = RectangleObject().typeName();
                // The corners lie around the shape's own origin, and x and y go into its location.
                // A width of 20000 and a height of 30000 give corners at (-10000,-15000) and
                // (10000,15000).
                geometry = vec({-w / 2, -h / 2, 0}) + vec({w / 2, h / 2, 0});
            } else {
                kind = CircleObject().typeName();
                geometry = QString::number(rnd(8000, 30000), 'g', 17);
            }
            // The colours are drawn in statements of their own, because C++ does not fix the order
            // in which function arguments are evaluated.
            const int stroke = hue();
            const int fill = hue();
            // Shapes go round the layers: in the overlap scene 0 lands on Back, 1 on Mid, 2 on
            // Front and 3 on Back again, while in the dense scene 3 lands on Top.
            expected << QStringLiteral("%1 %2 %3 sw=8 sc=%4 fc=%5 fo=%6")
                            .arg(kind, layers[i % n], vec({x, y, 0}))
                            .arg(stroke)
                            .arg(fill)
                            .arg(clear ? 0.5 : 1.0)
                            + geometry;
            (clear ? translucent : opaque) << i;
        }
        for (int j = 0; j < v.lines; ++j) {
            // The first draw belongs to the end point and the second to the start point. Dense
            // lines run from the bottom edge to the top, the others from the left edge to the
            // right.
            const double a = draw();
            const double b = draw();
            const int stroke = hue();
            const glm::dvec3 start = dense ? glm::dvec3(rndOf(b, -W, W), -H, 0) : glm::dvec3(-W, rndOf(b, -H, H), 0);
            const glm::dvec3 end = dense ? glm::dvec3(rndOf(a, -W, W), H, 0) : glm::dvec3(W, rndOf(a, -H, H), 0);
            expected << QStringLiteral("line %1 (%2) -> (%3) sw=%4 sc=%5")
                            .arg(layers[j % n], vec(start), vec(end))
                            .arg(40.0 / 3.0, 0, 'g', 17)
                            .arg(stroke);
        }
        for (int j = 0; j < v.texts; ++j) {
            // As with the lines, the second draw comes first in the result: b gives x and a gives
            // y.
            const double a = draw();
            const double b = draw();
            expected << QStringLiteral("text %1 <p>Label %2</p> %3")
                            .arg(layers[j % 3])
                            .arg(j)
                            .arg(vec({rndOf(b, -W, W), rndOf(a, -H, H), 0}));
        }

        QStringList actual;
        QHash<UniqueId, int> position;
        forEachDrawn(*built.document, [&](const SceneObject2D &drawn) {
            const SceneObject2D *object = &drawn;
            const QString layer = nameOf(object->designLayerLink().linkedObject());
            EXPECT_EQ(object->objectTypeLink().linkedObject(), built.scene.type);
            const Appearance2D &a = object->appearance();
            if (const auto *l = dynamic_cast<const LineObject *>(object)) {
                actual << QStringLiteral("line %1 (%2) -> (%3) sw=%4 sc=%5")
                              .arg(layer, vec(l->startPoint()), vec(l->endPoint()))
                              .arg(a.strokeWidth.value(), 0, 'g', 17)
                              .arg(a.strokeColor.value());
            } else if (const auto *t = dynamic_cast<const TextObject *>(object)) {
                actual << QStringLiteral("text %1 %2 %3").arg(layer, t->richText(), vec(t->location()));
            } else {
                // Only shapes are numbered, so a position here equals the index i of the replay
                // loop. Counting lines or texts as well would break the comparison of the two id
                // lists below.
                position.insert(object->id(), int(position.size()));
                actual << QStringLiteral("%1 %2 %3 sw=%4 sc=%5 fc=%6 fo=%7")
                              .arg(object->typeName(), layer, vec(object->location()))
                              .arg(a.strokeWidth.value(), 0, 'g', 17)
                              .arg(a.strokeColor.value())
                              .arg(a.fillColor.value())
                              .arg(a.fillOpacity.value())
                              + shapeGeometry(*object);
            }
        });
        // Checked first, since the loop indexes both lists by the same number. The loop itself
        // stops at the first mismatch, because one shifted draw would otherwise report thousands
        // of objects.
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "object " << i;
        QList<int> opaqueAt, translucentAt;
        for (const UniqueId &id : built.scene.opaqueIds)
            opaqueAt << position.value(id, -1);
        for (const UniqueId &id : built.scene.translucentIds)
            translucentAt << position.value(id, -1);
        // The id lists must hold the right shapes in the order in which they were made, not just
        // the right number of them.
        EXPECT_EQ(opaqueAt, opaque);
        EXPECT_EQ(translucentAt, translucent);
        ASSERT_EQ(built.scene.views.size(), 2u);
        // The first view spans the whole area the shapes are placed in: for the overlap scene it
        // starts at (-600000,-400000) and measures 1200000 by 800000.
        EXPECT_EQ(built.scene.views[0], std::make_pair(QStringLiteral("fit"), QRectF(-W, -H, 2 * W, 2 * H)));
        EXPECT_EQ(built.scene.views[1], std::make_pair(QStringLiteral("zoom"), v.zoom));
    }
}

// Runs the first changing steps one after the other on one document, since each builds on the
// result of those before it.
TEST(ZOrderScene, StepsRunInOrderAndEachChangeIsOneUndoEntry)
{
    Built built(QStringLiteral("overlap"));
    Document &doc = *built.document;
    const std::vector<zorder::Step> steps = zorder::steps(built.scene);
    ASSERT_EQ(steps.size(), 25u);
    EXPECT_EQ(steps.front().name, QLatin1String("initial"));
    EXPECT_EQ(steps[12].name, QLatin1String("delete-5"));
    EXPECT_EQ(steps.back().name, QLatin1String("redo-resize"));
    const size_t before = doc.objects().size();
    // Step 0 only names the initial state, so the loop starts at 1. The steps open no transaction
    // themselves; the caller wraps each one, which is what makes it a single undo entry.
    for (size_t k = 1; k <= 12; ++k) {
        doc.openTransaction(steps[k].name);
        steps[k].apply();
        doc.commitTransaction();
    }
    EXPECT_EQ(doc.undoStackNames().size(), 12);
    // The twelve steps add four objects in all and the last one deletes five, which leaves one
    // fewer than at the start.
    EXPECT_EQ(doc.objects().size(), before + 4 - 5);
    // Step 13 runs without a transaction because it is an undo. The five deleted objects come
    // back, and delete-5 moves to the redo stack.
    steps[13].apply();
    EXPECT_EQ(doc.objects().size(), before + 4);
    EXPECT_EQ(doc.redoStackNames(), QStringList{QStringLiteral("delete-5")});
}

// Picks by position that find too few objects leave the document as it was
// and leave no undo entry.
TEST(ZOrderScene, AStepWhosePickFindsTooFewObjectsChangesNothing)
{
    Built built(QStringLiteral("overlap"));
    Document &doc = *built.document;
    // Only Back keeps its shapes: every pick on Mid or the last layer is short.
    QList<UniqueId> gone;
    // The ids are collected first and removed in one call, so no object disappears while the lists
    // are being read. Ids that are no scene object are skipped by the cast.
    for (const QList<UniqueId> *ids : {&built.scene.opaqueIds, &built.scene.translucentIds})
        for (const UniqueId &id : *ids)
            if (auto *o = dynamic_cast<SceneObject *>(doc.objectById(id));
                o && o->designLayerLink().linkedObject() != built.scene.layers.front())
                gone << id;
    doc.removeObjects(gone);
    // The removal must not remain on the undo stack, or canUndo would be true before the first
    // step has run.
    doc.clearUndos();
    const QStringList before = fingerprint(built);
    const std::vector<zorder::Step> steps = zorder::steps(built.scene);
    // Each step runs in a transaction although it changes nothing, and committing an empty one
    // must leave no entry. As the document stays the same, every step meets the same shortage.
    for (int k : {5, 6, 7, 8, 11, 15, 20, 21, 22}) {
        SCOPED_TRACE(steps[size_t(k)].name.toStdString());
        doc.openTransaction(steps[size_t(k)].name);
        steps[size_t(k)].apply();
        doc.commitTransaction();
        EXPECT_FALSE(doc.canUndo());
        EXPECT_EQ(fingerprint(built), before);
    }
}

// A pixel counts as differing at any change, but as significant only when a channel moves by more
// than 32. The cases sit on both sides of that limit and cover all four channels.
TEST(ZOrderDiff, ChannelDifferencesAbove32AreSignificant)
{
    QImage base(4, 3, QImage::Format_ARGB32);
    base.fill(QColor(100, 100, 100, 200));
    struct Case
    {
        const char *name;
        QColor changed;
        qint64 differing;
        qint64 significant;
        int max;
    };
    for (const Case &c : {Case{"same", QColor(100, 100, 100, 200), 0, 0, 0},
                          Case{"red +32", QColor(132, 100, 100, 200), 1, 0, 32},
                          Case{"blue -33", QColor(100, 100, 67, 200), 1, 1, 33},
                          Case{"alpha +55", QColor(100, 100, 100, 255), 1, 1, 55},
                          Case{"green +1", QColor(100, 101, 100, 200), 1, 0, 1}}) {
        SCOPED_TRACE(c.name);
        QImage other = base.copy();
        // Just one pixel is changed, so both counts can only be 0 or 1 and the largest delta is
        // that of the changed channel: blue from 100 to 67 gives 33.
        other.setPixelColor(2, 1, c.changed);
        const ImageDiff d = zoDiffImages(base, other);
        EXPECT_TRUE(d.comparable);
        EXPECT_EQ(d.differingPixels, c.differing);
        EXPECT_EQ(d.significantPixels, c.significant);
        EXPECT_EQ(d.maxChannelDelta, c.max);
    }
    // Another format of the same pixels is no difference.
    EXPECT_EQ(zoDiffImages(base, base.convertToFormat(QImage::Format_RGBA8888)).differingPixels, 0);
    // A null image, a taller one and a narrower one cannot be compared with the 4 by 3 base.
    for (const QImage &other : {QImage(), QImage(4, 4, QImage::Format_ARGB32), QImage(3, 3, QImage::Format_ARGB32)}) {
        const ImageDiff d = zoDiffImages(base, other);
        EXPECT_FALSE(d.comparable);
        // The numbers stay at zero in this case, just as for equal images, so a caller has to look
        // at comparable before trusting them.
        EXPECT_EQ(d.differingPixels + d.significantPixels + d.maxChannelDelta, 0);
    }
    // Two null images have the same size, yet they do not count as a match.
    EXPECT_FALSE(zoDiffImages(QImage(), QImage()).comparable);
}

// The scene name is taken as given, whatever it holds: a "%" in it is no
// place for the step's index or names.
TEST(ZOrderFiles, StepImagesAreNamedAfterTheSceneAsGiven)
{
    // The expected names are written out in full, so the order of the parts, the underscores and
    // the index padded to two digits are all fixed.
    struct Case
    {
        const char *scene;
        int index;
        const char *step;
        const char *view;
        const char *file;
    };
    for (const Case &c : {Case{"overlap", 0, "initial", "fit", "overlap_00_initial_fit.png"},
                          Case{"dense", 24, "redo-resize", "zoom", "dense_24_redo-resize_zoom.png"},
                          Case{"50%1", 3, "add-opaque-into-back", "zoom", "50%1_03_add-opaque-into-back_zoom.png"},
                          Case{"a%3", 12, "delete-5", "fit", "a%3_12_delete-5_fit.png"},
                          Case{"%4%2%", 9, "forward-3", "zoom", "%4%2%_09_forward-3_zoom.png"},
                          Case{"", 1, "add-opaque-top", "fit", "_01_add-opaque-top_fit.png"}}) {
        // Filling placeholders one by one would go wrong for "50%1": once the scene name is in
        // place, its %1 would be taken for the next free marker and swallow the index 03.
        EXPECT_EQ(zoStepImageName(QString::fromUtf8(c.scene), c.index, QString::fromLatin1(c.step),
                                  QString::fromLatin1(c.view))
                      .toStdString(),
                  c.file);
    }
}
