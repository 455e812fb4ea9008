// Tags hung at their style's offset on the shipped example's rig: six
// fixtures under a 12 m front truss, tagged at the tool's 1:50.
#include "ops/DataTagOps.h"

#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/DrawnBounds.h"
#include "scene/data/rig/RigMemberObject.h"
#include "storage/DocumentStore.h"

#include "tests/ops/OpsTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kModelScale = 50.0;

class DataTagRoomTest : public OpsTest
{
protected:
    void SetUp() override
    {
        // A copy: the suite never opens the program's own file for writing.
        const QString path = dir.filePath(QStringLiteral("Example.VRO"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        DocumentStore store;
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.load(&doc, false, true)) << store.lastError().toStdString();
        for (const auto &object : doc.objects()) {
            if (auto *member = qobject_cast<RigMemberObject *>(object.get()))
                truss = member->id();
            else if (qobject_cast<LightingDevice *>(object.get()))
                fixtures.append(object->id());
        }
        ASSERT_FALSE(truss.isNull());
        ASSERT_EQ(fixtures.size(), 6);
    }

    // A style as the editor makes one: a field dropped beside the origin
    // becomes a text that sizes itself to its value.
    UniqueId madeStyle()
    {
        UniqueId id;
        setUpStep([&] {
            Asset *style = DataTagStyle::createEmpty(&doc, QStringLiteral("Made"));
            auto *text = doc.addObject<TextObject>();
            text->setLocation({-10.0, 5.0, 0.0});
            text->setRichText(QStringLiteral("<p>{object.unitNumber} {object.channel}</p>"));
            text->parentAssetLink().setLink(style);
            style->childObjects().addLink(text);
            id = style->id();
        });
        return id;
    }

    UniqueId starter(const QString &name)
    {
        UniqueId id;
        setUpStep([&] {
            for (Asset *style : DataTagStarter::build(&doc))
                if (style->name() == name)
                    id = style->id();
        });
        return id;
    }

    QList<DocumentObject *> fixtureObjects()
    {
        QList<DocumentObject *> out;
        for (const UniqueId &id : std::as_const(fixtures))
            out.append(doc.objectById(id));
        return out;
    }

    QList<DataTagInstance *> tags() const
    {
        QList<DataTagInstance *> out;
        for (const auto &object : doc.objects())
            if (auto *tag = qobject_cast<DataTagInstance *>(object.get()))
                out.append(tag);
        return out;
    }

    QTemporaryDir dir;
    UniqueId truss;
    QList<UniqueId> fixtures;
};

// Each tag covers neither the truss nor another tag, and one whose default
// place is clear keeps it: the nearest free room, not any free room.
TEST_F(DataTagRoomTest, TagsAtTheirOffsetTakeTheRoomThatIsFree)
{
    const struct
    {
        const char *name;
        bool made;        // else the starter of that name
        const char *starterName;
        bool oneByOne;    // the tool's clicks in offset mode, else Tag All
    } cases[] = {
        {"a made style, tagged all at once", true, "", false},
        {"a made style, clicked one by one", true, "", true},
        {"the channel starter, tagged all at once", false, "Channel", false},
        {"the channel starter, clicked one by one", false, "Channel", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const UniqueId styleId = c.made ? madeStyle() : starter(QString::fromLatin1(c.starterName));
        auto *style = byId<Asset>(styleId);
        ASSERT_NE(style, nullptr);
        if (c.oneByOne) {
            for (DocumentObject *fixture : fixtureObjects()) {
                const auto *scene = qobject_cast<SceneObject *>(fixture);
                Ops::TagPlacementRequest request;
                request.style = style;
                request.target = fixture;
                request.objectPoint = scene->localToWorld(QPointF(0.0, 0.0));
                request.placement = TagPlacement::Offset;
                request.modelScale = kModelScale;
                expectStep("Place Data Tag", [&] { ASSERT_NE(Ops::placeDataTag(&doc, request), nullptr); });
            }
        } else {
            Ops::TagAllRequest request;
            request.style = style;
            request.targets = fixtureObjects();
            request.placement = TagPlacement::Offset;
            request.modelScale = kModelScale;
            expectStep("Tag All", [&] { EXPECT_EQ(Ops::tagAll(&doc, request).created, 6); });
        }
        const QRectF trussBounds = byId<RigMemberObject>(truss)->worldBounds();
        ASSERT_GT(trussBounds.width(), 100000.0) << "the example's truss runs 12 m along x";
        const QList<DataTagInstance *> placed = tags();
        ASSERT_EQ(placed.size(), 6);
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const QRectF drawn = DrawnBounds::of(placed[i]);
            ASSERT_GT(drawn.width(), 0.0);
            ASSERT_GT(drawn.height(), 0.0);
            EXPECT_FALSE(drawn.intersects(trussBounds)) << "tag " << i << " lies on the truss";
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_FALSE(drawn.intersects(DrawnBounds::of(placed[j]))) << "tags " << j << " and " << i;
        }
        // Clean up for the next case.
        setUpStep([&] {
            QList<UniqueId> gone;
            for (DataTagInstance *tag : placed) {
                tag->clearChildren(&doc);
                gone.append(tag->id());
            }
            doc.removeObjects(gone);
        });
    }
}

// The same style with its offset turned away from the truss: the first
// candidate is clear, so every tag stays exactly at the style's offset.
TEST_F(DataTagRoomTest, ATagWhoseDefaultPlaceIsClearStaysThere)
{
    const UniqueId styleId = madeStyle();
    setUpStep([&] { byId<Asset>(styleId)->setTagDefaultOffset({0.0, 120.0, 0.0}); });
    Ops::TagAllRequest request;
    request.style = byId<Asset>(styleId);
    request.targets = fixtureObjects();
    request.placement = TagPlacement::Offset;
    request.modelScale = kModelScale;
    expectStep("Tag All", [&] { EXPECT_EQ(Ops::tagAll(&doc, request).created, 6); });
    for (const DataTagInstance *tag : tags())
        EXPECT_EQ(tag->tagOffset(), glm::dvec3(0.0, 120.0, 0.0));
}

} // namespace
