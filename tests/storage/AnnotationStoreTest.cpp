/*
 * Takes annotations, scale bars and dimensions, whose visible parts are generated child objects,
 * through saving, reloading, recomputing, undo and redo. A table supplies the steps that differ by
 * kind, and one test runs the same course for each entry. Objects are compared by their persistent
 * attributes, looked up by id, so the original and the reloaded document can be set side by side.
 * Placing and editing are separate transactions, which lets one undo after the reload return to
 * the object as it was placed.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/drawing/TextObject.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace VRO;

namespace {

class AnnotationStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        ASSERT_TRUE(dir.isValid());
    }

    QString path() const { return dir.filePath(QStringLiteral("plan.VRO")); }

    // Wraps a change in one transaction so that it becomes a single undo step.
    template <typename F>
    static void inTransaction(Document &doc, F &&change)
    {
        doc.openTransaction(QStringLiteral("change"));
        change();
        doc.commitTransaction();
    }

    // Writes through one store and reads through another, so nothing held in memory by the writer
    // can help the reader. It reports with ADD_FAILURE because the fatal ASSERT macros need a
    // function that returns void.
    bool saveAndReload(const Document &doc, Document &back)
    {
        {
            // The scope ends the writing store before the reader opens the same path. The path is
            // the same for each kind in the test, so from the second one on create() meets the
            // file of the one before.
            DocumentStore store;
            if (!store.create(path()) || !store.save(&doc)) {
                ADD_FAILURE() << store.lastError().toStdString();
                return false;
            }
        }
        DocumentStore reader;
        if (!reader.open(path()) || !reader.load(&back, true, true)) {
            ADD_FAILURE() << reader.lastError().toStdString();
            return false;
        }
        return true;
    }

    static std::map<QString, int> typeCounts(const Document &doc)
    {
        std::map<QString, int> counts;
        for (const auto &object : doc.objects())
            ++counts[object->typeName()];
        return counts;
    }

    // Leaves out the modification time, which may differ without any difference in content.
    static QVariantMap stateOf(const DocumentObject *object)
    {
        QVariantMap map = object->attributesToPersistentMap();
        map.remove(QStringLiteral("ModifiedAt"));
        return map;
    }

    // Every object of `back` equals its original, every owner keeps its
    // children in order and every child points back at its owner.
    static void expectSameDocument(const Document &doc, const Document &back)
    {
        // The loop below walks only the objects of the first document, so surplus objects in the
        // second would go unseen without this comparison of counts.
        ASSERT_EQ(typeCounts(doc), typeCounts(back));
        for (const auto &object : doc.objects()) {
            const DocumentObject *again = back.objectById(object->id());
            ASSERT_NE(again, nullptr) << object->typeName().toStdString();
            EXPECT_EQ(stateOf(again), stateOf(object.get())) << object->typeName().toStdString();
            if (const auto *group = qobject_cast<const CompositeObject *>(again)) {
                for (const DocumentObject *child : group->childrenLink().linkedObjects()) {
                    ASSERT_NE(child, nullptr);
                    EXPECT_EQ(qobject_cast<const SceneObject *>(child)->parentGroupLink().linkedObject(), group);
                }
            }
        }
    }

    QTemporaryDir dir;
};

// One row of the test table. place() must add the object with its children already built, edit()
// changes attributes and leaves recomputing to the caller, and rebuild() calls the child builder a
// second time.
struct Kind
{
    const char *name;
    std::function<CompositeObject *(Document &)> place;
    std::function<void(CompositeObject *)> edit;
    std::function<void(CompositeObject *)> rebuild;
};

const Kind kinds[] = {
    {"annotation",
     [](Document &doc) {
         auto *a = doc.addObject<Annotation>();
         a->setShape(3);
         a->buildChildren(&doc);
         return static_cast<CompositeObject *>(a);
     },
     [](CompositeObject *o) {
         auto *a = qobject_cast<Annotation *>(o);
         // The angle brackets and the ampersand check that markup characters survive as plain
         // text.
         a->setText(QStringLiteral("Rigging <point> & hoist"));
         a->setBoxWidth(1500);
         a->setLeaderBend(40, QPointF(5, 6));
     },
     [](CompositeObject *o) { qobject_cast<Annotation *>(o)->buildChildren(o->ownerDocument()); }},
    {"scale bar",
     [](Document &doc) {
         auto *s = doc.addObject<ScaleBar>();
         s->buildChildren(&doc);
         return static_cast<CompositeObject *>(s);
     },
     [](CompositeObject *o) {
         auto *s = qobject_cast<ScaleBar *>(o);
         s->setTotalLength(25000);
         s->setUnitFormat(QStringLiteral("Imperial"));
     },
     [](CompositeObject *o) { qobject_cast<ScaleBar *>(o)->buildChildren(o->ownerDocument()); }},
    {"linear dimension",
     [](Document &doc) {
         auto *d = doc.addObject<DimensionLinearObject>();
         // The points and the unit are set before buildChildren(), so the first set of children
         // already matches this geometry.
         d->setPoint1({-5000, 0, 0});
         d->setPoint2({5000, 2000, 0});
         d->setLinePoint({0, -3000, 0});
         d->setUnit(2);
         d->buildChildren(&doc);
         return static_cast<CompositeObject *>(d);
     },
     [](CompositeObject *o) {
         auto *d = qobject_cast<DimensionLinearObject *>(o);
         d->setPoint2({9000, 0, 0});
         d->setTextSuffix(QStringLiteral(" m"));
     },
     [](CompositeObject *o) { qobject_cast<DimensionObject *>(o)->buildChildren(o->ownerDocument()); }},
    {"radius dimension",
     [](Document &doc) {
         auto *d = doc.addObject<DimensionRadiusObject>();
         d->setArcPoint({3000, 4000, 0});
         d->buildChildren(&doc);
         return static_cast<CompositeObject *>(d);
     },
     [](CompositeObject *o) { qobject_cast<DimensionRadiusObject *>(o)->setLeaderLength(800); },
     [](CompositeObject *o) { qobject_cast<DimensionObject *>(o)->buildChildren(o->ownerDocument()); }},
};

} // namespace

TEST_F(AnnotationStoreTest, GeneratedChildrenSurviveReloadRecomputeAndUndo)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        Document doc;
        CompositeObject *owner = nullptr;
        // Placing and editing must not share a transaction: the single undo further down would
        // then take away the object itself.
        inTransaction(doc, [&] { owner = kind.place(doc); });
        inTransaction(doc, [&] {
            kind.edit(owner);
            owner->recompute();
        });
        const UniqueId id = owner->id();
        const QVariantMap edited = stateOf(owner);

        Document back;
        ASSERT_TRUE(saveAndReload(doc, back));
        expectSameDocument(doc, back);
        auto *reloaded = qobject_cast<CompositeObject *>(back.objectById(id));
        ASSERT_NE(reloaded, nullptr);
        if (auto *dimension = qobject_cast<DimensionObject *>(reloaded)) {
            // A dimension must find its label again among the reloaded children. The other kinds
            // fail the cast and skip this check.
            EXPECT_NE(dimension->labelObject(), nullptr);
        }

        // Recomputing and building again change nothing and add nothing.
        reloaded->recompute();
        // A builder that did not recognise the reloaded children would add a second set here, and
        // the type counts would differ. Neither call sits in a transaction.
        kind.rebuild(reloaded);
        expectSameDocument(doc, back);

        // The saved history undoes the edit on the reloaded children.
        back.undo();
        EXPECT_NE(stateOf(reloaded), edited);
        // No snapshot was taken before the edit, so the same object placed in an empty document
        // serves as the reference for the undone state.
        Document fresh;
        CompositeObject *placed = kind.place(fresh);
        EXPECT_EQ(typeCounts(back), typeCounts(fresh));
        const auto &children = reloaded->childrenLink().linkedObjects();
        const auto &freshChildren = placed->childrenLink().linkedObjects();
        // Equal sizes are required before the loop, which uses one index for both lists. Comparing
        // by position also makes the order of the children count.
        ASSERT_EQ(children.size(), freshChildren.size());
        for (size_t i = 0; i < children.size(); ++i) {
            QVariantMap a = stateOf(children[i]), b = stateOf(freshChildren[i]);
            // These two keys place a child within its own document, so they may differ between the
            // two. All other attributes must match.
            for (const char *key : {"ParentGroup", "SortKey"}) {
                a.remove(QLatin1String(key));
                b.remove(QLatin1String(key));
            }
            EXPECT_EQ(a, b) << "child " << i;
        }
        back.redo();
        EXPECT_EQ(stateOf(reloaded), edited);
        EXPECT_EQ(typeCounts(back), typeCounts(doc));
    }
}
