// What a sheet viewport says is in its scope: the visible ids of its last
// completed render, however they were last written.
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using namespace VRO;

namespace {

QString idsJson(const QList<UniqueId> &ids)
{
    QJsonArray array;
    for (const UniqueId &id : ids)
        array.append(id.toString());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

Viewport::ScopeSnapshot snapshotOf(const QList<UniqueId> &ids)
{
    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 2;
    for (const UniqueId &id : ids) {
        Viewport::ScopeRecord record;
        record.objectId = id;
        snapshot.records.append(record);
    }
    return snapshot;
}

} // namespace

TEST(ViewportScope, ScopeContainsFollowsEveryWriteOfTheVisibleIds)
{
    registerDocumentTypes();
    Document doc;
    auto *viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
    Attribute *visibleIds = viewport->attributeByName(QStringLiteral("VisibleObjectIds"));
    ASSERT_NE(visibleIds, nullptr);
    const UniqueId a, b, c;
    const UniqueId null = UniqueId::createNull();
    // Without a completed snapshot nothing is in scope, whatever the ids say.
    visibleIds->fromVariant(idsJson({a}));
    EXPECT_FALSE(viewport->scopeContains(a));

    struct Step
    {
        const char *name;
        std::function<void()> write;
        QList<UniqueId> inside;
        QList<UniqueId> outside;
    };
    const Step steps[] = {
        {"a render's snapshot", [&] { viewport->setScopeSnapshot(snapshotOf({a, b})); }, {a, b}, {c, null}},
        {"ids set directly", [&] { viewport->setVisibleObjectIds({c}); }, {c}, {a, b}},
        {"ids read from a file", [&] { visibleIds->fromVariant(idsJson({b})); }, {b}, {a, c}},
        {"the same ids again", [&] { visibleIds->fromVariant(idsJson({b})); }, {b}, {a, c}},
        {"a later snapshot", [&] { viewport->setScopeSnapshot(snapshotOf({a, c})); }, {a, c}, {b}},
        {"damaged text", [&] { visibleIds->fromVariant(QStringLiteral("[\"a\",")); }, {}, {a, b, c}},
        {"no ids", [&] { viewport->setVisibleObjectIds({}); }, {}, {a, b, c}},
        {"ids and nulls from a file",
         [&] { visibleIds->fromVariant(QStringLiteral("[\"%1\",\"x\",3,null]").arg(a.toString())); }, {a}, {b, null}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        // Asked more than once, as every data tag on a sheet asks.
        for (int round = 0; round < 2; ++round) {
            for (const UniqueId &id : step.inside)
                EXPECT_TRUE(viewport->scopeContains(id)) << id.toString().toStdString();
            for (const UniqueId &id : step.outside)
                EXPECT_FALSE(viewport->scopeContains(id)) << id.toString().toStdString();
        }
    }
}
