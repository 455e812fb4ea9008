#include "ui/schema/SchemaEditorDialog.h"

#include "scene/data/organisation/EquipmentSchemaCatalog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace VRO;

namespace {

SchemaCatalog sampleCatalog()
{
    SchemaCatalog catalog;
    AttributeDefinition width;
    width.key = QStringLiteral("width");
    width.label = QStringLiteral("Width");
    AttributeDefinition size;
    size.key = QStringLiteral("size");
    size.label = QStringLiteral("Size");
    size.children.push_back(width);
    catalog.types.push_back({QStringLiteral("Equipment"), QString(), QStringLiteral("Any item"), QString(), {size}});
    catalog.types.push_back({QStringLiteral("Stage Deck"), QStringLiteral("Equipment"), QString(),
                             QStringLiteral("deck"), {width}});
    return catalog;
}

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

TEST(SchemaEditorDialog, ShowsTypesAndKeepsEditedTextsThroughSaving)
{
    QTemporaryDir dir;
    SchemaEditorDialog dialog;
    dialog.setCatalog(sampleCatalog());
    ASSERT_EQ(dialog.typeList()->count(), 2);
    EXPECT_EQ(dialog.typeList()->item(1)->text(), QStringLiteral("Stage Deck (Equipment)"));
    EXPECT_EQ(dialog.currentType(), 0);
    ASSERT_EQ(dialog.attributeTree()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.attributeTree()->topLevelItem(0)->text(2), QStringLiteral("group"));
    EXPECT_EQ(dialog.attributeTree()->topLevelItem(0)->child(0)->text(1), QStringLiteral("width"));
    EXPECT_EQ(dialog.descriptionEdit()->toPlainText(), QStringLiteral("Any item"));
    dialog.descriptionEdit()->setPlainText(QStringLiteral("Everything on the rig"));
    dialog.typeList()->setCurrentRow(1);
    EXPECT_EQ(dialog.behaviourEdit()->toPlainText(), QStringLiteral("deck"));
    dialog.behaviourEdit()->setPlainText(QStringLiteral("deck, legs"));

    const QString path = dir.filePath(QStringLiteral("schema.json"));
    QString error;
    ASSERT_TRUE(dialog.saveFile(path, &error)) << error.toStdString();
    SchemaEditorDialog reopened;
    ASSERT_TRUE(reopened.loadFile(path, &error)) << error.toStdString();
    ASSERT_EQ(reopened.catalog().types.size(), 2u);
    EXPECT_EQ(reopened.catalog().types[0].description, QStringLiteral("Everything on the rig"));
    EXPECT_EQ(reopened.catalog().types[1].behaviour, QStringLiteral("deck, legs"));
}

TEST(SchemaEditorDialog, DamagedFilesLeaveTheCatalogueAlone)
{
    QTemporaryDir dir;
    const QByteArray deep = QByteArray("{\"types\":[{\"name\":\"x\",\"schema\":") + QByteArray(5000, '[')
                            + QByteArray(5000, ']') + "}]}";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool loads;
        size_t types;
    };
    const Case cases[] = {
        {"empty.json", QByteArray(), false, 0},
        {"text.json", "not json at all", false, 0},
        {"truncated.json", "{\"types\":[{\"name\":\"A\"", false, 0},
        {"array.json", "[1,2,3]", false, 0},
        {"no-types.json", "{\"version\":1}", false, 0},
        {"types-not-array.json", "{\"types\":\"A\"}", false, 0},
        {"binary.json", QByteArray("\x00\xff\xfe{", 4), false, 0},
        {"too-deep.json", deep, false, 0},
        {"wrong-kinds.json", "{\"types\":[5,\"x\",{\"name\":7,\"schema\":{\"a\":1}}]}", true, 3},
        {"bad-children.json", "{\"types\":[{\"name\":\"A\",\"schema\":[{\"key\":\"k\",\"children\":7}]}]}", true, 1},
    };
    for (const Case &c : cases) {
        SchemaEditorDialog dialog;
        dialog.setCatalog(sampleCatalog());
        QString error;
        const bool loaded = dialog.loadFile(writeFile(dir, c.name, c.bytes), &error);
        EXPECT_EQ(loaded, c.loads) << c.name;
        EXPECT_EQ(error.isEmpty(), c.loads) << c.name;
        EXPECT_EQ(dialog.catalog().types.size(), c.loads ? c.types : 2u) << c.name;
    }
    SchemaEditorDialog dialog;
    QString error;
    EXPECT_FALSE(dialog.loadFile(dir.filePath(QStringLiteral("missing.json")), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

AttributeDefinition leaf(const char *key)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.label = d.key.toUpper();
    return d;
}

AttributeDefinition group(const char *key, std::vector<AttributeDefinition> children)
{
    AttributeDefinition d = leaf(key);
    d.children = std::move(children);
    return d;
}

QStringList keys(const std::vector<AttributeDefinition> &list)
{
    QStringList out;
    for (const AttributeDefinition &d : list)
        out << (d.children.empty() ? d.key : d.key + "(" + keys(d.children).join(',') + ")");
    return out;
}

// Two types sharing the groups "dmx" and "power".
SchemaCatalog sharedCatalog()
{
    SchemaCatalog catalog;
    catalog.types.push_back({QStringLiteral("Light"), QString(), QString(), QString(),
                             {group("dmx", {leaf("universe")}), group("power", {leaf("watts"), leaf("volts"), leaf("amps")})}});
    catalog.types.push_back({QStringLiteral("Mover"), QString(), QString(), QString(),
                             {leaf("name"), group("wrap", {group("dmx", {leaf("universe")})}), group("power", {leaf("watts")})}});
    return catalog;
}

} // namespace

TEST(SchemaEditorDialog, SharedGroupEditsPropagateToEveryCopyInEveryType)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sharedCatalog());
    // A field added inside a group reaches its copies, nested ones included.
    dialog.selectPath({0, 0});
    dialog.addNodeRelativeToSelection(false, false);
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{0, 1}));
    EXPECT_EQ(keys(dialog.catalog().types[0].schema).value(0), QStringLiteral("dmx(universe,newAttr)"));
    EXPECT_EQ(keys(dialog.catalog().types[1].schema).value(1), QStringLiteral("wrap(dmx(universe,newAttr))"));

    // A top-level attribute propagates nothing; attributes keyed like a group are never replaced.
    SchemaCatalog plain = sharedCatalog();
    plain.types[1].schema.push_back(leaf("dmx"));
    dialog.setCatalog(plain);
    dialog.typeList()->setCurrentRow(1);
    dialog.editNodeFields({0}, leaf("title"));
    EXPECT_EQ(keys(dialog.catalog().types[1].schema),
              (QStringList{"title", "wrap(dmx(universe))", "power(watts)", "dmx"}));
    EXPECT_EQ(keys(dialog.catalog().types[0].schema), (QStringList{"dmx(universe)", "power(watts,volts,amps)"}));

    // Add Group overwrites an existing "newGroup" elsewhere with its content.
    SchemaCatalog older = sharedCatalog();
    older.types[0].schema.push_back(group("newGroup", {leaf("old1"), leaf("old2")}));
    dialog.setCatalog(older);
    dialog.typeList()->setCurrentRow(1);
    dialog.selectPath({});
    dialog.addNodeRelativeToSelection(true, false);
    EXPECT_EQ(keys(dialog.catalog().types[0].schema).value(2), QStringLiteral("newGroup(field1)"));
}

// Renaming the group "dmx" (one child) to "power" makes it the canon of
// "power": the other "power" group shrinks to one child. The rows of its
// old children must not stay around to be edited past the list's end.
TEST(SchemaEditorDialog, AGroupShrunkByPropagationLeavesNoRowPastItsChildren)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sharedCatalog());
    dialog.editNodeFields({0}, leaf("power"));
    EXPECT_EQ(keys(dialog.catalog().types[0].schema), (QStringList{"power(universe)", "power(universe)"}));
    QTreeWidgetItem *second = dialog.attributeTree()->topLevelItem(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->childCount(), 1);

    // Paths that address nothing any more do nothing, whatever the edit.
    const SchemaCatalog before = dialog.catalog();
    struct Edit
    {
        const char *name;
        std::function<void()> run;
    };
    const Edit edits[] = {
        {"insert after", [&] { dialog.insertDefinition(leaf("x"), {1, 2}, false); }},
        {"insert into", [&] { dialog.insertDefinition(leaf("x"), {1, 2}, true); }},
        {"edit", [&] { dialog.editNodeFields({1, 2}, leaf("x")); }},
        {"negative", [&] { dialog.insertDefinition(leaf("x"), {1, -1}, false); }},
        {"deep", [&] { dialog.insertDefinition(leaf("x"), {0, 0, 5, 1}, false); }},
    };
    for (const Edit &e : edits) {
        e.run();
        EXPECT_EQ(keys(dialog.catalog().types[0].schema), keys(before.types[0].schema)) << e.name;
    }
    EXPECT_EQ(dialog.resolve({1, 2}), nullptr);
    EXPECT_EQ(dialog.resolve({}), nullptr);

    // Up at the top and down at the bottom do nothing; otherwise the subtree moves.
    dialog.selectPath({0});
    dialog.onMoveUp();
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{0}));
    dialog.typeList()->setCurrentRow(1);
    dialog.selectPath({2});
    dialog.onMoveDown();
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{2}));
    dialog.onMoveUp();
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{1}));
    EXPECT_EQ(keys(dialog.catalog().types[1].schema).value(1), QStringLiteral("power(universe)"));
    dialog.onDeleteNode();
    EXPECT_EQ(dialog.catalog().types[1].schema.size(), 2u);
    EXPECT_TRUE(dialog.selectedPath().isEmpty());
}

TEST(SchemaEditorDialog, ReturnNeverClosesAndEscapeDiscards)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sharedCatalog());
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

TEST(SchemaEditorDialog, SaveLoadAndSaveAgainGiveTheSameBytes)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.json"));
    const QString second = dir.filePath(QStringLiteral("second.json"));
    SchemaEditorDialog dialog;
    dialog.setCatalog(buildEquipmentSeedCatalog());
    QString error;
    ASSERT_TRUE(dialog.saveFile(first, &error)) << error.toStdString();
    SchemaEditorDialog reopened;
    ASSERT_TRUE(reopened.loadFile(first, &error)) << error.toStdString();
    ASSERT_TRUE(reopened.saveFile(second, &error)) << error.toStdString();
    QFile a(first);
    QFile b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(bytes, b.readAll());
}

TEST(SchemaEditorDialog, ARefusedFileIsReportedInTheLoadFailedBox)
{
    QTemporaryDir dir;
    const QString damaged = writeFile(dir, "damaged.json", "{\"version\":1}");
    const QStringList paths = {damaged, dir.filePath(QStringLiteral("missing.json"))};
    for (const QString &path : paths) {
        SchemaEditorDialog dialog;
        dialog.setCatalog(sampleCatalog());
        QString title;
        QString text;
        QTimer boxPoll;
        QObject::connect(&boxPoll, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
        boxPoll.start(10);
        EXPECT_FALSE(dialog.openFile(path));
        boxPoll.stop();
        EXPECT_EQ(title, QStringLiteral("Load failed")) << path.toStdString();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(dialog.catalog().types.size(), 2u);
    }
}
