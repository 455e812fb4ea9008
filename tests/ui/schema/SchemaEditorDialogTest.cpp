/*
 * Drives SchemaEditorDialog through its widgets, slots and synthetic key and drop events, then
 * compares the catalogue, tree rows, selection and form with expected values. Small builder
 * functions make the catalogues, and keys() flattens a schema into strings so that whole
 * structures can be compared in one line. Much of the checking concerns shared groups: an edit
 * inside a group copies that group over the groups with the same key in every type. Nodes are
 * addressed by index paths within the current type, so a type is chosen before a path, and row
 * pointers are fetched again after edits that rebuild the tree. Message boxes block their caller,
 * so a polling timer has to be running before a call that may open one.
 */
#include "ui/schema/SchemaEditorDialog.h"

#include "scene/data/organisation/EquipmentSchemaCatalog.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "settings/ConfigFile.h"

using namespace VRO;

namespace {

// Two types with a parent link: "Equipment" holds size(width), and "Stage Deck" names it as parent
// and holds a plain width. The initialisers run in the order name, parent, description, behaviour,
// schema. Tests rely on the positions 0 and 1 and on the count of two.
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

// The path is returned even if the file could not be opened, so the caller would then be loading a
// missing file. The file lives only as long as `dir`, which deletes its folder when destroyed.
QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

// Answers every message box that opens while it lives with `answer`,
// noting the last one's title and text.
class BoxAnswerer
{
public:
    // A message box runs its own event loop, and that loop delivers the timer's ticks, so the
    // answer is given from inside the call that is waiting for it. The object must therefore exist
    // before that call. Its scope should end before another one is made, or both would answer the
    // same box.
    explicit BoxAnswerer(QMessageBox::StandardButton answer)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, answer] {
            // Ticks that find no message box on top do nothing, so the timer can run on while
            // other code is busy.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                defaultButton = box->defaultButton();
                ++seen;
                // A box without the wanted standard button gives null here and is ended with the
                // answer as its result code, so the waiting call still returns.
                if (QAbstractButton *b = box->button(answer))
                    b->click();
                else
                    box->done(answer);
            }
        });
        // Every 10 ms is quick enough that a test hardly waits for its box.
        m_poll.start(10);
    }
    QString title;
    QString text;
    // Belongs to the box, which may be gone once the tested call returns, so it is compared with
    // null and not dereferenced.
    QPushButton *defaultButton = nullptr;
    int seen = 0;

private:
    // Declared last and so destroyed first: no tick can arrive after the strings it writes to are
    // gone.
    QTimer m_poll;
};

// Finds a child widget by object name, at any depth. EXPECT is used because ASSERT needs a
// function that returns void, so a wrong name or widget type records a failure and still hands
// null to the caller.
template <typename T>
T *field(const SchemaEditorDialog &dialog, const char *name)
{
    T *w = dialog.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Goes through the type form on one dialog, so later steps depend on the types and names left by
// earlier ones. setText() on a line edit does not emit editingFinished, which is why the
// write-back slot is called by hand after the fields are filled.
TEST(SchemaEditorDialog, TheTypeFormRenamesReparentsAndNamesNewTypes)
{
    SchemaEditorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Schema Editor \u2014 equipment object types (dev)"));
    // With no catalogue set there is no current type, so the form has nothing to edit and is off.
    EXPECT_FALSE(field<QLineEdit>(dialog, "schema-type-name")->isEnabled());
    // Setting a catalogue also selects its first type, which is why the form shows the values of
    // "Equipment" below without a selectType() call.
    dialog.setCatalog(sampleCatalog());
    ASSERT_EQ(dialog.typeList()->count(), 2);
    EXPECT_EQ(dialog.typeList()->item(1)->text(), QStringLiteral("Stage Deck"));
    auto *name = field<QLineEdit>(dialog, "schema-type-name");
    auto *parent = field<QComboBox>(dialog, "schema-type-parent");
    auto *description = field<QLineEdit>(dialog, "schema-type-description");
    EXPECT_EQ(description->text(), QStringLiteral("Any item"));
    // The type itself is no parent choice.
    EXPECT_EQ(parent->count(), 2);
    // Index 0 is the "(none)" entry, so the other types start at index 1.
    EXPECT_EQ(parent->itemText(1), QStringLiteral("Stage Deck"));

    // Renaming carries the name into every child's parent; the behaviour is kept.
    name->setText(QStringLiteral("  Gear "));
    // The spaces around "  Gear " are trimmed on the write, and the child's parent is compared
    // with the trimmed name.
    description->setText(QStringLiteral("Everything on the rig"));
    dialog.onTypeFieldsEdited();
    EXPECT_EQ(dialog.catalog().types[0].name, QStringLiteral("Gear"));
    EXPECT_EQ(dialog.catalog().types[0].description, QStringLiteral("Everything on the rig"));
    EXPECT_EQ(dialog.catalog().types[1].parent, QStringLiteral("Gear"));
    EXPECT_EQ(dialog.catalog().types[1].behaviour, QStringLiteral("deck"));
    EXPECT_EQ(dialog.typeList()->item(0)->text(), QStringLiteral("Gear"));
    // An empty name leaves the name alone.
    name->clear();
    dialog.onTypeFieldsEdited();
    EXPECT_EQ(dialog.catalog().types[0].name, QStringLiteral("Gear"));

    // A parent naming no entry shows "(none)", and the next write clears it.
    SchemaCatalog orphan = sampleCatalog();
    // Breaks the parent link of "Stage Deck" while leaving both types in place.
    orphan.types[1].parent = QStringLiteral("Gone");
    dialog.setCatalog(orphan);
    dialog.selectType(1);
    EXPECT_EQ(parent->currentIndex(), 0);
    EXPECT_EQ(parent->currentText(), QStringLiteral("(none)"));
    dialog.onTypeFieldsEdited();
    EXPECT_TRUE(dialog.catalog().types[1].parent.isEmpty());
    // Choosing an entry in the combo box writes at once, with no slot called by hand. The lookup
    // goes through the item data, which holds the type's name.
    parent->setCurrentIndex(parent->findData(QStringLiteral("Equipment")));
    EXPECT_EQ(dialog.catalog().types[1].parent, QStringLiteral("Equipment"));

    // New types take the first free name.
    dialog.onAddType();
    // Two types existed, so the additions land at 2 and 3, and the second becomes current. "New
    // Type" is taken by then, so the number starts at 2.
    dialog.onAddType();
    EXPECT_EQ(dialog.catalog().types[2].name, QStringLiteral("New Type"));
    EXPECT_EQ(dialog.catalog().types[3].name, QStringLiteral("New Type 2"));
    EXPECT_EQ(dialog.currentTypeName(), QStringLiteral("New Type 2"));
    dialog.selectType(2);
    // Renaming entry 2 frees "New Type" again. The next addition takes that name although "New
    // Type 2" is still in use, so the lookup goes by free names and not by a running counter.
    name->setText(QStringLiteral("Truss"));
    dialog.onTypeFieldsEdited();
    dialog.onAddType();
    EXPECT_EQ(dialog.catalog().types[4].name, QStringLiteral("New Type"));

    // The filter hides rows by any part of the name, ignoring case; the current row stays.
    auto *search = field<QLineEdit>(dialog, "schema-type-search");
    // The blanks around the search text are dropped: " new " still matches "New Type 2" in row 3,
    // while "Gear" in row 0 is hidden.
    search->setText(QStringLiteral(" new "));
    EXPECT_TRUE(dialog.typeList()->item(0)->isHidden());
    EXPECT_FALSE(dialog.typeList()->item(3)->isHidden());
    EXPECT_EQ(dialog.currentTypeName(), QStringLiteral("New Type"));
    search->clear();
    EXPECT_FALSE(dialog.typeList()->item(0)->isHidden());
}

// Each question is answered once with No and once with Yes, and the catalogue size tells whether
// the answer was obeyed. The blocks end one BoxAnswerer before the next starts polling.
TEST(SchemaEditorDialog, RemovingAndSeedingAskFirst)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sampleCatalog());
    {
        BoxAnswerer no(QMessageBox::No);
        dialog.onRemoveType();
        EXPECT_EQ(no.title, QStringLiteral("Remove Type"));
        EXPECT_EQ(no.text, QStringLiteral("Remove object type \"Equipment\"?"));
        // No default button was set on the box. The title and text checked above show that a box
        // did appear, so the null is not just the field's initial value.
        EXPECT_EQ(no.defaultButton, nullptr);
    }
    ASSERT_EQ(dialog.catalog().types.size(), 2u);
    {
        BoxAnswerer yes(QMessageBox::Yes);
        dialog.onRemoveType();
    }
    ASSERT_EQ(dialog.catalog().types.size(), 1u);
    // The child keeps the removed name; the entry that moved up is current.
    EXPECT_EQ(dialog.catalog().types[0].parent, QStringLiteral("Equipment"));
    // Row 0 was removed, so the former row 1 is now row 0 and becomes the current type.
    EXPECT_EQ(dialog.currentTypeName(), QStringLiteral("Stage Deck"));

    {
        BoxAnswerer no(QMessageBox::No);
        dialog.onSeed();
        EXPECT_EQ(no.title, QStringLiteral("Seed Equipment Types"));
        // The count in the question is that of the current catalogue, which is down to one type
        // after the removal.
        EXPECT_EQ(no.text, QStringLiteral("Replace the current 1 type(s) with the seed equipment types?"));
    }
    EXPECT_EQ(dialog.catalog().types.size(), 1u);
    // The expected count is taken from the seed builder, so adding a seed type does not break this
    // test.
    const std::size_t seedTypes = buildEquipmentSeedCatalog().types.size();
    {
        BoxAnswerer yes(QMessageBox::Yes);
        dialog.onSeed();
    }
    EXPECT_EQ(dialog.catalog().types.size(), seedTypes);
    // An empty catalogue is seeded without a question.
    SchemaEditorDialog empty;
    // Needed although no box is expected: an unexpected one would otherwise block the test for
    // good. Here it would be answered No and counted in `seen`.
    BoxAnswerer watch(QMessageBox::No);
    empty.onSeed();
    EXPECT_EQ(watch.seen, 0);
    EXPECT_EQ(empty.catalog().types.size(), seedTypes);
    EXPECT_EQ(empty.typeList()->currentRow(), 0);
}

// Loading is all or nothing: a refused file leaves the two sample types in place and fills the
// error text, while an accepted file replaces them. Wrong kinds of value inside the "types" array
// do not cause a refusal.
TEST(SchemaEditorDialog, DamagedFilesLeaveTheCatalogueAlone)
{
    QTemporaryDir dir;
    // Arrays nested 5000 deep inside an otherwise plausible type entry, so the file has to be
    // refused for its depth.
    const QByteArray deep = QByteArray("{\"types\":[{\"name\":\"x\",\"schema\":") + QByteArray(5000, '[')
                            + QByteArray(5000, ']') + "}]}";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool loads;
        // The number of types after a successful load. It is not used for refused files, where the
        // two types of sampleCatalog() must remain.
        size_t types;
    };
    // The binary case passes its length because the first byte is zero, and a length taken from
    // the C string would give an empty array. In "wrong-kinds.json" the three array entries 5, "x"
    // and an object with a numeric name still give three types. In "bad-children.json" the type
    // survives a "children" value that is no array.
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
    // A new dialog for each file, so a wrongly accepted one cannot spoil the starting state of the
    // next case.
    for (const Case &c : cases) {
        SchemaEditorDialog dialog;
        dialog.setCatalog(sampleCatalog());
        QString error;
        const bool loaded = dialog.loadFile(writeFile(dir, c.name, c.bytes), &error);
        EXPECT_EQ(loaded, c.loads) << c.name;
        // The error text must be empty exactly when the load succeeds, so one comparison covers
        // both directions.
        EXPECT_EQ(error.isEmpty(), c.loads) << c.name;
        EXPECT_EQ(dialog.catalog().types.size(), c.loads ? c.types : 2u) << c.name;
    }
    SchemaEditorDialog dialog;
    QString error;
    EXPECT_FALSE(dialog.loadFile(dir.filePath(QStringLiteral("missing.json")), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// The label is the key in upper case, "watts" giving "WATTS", so a test can see whether a widget
// shows the label or the key.
AttributeDefinition leaf(const char *key)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.label = d.key.toUpper();
    return d;
}

// A group is the same struct as an attribute and differs only in having children. With an empty
// list the result would count as an attribute.
AttributeDefinition group(const char *key, std::vector<AttributeDefinition> children)
{
    AttributeDefinition d = leaf(key);
    d.children = std::move(children);
    return d;
}

// Writes a group as its key with the children in brackets, recursively: wrap holding dmx holding
// universe gives "wrap(dmx(universe))". Only keys, nesting and order take part, so a changed
// label, type or category does not show in these comparisons.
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
    // The copies differ on purpose: "power" has three children in "Light" and one in "Mover", so a
    // propagated copy is visible in either direction. "dmx" sits at the top level in one type and
    // inside "wrap" in the other, which covers nested copies.
    SchemaCatalog catalog;
    catalog.types.push_back({QStringLiteral("Light"), QString(), QString(), QString(),
                             {group("dmx", {leaf("universe")}), group("power", {leaf("watts"), leaf("volts"), leaf("amps")})}});
    catalog.types.push_back({QStringLiteral("Mover"), QString(), QString(), QString(),
                             {leaf("name"), group("wrap", {group("dmx", {leaf("universe")})}), group("power", {leaf("watts")})}});
    return catalog;
}

// Selects the node at `path` and writes the node form back with a new key
// and label, as leaving the key field does.
void editNode(SchemaEditorDialog &dialog, const QList<int> &path, const QString &key)
{
    // The selection comes first because the form writes to the selected node. If the path
    // addresses nothing, the write-back that follows must change nothing.
    dialog.selectPath(path);
    dialog.findChild<QLineEdit *>(QStringLiteral("schema-node-key"))->setText(key);
    dialog.findChild<QLineEdit *>(QStringLiteral("schema-node-label"))->setText(key.toUpper());
    dialog.onNodeFieldsEdited();
}

} // namespace

// Covers which edits spread to groups with the same key and which stay local. The expected strings
// are read with value(), which gives an empty string past the end, so a list that is too short
// fails the comparison instead of stopping the run.
TEST(SchemaEditorDialog, SharedGroupEditsPropagateToEveryCopyInEveryType)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sharedCatalog());
    // A field added inside a group reaches its copies, nested ones included.
    dialog.selectPath({0, 0});
    // The first argument chooses between a group and an attribute. With the group "dmx" selected,
    // the new attribute goes inside it after "universe", hence the path {0, 1}.
    dialog.addNodeRelativeToSelection(false, false);
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{0, 1}));
    EXPECT_EQ(keys(dialog.catalog().types[0].schema).value(0), QStringLiteral("dmx(universe,newAttr)"));
    EXPECT_EQ(keys(dialog.catalog().types[1].schema).value(1), QStringLiteral("wrap(dmx(universe,newAttr))"));

    // A top-level attribute propagates nothing; attributes keyed like a group are never replaced.
    SchemaCatalog plain = sharedCatalog();
    // Puts a plain attribute "dmx" beside the group of that key nested in "wrap".
    plain.types[1].schema.push_back(leaf("dmx"));
    dialog.setCatalog(plain);
    dialog.typeList()->setCurrentRow(1);
    // The edited node is outside any group. The unequal "power" groups, one child here and three
    // in "Light", would become equal if this edit propagated by mistake.
    editNode(dialog, {0}, QStringLiteral("title"));
    EXPECT_EQ(keys(dialog.catalog().types[1].schema),
              (QStringList{"title", "wrap(dmx(universe))", "power(watts)", "dmx"}));
    EXPECT_EQ(keys(dialog.catalog().types[0].schema), (QStringList{"dmx(universe)", "power(watts,volts,amps)"}));

    // Add Group overwrites an existing "newGroup" elsewhere with its content.
    SchemaCatalog older = sharedCatalog();
    older.types[0].schema.push_back(group("newGroup", {leaf("old1"), leaf("old2")}));
    dialog.setCatalog(older);
    dialog.typeList()->setCurrentRow(1);
    // With nothing selected the group is added at the top level of "Mover". Its fresh content
    // "field1" then replaces "old1" and "old2" in the "newGroup" of "Light".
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
    // Both top-level nodes of "Light" now have the key "power", so the second loses watts, volts
    // and amps and takes over the single child "universe".
    editNode(dialog, {0}, QStringLiteral("power"));
    EXPECT_EQ(keys(dialog.catalog().types[0].schema), (QStringList{"power(universe)", "power(universe)"}));
    // The row count is read from the tree itself, because correct data with old rows left in place
    // would still let a user select a child that no longer exists.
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
    // {1, 2} was the path of "amps" until the group shrank to one child. {0, 0, 5, 1} descends
    // through "universe", which has no children. A path has to be checked at every level before it
    // is used as an index.
    const Edit edits[] = {
        {"insert after", [&] { dialog.insertDefinition(leaf("x"), {1, 2}, false); }},
        {"insert into", [&] { dialog.insertDefinition(leaf("x"), {1, 2}, true); }},
        {"edit", [&] { editNode(dialog, {1, 2}, QStringLiteral("x")); }},
        {"negative", [&] { dialog.insertDefinition(leaf("x"), {1, -1}, false); }},
        {"deep", [&] { dialog.insertDefinition(leaf("x"), {0, 0, 5, 1}, false); }},
        {"drop past", [&] { dialog.moveNodeFromDrop("[1,2]", nullptr, 3); }},
    };
    for (const Edit &e : edits) {
        e.run();
        EXPECT_EQ(keys(dialog.catalog().types[0].schema), keys(before.types[0].schema)) << e.name;
    }
    EXPECT_EQ(dialog.resolve({1, 2}), nullptr);
    // The empty path stands for the top-level list and not for a node, so it resolves to null as
    // well.
    EXPECT_EQ(dialog.resolve({}), nullptr);

    // Up at the top and down at the bottom do nothing; otherwise the subtree moves.
    dialog.selectPath({0});
    dialog.onMoveUp();
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{0}));
    dialog.typeList()->setCurrentRow(1);
    dialog.selectPath({2});
    dialog.onMoveDown();
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{2}));
    // From index 2 "power" changes places with "wrap", and the selection follows it to 1. Its
    // child is "universe" because the earlier rename reached this type too.
    dialog.onMoveUp();
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{1}));
    EXPECT_EQ(keys(dialog.catalog().types[1].schema).value(1), QStringLiteral("power(universe)"));
    dialog.onDeleteNode();
    EXPECT_EQ(dialog.catalog().types[1].schema.size(), 2u);
    // After a deletion nothing is selected, so a second Delete cannot hit the neighbour that moved
    // into the gap.
    EXPECT_TRUE(dialog.selectedPath().isEmpty());
}

// In a plain QDialog, Return presses the default button, which could close the editor in the
// middle of typing. These checks keep that from happening both on the dialog itself and from
// within a field.
TEST(SchemaEditorDialog, ReturnNeverClosesAndEscapeDiscards)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sharedCatalog());
    // The dialog has to be shown, because visibility is what tells open from closed here: result()
    // is 0 both before closing and after a rejection.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    // Return in a field finishes that field's editing, and only that.
    auto *name = field<QLineEdit>(dialog, "schema-type-name");
    name->setText(QStringLiteral("Fixture"));
    // A line edit ends its editing on Return and then lets the key travel on to its parent, so the
    // dialog has to swallow it. This time the slot is reached through the widget's signal and not
    // called by hand.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(dialog.catalog().types[0].name, QStringLiteral("Fixture"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

// Anything the loader dropped or the writer reordered would make the second file differ from the
// first. Comparing bytes also covers fields that keys() does not look at.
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
    // Guards against two files that are equal only because both are almost empty.
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(bytes, b.readAll());
}

// openFile() is the route that talks to the user, while loadFile() only hands back an error text.
// One path has valid JSON without types and the other has no file behind it, and both must end in
// the same box with the catalogue unchanged.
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
        // The box blocks openFile() until it is closed, so this handler runs from the box's own
        // event loop and must close it. The captured strings are declared before the timer and
        // therefore outlive it.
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

TEST(SchemaEditorDialog, TheNodeFormShowsAndWritesBackANode)
{
    SchemaCatalog catalog = sharedCatalog();
    // Points into the vectors of the local catalogue, so no node may be added or removed while it
    // is in use. The catalogue is handed to the dialog only after these changes.
    AttributeDefinition &amps = catalog.types[0].schema[1].children[2];
    amps.quantity = QuantityKind::Current;
    amps.type = AttributeType::Float;
    catalog.types[0].schema[1].quantity = QuantityKind::Power;
    // Without a label the tree has to fall back to the key, so "power" is expected in lower case
    // and not "POWER".
    catalog.types[0].schema[1].label.clear();
    SchemaEditorDialog dialog;
    dialog.setCatalog(catalog);
    QTreeWidgetItem *power = dialog.attributeTree()->topLevelItem(1);
    ASSERT_NE(power, nullptr);
    // Columns: a group shows "Group", no shape, its stored quantity; no label shows the key.
    EXPECT_EQ(power->text(0), QStringLiteral("power"));
    EXPECT_EQ(power->text(1), QStringLiteral("Group"));
    EXPECT_EQ(power->text(2), QString());
    EXPECT_EQ(power->text(3), QStringLiteral("Power"));
    EXPECT_EQ(power->child(2)->text(1), QStringLiteral("Float"));
    EXPECT_EQ(power->child(2)->text(2), QStringLiteral("Single"));
    EXPECT_EQ(power->child(2)->text(3), QStringLiteral("Current"));
    // "watts" has no quantity set, and its column stays blank.
    EXPECT_EQ(power->child(0)->text(3), QString());

    auto *key = field<QLineEdit>(dialog, "schema-node-key");
    auto *label = field<QLineEdit>(dialog, "schema-node-label");
    auto *type = field<QComboBox>(dialog, "schema-node-type");
    auto *options = field<QLineEdit>(dialog, "schema-node-options");
    auto *defaultValue = field<QLineEdit>(dialog, "schema-node-default");
    // Looks the button up by its visible text, so changing a caption makes the lookup return null.
    // The cast on the last line gives both returns the same type, which the lambda's deduced
    // return type requires.
    auto button = [&dialog](const QString &text) {
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    // No selection: the node buttons and fields are off; Add Attribute never is.
    EXPECT_FALSE(key->isEnabled());
    ASSERT_NE(button(QStringLiteral("Delete")), nullptr);
    EXPECT_FALSE(button(QStringLiteral("Delete"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("Add Attribute"))->isEnabled());

    // A group disables the attribute-only fields and enables the category.
    dialog.selectPath({1});
    EXPECT_TRUE(key->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("Delete"))->isEnabled());
    EXPECT_FALSE(type->isEnabled());
    EXPECT_FALSE(options->isEnabled());
    QCheckBox *categoryBox = nullptr;
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        if (box->text() == QStringLiteral("Category (own section)"))
            categoryBox = box;
    // From here the box is used without further checks, so a changed caption has to stop the test
    // at this point.
    ASSERT_NE(categoryBox, nullptr);
    EXPECT_TRUE(categoryBox->isEnabled());
    // Ticking the box writes to the catalogue at once, without onNodeFieldsEdited(). The whole
    // group is copied, so "power" in "Mover" also gains volts and amps here.
    categoryBox->setChecked(true);
    EXPECT_TRUE(dialog.catalog().types[0].schema[1].category);
    // The category of a shared group reaches its other copies.
    EXPECT_TRUE(dialog.catalog().types[1].schema[2].category);

    // An attribute: options keep only the non-empty trimmed pieces; a cleared default stores none.
    dialog.selectPath({1, 2});
    EXPECT_FALSE(categoryBox->isEnabled());
    EXPECT_EQ(type->currentText(), QStringLiteral("Float"));
    // The entry is found by the enum value in its data, so the order and wording of the list do
    // not matter.
    type->setCurrentIndex(type->findData(int(AttributeType::Text)));
    // Split at the commas, the pieces are " a", " ", "b ", "", "c" and "". Trimming them and
    // dropping the empty ones leaves a, b and c.
    options->setText(QStringLiteral(" a, ,b ,,c,"));
    defaultValue->setText(QStringLiteral("b"));
    label->setText(QStringLiteral("Amperes"));
    dialog.onNodeFieldsEdited();
    const AttributeDefinition &edited = dialog.catalog().types[0].schema[1].children[2];
    EXPECT_EQ(edited.options, (QList<QVariant>{"a", "b", "c"}));
    EXPECT_EQ(edited.defaultValue.toString(), QStringLiteral("b"));
    EXPECT_EQ(edited.type, AttributeType::Text);
    EXPECT_EQ(dialog.attributeTree()->currentItem()->text(0), QStringLiteral("Amperes"));
    // An empty field must be stored as an invalid QVariant, which keeps "no default" apart from a
    // default that is an empty string.
    defaultValue->clear();
    dialog.onNodeFieldsEdited();
    EXPECT_FALSE(dialog.catalog().types[0].schema[1].children[2].defaultValue.isValid());
    // Leaving the node and coming back fills the form from the catalogue again, so the options now
    // appear in their tidy form and not as they were typed.
    dialog.selectPath({0});
    dialog.selectPath({1, 2});
    EXPECT_EQ(options->text(), QStringLiteral("a, b, c"));
    EXPECT_TRUE(defaultValue->text().isEmpty());

    // Typing in the description writes back at once and keeps the editor's text as typed.
    auto *description = field<QPlainTextEdit>(dialog, "schema-node-description");
    // Setting the text emits the change signal, which triggers the write. The copy in "Mover" has
    // three children afterwards, and the selection must survive whatever the write refreshes.
    description->setPlainText(QStringLiteral("Current drawn"));
    EXPECT_EQ(dialog.catalog().types[0].schema[1].children[2].desc, QStringLiteral("Current drawn"));
    EXPECT_EQ(dialog.catalog().types[1].schema[2].children.size(), 3u);
    EXPECT_EQ(description->toPlainText(), QStringLiteral("Current drawn"));
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{1, 2}));
}

// Switching types rebuilds the tree, so expansion has to be remembered outside the rows. Because
// of the rebuild, items are fetched again by index after each switch and the first pointer is not
// reused.
TEST(SchemaEditorDialog, ACollapsedGroupStaysCollapsedAcrossTypes)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sharedCatalog());
    QTreeWidgetItem *dmx = dialog.attributeTree()->topLevelItem(0);
    EXPECT_TRUE(dmx->isExpanded());
    dialog.attributeTree()->collapseItem(dmx);
    dialog.selectType(1);
    dialog.selectType(0);
    EXPECT_FALSE(dialog.attributeTree()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(dialog.attributeTree()->topLevelItem(1)->isExpanded());
    // Moves keep it collapsed: the set holds key paths.
    dialog.selectPath({0});
    // "dmx" goes from row 0 to row 1. A state stored by index would now collapse "power" instead.
    dialog.onMoveDown();
    EXPECT_FALSE(dialog.attributeTree()->topLevelItem(1)->isExpanded());
    dialog.attributeTree()->expandItem(dialog.attributeTree()->topLevelItem(1));
    dialog.selectType(1);
    dialog.selectType(0);
    EXPECT_TRUE(dialog.attributeTree()->topLevelItem(1)->isExpanded());
}

namespace {

// Plays a drag entering and dropping on the tree without a real mouse. With `on` null it aims near
// the lower left corner, which is empty space only while the rows do not reach that far down. The
// dialog must be laid out, or the row rectangles mean nothing.
void dropOnTree(SchemaEditorDialog &dialog, const QString &format, const QByteArray &payload, QTreeWidgetItem *on)
{
    QTreeWidget *tree = dialog.attributeTree();
    const QPoint at = on ? tree->visualItemRect(on).center() : QPoint(5, tree->viewport()->height() - 3);
    QMimeData data;
    data.setData(format, payload);
    // The enter event goes first, as in a real drag, and both go to the viewport because that is
    // the widget which receives drops in a scroll area. sendEvent() returns after handling, so the
    // MIME data on the stack lives long enough.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
}

} // namespace

// Nodes with the same key are merged into one entry with a count, across types and at any depth.
// "DMX" reaches 2 through the top-level group in "Light" and the one nested in "wrap".
TEST(SchemaEditorDialog, ThePaletteCountsSortsAndFiltersEveryKey)
{
    SchemaCatalog catalog = sharedCatalog();
    catalog.types[1].schema[0].desc = QStringLiteral("Shown name");
    SchemaEditorDialog dialog;
    dialog.setCatalog(catalog);
    const QString dot = QStringLiteral("  \u00b7  ");
    EXPECT_EQ(listTexts(dialog.groupsPalette()),
              (QStringList{"DMX" + dot + "\u00d72", "POWER" + dot + "\u00d72", "WRAP" + dot + "\u00d71"}));
    // "universe" occurs twice, "watts" twice; the rest once.
    EXPECT_EQ(listTexts(dialog.attributesPalette()),
              (QStringList{"AMPS" + dot + "Text" + dot + "\u00d71", "NAME" + dot + "Text" + dot + "\u00d71",
                           "UNIVERSE" + dot + "Text" + dot + "\u00d72", "VOLTS" + dot + "Text" + dot + "\u00d71",
                           "WATTS" + dot + "Text" + dot + "\u00d72"}));
    EXPECT_EQ(dialog.attributesPalette()->item(1)->toolTip(), QStringLiteral("name \u2014 used 1\u00d7\nShown name"));
    // In alphabetical order row 2 is "UNIVERSE". Sorting by count moves it to row 0, so the
    // selection has to be restored by key and not by row.
    dialog.attributesPalette()->setCurrentRow(2);

    auto *sort = field<QComboBox>(dialog, "schema-palette-sort");
    // Index 1 sorts by use, highest count first. "UNIVERSE" and "WATTS" tie at 2 and stay in
    // alphabetical order.
    sort->setCurrentIndex(1);
    EXPECT_EQ(listTexts(dialog.attributesPalette()).mid(0, 2),
              (QStringList{"UNIVERSE" + dot + "Text" + dot + "\u00d72", "WATTS" + dot + "Text" + dot + "\u00d72"}));
    // The current entry stays current across rebuilds while it is listed.
    EXPECT_EQ(dialog.attributesPalette()->currentItem()->data(Qt::UserRole + 1).toString(), QStringLiteral("universe"));

    // The search matches the key as well as the label, ignoring case.
    SchemaCatalog labelled = catalog;
    // Changes only the label in "Light", while "Mover" keeps "WATTS". The merged entry shows the
    // first one found, and since "Consumption" does not contain "wat", the match below must come
    // from the key.
    labelled.types[0].schema[1].children[0].label = QStringLiteral("Consumption");
    dialog.setCatalog(labelled);
    field<QLineEdit>(dialog, "schema-palette-search")->setText(QStringLiteral(" WAT"));
    EXPECT_EQ(listTexts(dialog.attributesPalette()), (QStringList{"Consumption" + dot + "Text" + dot + "\u00d72"}));
    // The payload is the compact map form of the representative.
    EXPECT_EQ(dialog.attributesPalette()->item(0)->data(Qt::UserRole).toString().toStdString(),
              "{\"key\":\"watts\",\"label\":\"Consumption\",\"type\":\"text\"}");
}

// Keys and labels come from loaded files; whatever they hold is shown as it
// stands, placeholders included.
TEST(SchemaEditorDialog, PaletteEntriesShowKeysAndLabelsAsTheyStand)
{
    AttributeDefinition percent;
    percent.key = QStringLiteral("load%1");
    percent.label = QStringLiteral("Load %2");
    AttributeDefinition bare;
    // No label is set, so the entry shows the key itself. The definition is listed twice in one
    // type, which counts as two uses.
    bare.key = QStringLiteral("%2x");
    SchemaCatalog catalog;
    catalog.types.push_back({QStringLiteral("Equipment"), QString(), QString(), QString(), {percent, bare, bare}});
    SchemaEditorDialog dialog;
    dialog.setCatalog(catalog);
    const QString dot = QStringLiteral("  \u00b7  ");
    ASSERT_EQ(listTexts(dialog.attributesPalette()),
              (QStringList{"%2x" + dot + "Text" + dot + "\u00d72", "Load %2" + dot + "Text" + dot + "\u00d71"}));
    // Without a description the tooltip ends after the count, with no empty second line.
    EXPECT_EQ(dialog.attributesPalette()->item(0)->toolTip(), QStringLiteral("%2x \u2014 used 2\u00d7"));
    EXPECT_EQ(dialog.attributesPalette()->item(1)->toolTip(), QStringLiteral("load%1 \u2014 used 1\u00d7"));
}

// Bad payloads come first and must leave the catalogue as it was, then valid drops build on one
// another in the same dialog. Reordering the later steps changes the paths and the expected lists.
TEST(SchemaEditorDialog, DropsInsertOrMoveAndRefuseWhatIsNotOurs)
{
    SchemaEditorDialog dialog;
    dialog.setCatalog(sharedCatalog());
    // The size and show() give the rows real rectangles and leave free space below them, and
    // dropOnTree() needs both.
    dialog.resize(1040, 700);
    dialog.show();
    QTreeWidget *tree = dialog.attributeTree();

    // Hostile or malformed payloads change nothing and do not crash.
    struct Hostile
    {
        const char *name;
        QString format;
        QByteArray payload;
    };
    const QString attr = QStringLiteral("application/x-vro-attrdef");
    const QString node = QStringLiteral("application/x-vro-schemanode");
    // Some of these are valid JSON and still have to be refused: a blank key, a key of 5 MiB, the
    // fraction 0.5, which must not be cut down to index 0, and 1e300, which fits no integer. The
    // binary entry passes its length of 8 because it starts with a zero byte. The last entry has
    // good content under a foreign format.
    const Hostile hostile[] = {
        {"attr empty", attr, QByteArray()},
        {"attr not json", attr, "{key:"},
        {"attr array", attr, "[1,2]"},
        {"attr no key", attr, "{\"label\":\"L\"}"},
        {"attr key not text", attr, "{\"key\":5}"},
        {"attr blank key", attr, "{\"key\":\"  \"}"},
        {"attr binary", attr, QByteArray("\x00\xff{\"key\"", 8)},
        {"attr too deep", attr, QByteArray(3000, '[') + QByteArray(3000, ']')},
        {"attr huge", attr, "{\"key\":\"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}"},
        {"node empty", node, QByteArray()},
        {"node object", node, "{\"0\":1}"},
        {"node text", node, "[\"a\"]"},
        {"node fraction", node, "[0.5]"},
        {"node negative", node, "[-1]"},
        {"node huge index", node, "[1e300]"},
        {"node past the end", node, "[9,9]"},
        {"node empty path", node, "[]"},
        {"plain text", QStringLiteral("text/plain"), "{\"key\":\"x\"}"},
    };
    const SchemaCatalog before = dialog.catalog();
    for (const Hostile &h : hostile) {
        // Each payload is tried on a group row and on empty space, since the two choose different
        // insertion points.
        dropOnTree(dialog, h.format, h.payload, tree->topLevelItem(1));
        dropOnTree(dialog, h.format, h.payload, nullptr);
        EXPECT_EQ(keys(dialog.catalog().types[0].schema), keys(before.types[0].schema)) << h.name;
        EXPECT_EQ(keys(dialog.catalog().types[1].schema), keys(before.types[1].schema)) << h.name;
        // The rows are counted as well, because the tree widget could add one of its own while the
        // catalogue stays the same.
        EXPECT_EQ(tree->topLevelItemCount(), 2) << h.name;
    }

    // A palette group dropped on empty space is appended with its subtree and selected.
    dropOnTree(dialog, attr, "{\"children\":[{\"key\":\"kg\"}],\"key\":\"weight\"}", nullptr);
    EXPECT_EQ(keys(dialog.catalog().types[0].schema).value(2), QStringLiteral("weight(kg)"));
    EXPECT_EQ(dialog.selectedPath(), (QList<int>{2}));
    // An attribute dropped on a group lands inside it, and in every copy of it.
    dropOnTree(dialog, attr, "{\"key\":\"phase\"}", tree->topLevelItem(1));
    // The whole group is copied, so "Mover" receives volts and amps together with "phase".
    EXPECT_EQ(keys(dialog.catalog().types[0].schema).value(1), QStringLiteral("power(watts,volts,amps,phase)"));
    EXPECT_EQ(keys(dialog.catalog().types[1].schema).value(2), QStringLiteral("power(watts,volts,amps,phase)"));

    // Node drags offer the copy action only, yet the node moves.
    struct Move
    {
        const char *name;
        QByteArray source;
        // The path of the row dropped on; empty means no row, passed on as null.
        QList<int> target;
        // Follows Qt's drop indicator values: 0 is on the row, 1 above it, 2 below it and 3 on the
        // empty viewport.
        int position;
        QStringList top;
        QList<int> selected;
    };
    // The moves run in order on one dialog, so each row starts from the list the previous one
    // left. In the first, dmx goes below index 2, which is slot 3; taking it out of slot 0 shifts
    // that to 2, where it ends up selected. The last two are refused, since a node cannot become
    // its own neighbour or descendant.
    const Move moves[] = {
        {"first below third", "[0]", {2}, 2, {"power", "weight", "dmx"}, {2}},
        {"onto empty space", "[0]", {}, 3, {"weight", "dmx", "power"}, {2}},
        {"above the first", "[2]", {0}, 1, {"power", "weight", "dmx"}, {0}},
        {"onto itself", "[1]", {1}, 0, {"power", "weight", "dmx"}, {}},
        {"inside itself", "[0]", {0, 2}, 2, {"power", "weight", "dmx"}, {}},
    };
    for (const Move &m : moves) {
        // Clearing the selection first lets a refused move be recognised by a selection that is
        // still empty.
        dialog.selectPath({});
        QTreeWidgetItem *target = nullptr;
        // Each row carries its index path as a variant list, and the target is found by comparing
        // that. The search is repeated for every move because the rows may have been replaced by
        // the one before.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (!m.target.isEmpty() && (*it)->data(0, Qt::UserRole) == QVariant(QVariantList(m.target.begin(), m.target.end())))
                target = *it;
        dialog.moveNodeFromDrop(m.source, target, m.position);
        QStringList top;
        for (const AttributeDefinition &d : dialog.catalog().types[0].schema)
            top << d.key;
        EXPECT_EQ(top, m.top) << m.name;
        EXPECT_EQ(dialog.selectedPath(), m.selected) << m.name;
    }
    // A node dragged into a group goes to its end.
    dialog.moveNodeFromDrop("[2,0]", tree->topLevelItem(1), 0);
    EXPECT_EQ(keys(dialog.catalog().types[0].schema),
              (QStringList{"power(watts,volts,amps,phase)", "weight(kg,universe)", "dmx"}));
}

// The last file path passes from one dialog to the next through the settings file, while the
// catalogue itself does not. The inner block destroys the first dialog before the second is made.
TEST(SchemaEditorDialog, FilesAreRememberedAndTheCatalogueCopiesAsJson)
{
    QTemporaryDir dir;
    // Removes what earlier runs stored, so the first dialog shows its defaults. The temporary
    // QSettings object writes the change out when it is destroyed at the end of this statement.
    QSettings(configFilePath(), QSettings::IniFormat).remove(QStringLiteral("SchemaEditor"));
    {
        SchemaEditorDialog dialog;
        EXPECT_EQ(dialog.saveAsStart(), QStringLiteral("equipment-schemas.json"));
        EXPECT_TRUE(dialog.loadStartFolder().isEmpty());
        dialog.setCatalog(sampleCatalog());
        const QString path = dir.filePath(QStringLiteral("sub.json"));
        QString error;
        ASSERT_TRUE(dialog.saveFile(path, &error)) << error.toStdString();
        EXPECT_EQ(dialog.currentFile(), path);
        // A folder cannot be written: the current file stays.
        EXPECT_FALSE(dialog.saveFile(dir.path(), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(dialog.currentFile(), path);
        dialog.onCopyJson();
        EXPECT_EQ(QApplication::clipboard()->text(), dialog.catalog().toJson());
        EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("\"types\"")));
    }
    // The next dialog opens empty but starts its file dialogs at the remembered file.
    SchemaEditorDialog next;
    // Only the path is remembered, so a load is still needed to bring the types back.
    EXPECT_TRUE(next.catalog().types.empty());
    EXPECT_EQ(next.saveAsStart(), dir.filePath(QStringLiteral("sub.json")));
    EXPECT_EQ(next.loadStartFolder(), QFileInfo(dir.path()).absoluteFilePath());
    QString error;
    ASSERT_TRUE(next.loadFile(dir.filePath(QStringLiteral("sub.json")), &error));
    EXPECT_EQ(next.catalog().types.size(), 2u);
    EXPECT_EQ(next.currentFile(), dir.filePath(QStringLiteral("sub.json")));
}

// Structural edits from the node buttons, each from a fresh catalogue: what
// the current type's tree and the other type hold afterwards, and which node
// is selected.
TEST(SchemaEditorDialog, NodeButtonsEditTheTreeAndKeepSharedGroupsEqual)
{
    struct Case
    {
        const char *name;
        // Index of the current type: 0 is "Light" and 1 is "Mover".
        int type;
        QList<int> selected;
        std::function<void(SchemaEditorDialog &)> edit;
        QStringList light;
        QStringList mover;
        QList<int> selectedAfter;
    };
    // The untouched key lists of sharedCatalog(), used wherever an edit must leave that type
    // alone. A change to sharedCatalog() has to be repeated here.
    const QStringList light = {"dmx(universe)", "power(watts,volts,amps)"};
    const QStringList mover = {"name", "wrap(dmx(universe))", "power(watts)"};
    // The nearest group left on the edited path decides what is copied. Deleting "universe" under
    // wrap and dmx leaves "dmx" childless and so no longer a group, which makes "wrap" the one
    // copied and leaves "dmx" in "Light" alone. Moving the top-level "power" of "Mover" copies
    // that group itself, so the three children in "Light" shrink to "watts".
    const Case cases[] = {
        {"add attribute, nothing selected", 0, {}, [](SchemaEditorDialog &d) { d.onAddAttribute(); },
         {"dmx(universe)", "power(watts,volts,amps)", "newAttr"}, mover, {2}},
        {"add attribute after a top-level node", 1, {0}, [](SchemaEditorDialog &d) { d.onAddAttribute(); },
         light, {"name", "newAttr", "wrap(dmx(universe))", "power(watts)"}, {1}},
        {"add child turns an attribute into a group", 1, {0}, [](SchemaEditorDialog &d) { d.onAddChild(); },
         light, {"name(newAttr)", "wrap(dmx(universe))", "power(watts)"}, {0, 0}},
        {"add child to a nested shared group reaches its copy", 1, {1, 0},
         [](SchemaEditorDialog &d) { d.onAddChild(); }, {"dmx(universe,newAttr)", "power(watts,volts,amps)"},
         {"name", "wrap(dmx(universe,newAttr))", "power(watts)"}, {1, 0, 1}},
        // The nearest group on the path is the new group itself, so the
        // enclosing group's copies stay as they were.
        {"add group after a nested attribute", 0, {1, 0}, [](SchemaEditorDialog &d) { d.onAddGroup(); },
         {"dmx(universe)", "power(watts,newGroup(field1),volts,amps)"}, mover, {1, 1}},
        {"delete the only child of a top-level group propagates nothing", 0, {0, 0},
         [](SchemaEditorDialog &d) { d.onDeleteNode(); }, {"dmx", "power(watts,volts,amps)"}, mover, {}},
        {"delete inside an enclosing group copies the enclosing group", 1, {1, 0, 0},
         [](SchemaEditorDialog &d) { d.onDeleteNode(); }, light, {"name", "wrap(dmx)", "power(watts)"}, {}},
        {"move down swaps with the next sibling and propagates", 0, {1, 0},
         [](SchemaEditorDialog &d) { d.onMoveDown(); }, {"dmx(universe)", "power(volts,watts,amps)"},
         {"name", "wrap(dmx(universe))", "power(volts,watts,amps)"}, {1, 1}},
        {"move up at the top does nothing", 0, {0}, [](SchemaEditorDialog &d) { d.onMoveUp(); }, light, mover, {0}},
        {"move down at the end does nothing", 0, {1, 2}, [](SchemaEditorDialog &d) { d.onMoveDown(); }, light, mover,
         {1, 2}},
        {"move up a top-level group makes it the canon of its key", 1, {2},
         [](SchemaEditorDialog &d) { d.onMoveUp(); }, {"dmx(universe)", "power(watts)"},
         {"name", "power(watts)", "wrap(dmx(universe))"}, {1}},
        {"a drag out of a shared group leaves its other copies alone", 0, {},
         [](SchemaEditorDialog &d) { d.moveNodeFromDrop("[1,0]", nullptr, 3); },
         {"dmx(universe)", "power(volts,amps)", "watts"}, mover, {2}},
        {"a drag down inside one list corrects the index", 0, {},
         [](SchemaEditorDialog &d) {
             // Looked up inside the lambda because the row exists only once the loop below has
             // created and filled its dialog.
             QTreeWidgetItem *amps = d.attributeTree()->topLevelItem(1)->child(2);
             // Dropping above "amps" means slot 2. Taking "watts" out of slot 0 moves that to 1,
             // giving volts, watts, amps; without the correction it would land after "amps".
             d.moveNodeFromDrop("[1,0]", amps, 1);
         },
         {"dmx(universe)", "power(volts,watts,amps)"}, {"name", "wrap(dmx(universe))", "power(volts,watts,amps)"},
         {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SchemaEditorDialog dialog;
        dialog.setCatalog(sharedCatalog());
        // The type is chosen before the path, because the path is looked up in the current type's
        // tree.
        dialog.selectType(c.type);
        dialog.selectPath(c.selected);
        // Stops here if the starting path does not exist, since the edit would then act on a
        // different selection from the one the case describes.
        ASSERT_EQ(dialog.selectedPath(), c.selected);
        c.edit(dialog);
        EXPECT_EQ(keys(dialog.catalog().types[0].schema), c.light);
        EXPECT_EQ(keys(dialog.catalog().types[1].schema), c.mover);
        EXPECT_EQ(dialog.selectedPath(), c.selectedAfter);
    }
}
