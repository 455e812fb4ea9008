// The fixture and truss pickers: which library items they offer, how they
// rank a query, the keyboard, the choice signals and the thumbnail batches.
#include "library/DocumentSource.h"
#include "library/GenericTrussLibrary.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryOps.h"
#include "library/LibrarySource.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/UserLibraryStore.h"
#include "tools/PlacementTools.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "ui/pickers/PickerConnections.h"
#include "ui/pickers/TrussPickerPopup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QScreen>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace VRO;

namespace {

// The geometry `truss` uses by default. Its name, F34, differs from the item names in the tests,
// which lets them tell the profile's name from the item's.
const QString kProfile = QStringLiteral(
    R"({"kind":"truss-profile","name":"F34","shape":"Square","width":290,"height":290,"chordDiameter":50,"length":2000})");

// One row of a fake library. The tests fill it with positional braces, so reordering the fields
// would silently swap strings that all have the same type.
struct FakeItem
{
    QString id;
    QString name;
    QString type;
    QString folder;
    QString geometry;
};

// A source over a fixed listing that counts the thumbnails asked of it.
class FakeSource : public LibrarySource
{
public:
    // The parameters share the members' names: in each initialiser the outer name is the member
    // and the inner one the parameter, so the move takes from the parameter.
    FakeSource(const QString &id, QList<FakeItem> listing, bool importable = true)
        : id(id)
        , listing(std::move(listing))
        , importable(importable)
    {
    }
    QString sourceId() const override { return id; }
    QString displayName() const override { return id; }
    // Names each folder once, in order of first appearance. The root is left out, because its
    // items are reached by passing an empty folder to `items`.
    QStringList folders() const override
    {
        QStringList list;
        for (const FakeItem &item : listing)
            if (!item.folder.isEmpty() && !list.contains(item.folder))
                list << item.folder;
        return list;
    }
    // Matches the folder string exactly, so a parent folder does not return what its subfolders
    // hold. An empty string returns the root items.
    QList<LibraryItem> items(const QString &folder) const override
    {
        QList<LibraryItem> list;
        for (const FakeItem &fake : listing)
            if (fake.folder == folder) {
                LibraryItem item;
                item.id = fake.id;
                item.sourceId = sourceId();
                item.name = fake.name;
                item.contentType = fake.type;
                item.folder = fake.folder;
                list << item;
            }
        return list;
    }
    bool canImport() const override { return importable; }
    QPixmap thumbnail(const QString &itemId, int size) const override
    {
        // Recorded before the null check, so requests that yield no picture are counted as well.
        // The id is not looked up in the listing: any id gets a picture.
        asked << itemId;
        if (nullThumbnails)
            return {};
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::red);
        return pixmap;
    }
    // Returns the geometry of the first item with this id, or a null string for an unknown one.
    QString rawGeometryJson(const QString &itemId) const override
    {
        for (const FakeItem &item : listing)
            if (item.id == itemId)
                return item.geometry;
        return {};
    }

    QString id;
    QList<FakeItem> listing;
    bool importable = true;
    bool nullThumbnails = false;
    // Ids in the order their thumbnails were requested, repeats included. It is mutable because
    // `thumbnail` is const.
    mutable QStringList asked;
};

// An item with the exact content type the fixture picker accepts. It has no geometry, which that
// picker does not require.
FakeItem fixture(const QString &id, const QString &name, const QString &folder = {})
{
    return {id, name, QStringLiteral("Lighting Device"), folder, {}};
}

// An item with the exact content type the truss picker accepts, placed in the root. A test that
// wants a folder sets it on the result.
FakeItem truss(const QString &id, const QString &name, const QString &geometry = kProfile)
{
    return {id, name, QStringLiteral("Straight Truss"), {}, geometry};
}

// Reads the rows in display order, which can differ from `entries()`, where items stand in the
// order they were collected.
template<typename Picker>
QStringList shownNames(const Picker &picker)
{
    QStringList list;
    for (int row = 0; row < picker.resultList->count(); ++row)
        list << picker.resultList->item(row)->text();
    return list;
}

// Pairs names with folders by position. `folders` may be the shorter list; names beyond its end
// get an empty folder.
QList<PickerPopupBase::BaseEntry> entriesNamed(const QStringList &names, const QStringList &folders = {})
{
    QList<PickerPopupBase::BaseEntry> list;
    for (int i = 0; i < names.size(); ++i) {
        PickerPopupBase::BaseEntry entry;
        entry.displayName = names[i];
        entry.folder = i < folders.size() ? folders[i] : QString();
        list << entry;
    }
    return list;
}

// `rank` returns indices rather than entries, so they have to be resolved against the very list
// that was ranked.
QStringList rankedNames(const QList<PickerPopupBase::BaseEntry> &entries, const QString &query)
{
    QStringList list;
    for (const PickerPopupBase::Scored &record : PickerPopupBase::rank(entries, query))
        list << entries[record.entryIndex].displayName;
    return list;
}

// Delivers the press directly and synchronously, so the target needs no keyboard focus and the
// result can be checked on the next line. `sendEvent` does not take ownership, which is why the
// event may live on the stack.
void pressKey(QWidget *target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST(TrussPicker, OffersOnlyStraightTrussItemsWhoseGeometryIsAProfile)
{
    struct Case
    {
        const char *label;
        FakeItem item;
        bool offered;
    };
    // Most rows change one thing about an acceptable item. `kProfile.left(30)` stops just after
    // the `"name"` key, so the kind is complete but the object never closes. The NUL row passes
    // its length, 25, because the conversion would otherwise stop at the NUL byte. The huge name
    // shows that size alone is no reason to refuse an item.
    const QList<Case> cases = {
        {"profile", truss("a", "F34 2m"), true},
        {"kind only, defaults fill the rest", truss("b", "Bare", R"({"kind":"truss-profile"})"), true},
        {"lighting device with a profile", {"c", "Par", "Lighting Device", {}, kProfile}, false},
        {"content type in other case", {"d", "Lower", "straight truss", {}, kProfile}, false},
        {"empty geometry", truss("e", "Empty", QString()), false},
        {"not JSON", truss("f", "Garbage", QStringLiteral("not json at all")), false},
        {"truncated JSON", truss("g", "Cut", kProfile.left(30)), false},
        {"JSON array", truss("h", "Array", QStringLiteral("[1,2,3]")), false},
        {"kind differs in case", truss("i", "Case", R"({"kind":"Truss-Profile"})"), false},
        {"kind is a number", truss("j", "Number", R"({"kind":7})"), false},
        {"no kind", truss("k", "NoKind", R"({"width":100})"), false},
        {"NUL bytes", truss("l", "Nul", QString::fromUtf8("{\"kind\":\"truss-\0profile\"}", 25)), false},
        {"deep nesting", truss("m", "Deep", QString(5000, u'[') + QString(5000, u']')), false},
        {"huge string value",
         truss("n", "Huge", QStringLiteral(R"({"kind":"truss-profile","name":")") + QString(200000, u'x') + QStringLiteral("\"}")),
         true},
    };
    for (const Case &c : cases) {
        // The source holds just the one item, so the entry count is directly the answer: 1 when
        // offered, 0 when not.
        FakeSource source(QStringLiteral("lib"), {c.item});
        TrussPickerPopup picker;
        picker.openWith({&source}, nullptr);
        EXPECT_EQ(picker.entries().size(), c.offered ? 1 : 0) << c.label;
        picker.hide();
    }
}

TEST(TrussPicker, EntryCarriesTheParsedProfileAndTheItemsOwnName)
{
    FakeSource source(QStringLiteral("lib"), {truss(QStringLiteral("t1"), QStringLiteral("Box 2 m")),
                                              truss(QStringLiteral("t2"), QStringLiteral("Bare"),
                                                    QStringLiteral(R"({"kind":"truss-profile","shape":"Odd"})"))});
    TrussPickerPopup picker;
    picker.openWith({&source}, nullptr);
    ASSERT_EQ(picker.entries().size(), 2);
    const TrussPickerPopup::Entry &box = picker.entries()[0];
    EXPECT_EQ(box.displayName, QStringLiteral("Box 2 m"));
    // The entry keeps both names apart: the item's for display and the one inside the geometry for
    // the profile.
    EXPECT_EQ(box.profile.name, QStringLiteral("F34"));
    EXPECT_DOUBLE_EQ(box.profile.width, 290.0);
    EXPECT_DOUBLE_EQ(box.profile.length, 2000.0);
    const TrussPickerPopup::Entry &bare = picker.entries()[1];
    // The second geometry gives no width, so the default of 3000 applies; the 290 of the first
    // item must not carry over.
    EXPECT_DOUBLE_EQ(bare.profile.width, 3000.0);
    // An unknown shape falls back to the default. Comparing with a profile parsed from the kind
    // alone keeps the test independent of which shape that is.
    EXPECT_EQ(bare.profile.shape, TrussTool::Profile::fromGeometryJson(QStringLiteral(R"({"kind":"truss-profile"})"))->shape);
}

TEST(TrussPicker, ChoosingEmitsTheEntrysIdsProfileAndName)
{
    FakeSource first(QStringLiteral("first"), {truss(QStringLiteral("x"), QStringLiteral("Alpha"))});
    FakeSource second(QStringLiteral("second"),
                      {truss(QStringLiteral("y"), QStringLiteral("Beta"),
                             QStringLiteral(R"({"kind":"truss-profile","name":"B","length":3000})"))});
    TrussPickerPopup picker;
    // Both handlers append here, which records the relative order of closing and choosing; two
    // separate counters could not show it.
    QStringList order;
    QList<QStringList> chosen;
    QList<double> lengths;
    QObject::connect(&picker, &QDialog::finished, [&](int result) { order << QStringLiteral("finished %1").arg(result); });
    QObject::connect(&picker, &TrussPickerPopup::trussChosen,
            [&](const QString &source, const QString &item, const TrussTool::Profile &profile, const QString &name) {
                order << QStringLiteral("chosen");
                chosen << QStringList{source, item, name};
                lengths << profile.length;
                // The popup must already be hidden when the choice is announced, so a receiver
                // never runs underneath an open picker.
                EXPECT_FALSE(picker.isVisible());
            });
    picker.openWith({&first, &second}, nullptr);
    // The first row is current after opening, so one Down reaches Beta from the second source.
    // This also proves that the ids come from the chosen row and not from the first.
    pressKey(picker.searchField, Qt::Key_Down);
    pressKey(picker.searchField, Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0], (QStringList{"second", "y", "Beta"}));
    EXPECT_DOUBLE_EQ(lengths[0], 3000.0);
    // Closing comes first: `finished` with Accepted, then the choice. Code that waits on
    // `finished` alone will therefore run before the choice is delivered.
    EXPECT_EQ(order, (QStringList{QStringLiteral("finished %1").arg(QDialog::Accepted), "chosen"}));
}

TEST(FixturePicker, OffersLightingDevicesOfImportableSourcesOnly)
{
    FakeSource lib(QStringLiteral("lib"), {fixture(QStringLiteral("1"), QStringLiteral("Spot"), QStringLiteral("Movers")),
                                           fixture(QStringLiteral("2"), QStringLiteral("Wash")),
                                           {QStringLiteral("3"), QStringLiteral("Pipe"), QStringLiteral("Lighting Pipe"), {}, {}},
                                           {QStringLiteral("4"), QStringLiteral("Lower"), QStringLiteral("lighting device"), {}, {}}});
    // Its only item is a proper lighting device, so nothing but the import flag can keep it out.
    FakeSource closed(QStringLiteral("closed"), {fixture(QStringLiteral("9"), QStringLiteral("Hidden"))}, false);
    FixturePickerPopup picker;
    // A null source in the list has to be skipped without disturbing the ones after it.
    picker.openWith({nullptr, &closed, &lib}, nullptr);
    ASSERT_EQ(picker.entries().size(), 2);
    // Root first, then the folders.
    EXPECT_EQ(picker.entries()[0].itemId, QStringLiteral("2"));
    // Item 1 was listed before item 2 but sits in a folder, so it is collected after the root
    // item. The rows shown below are sorted by name instead, which puts Spot ahead of Wash.
    EXPECT_EQ(picker.entries()[1].itemId, QStringLiteral("1"));
    EXPECT_EQ(picker.entries()[1].folder, QStringLiteral("Movers"));
    EXPECT_EQ(shownNames(picker), (QStringList{"Spot", "Wash"}));
}

// The fixture types a drawing already holds are the first a designer has:
// the document's source offers them though it imports nothing.
TEST(FixturePicker, OffersTheDocumentsOwnFixtureTypes)
{
    Document doc;
    doc.openTransaction(QStringLiteral("Types"));
    auto *wash = doc.addObject<Asset>();
    wash->setName(QStringLiteral("Example Wash"));
    // The equipment type is what makes an asset a lighting device for the picker. The chair is
    // given none and must not appear.
    wash->attributeByName(QStringLiteral("EquipmentType"))->fromVariant(QStringLiteral("Lighting Device"));
    auto *chair = doc.addObject<Asset>();
    chair->setName(QStringLiteral("Chair"));
    doc.commitTransaction();
    DocumentSource source;
    source.setDocument(&doc);
    ASSERT_FALSE(source.canImport());
    // A second source that cannot import, to show that the exception belongs to the document's
    // source and not to every closed one.
    FakeSource closed(QStringLiteral("closed"), {fixture(QStringLiteral("9"), QStringLiteral("Hidden"))}, false);

    FixturePickerPopup picker;
    picker.openWith({&closed, &source}, nullptr);
    ASSERT_EQ(picker.entries().size(), 1);
    EXPECT_EQ(picker.entries()[0].sourceId, source.sourceId());
    // The asset's own id serves as the item id, so a choice leads straight back to the object in
    // the document.
    EXPECT_EQ(picker.entries()[0].itemId, wash->id().toString());
    EXPECT_EQ(shownNames(picker), QStringList{"Example Wash"});

    TrussPickerPopup trusses;
    trusses.openWith({&source}, nullptr);
    EXPECT_TRUE(trusses.entries().isEmpty()) << "the truss picker keeps to sources that import";
}

TEST(FixturePicker, ClickAndReturnReportTheRowShownAndEscapeReportsNothing)
{
    FakeSource lib(QStringLiteral("lib"), {fixture(QStringLiteral("a"), QStringLiteral("Alpha")),
                                           fixture(QStringLiteral("b"), QStringLiteral("Beta")),
                                           fixture(QStringLiteral("c"), QStringLiteral("Gamma"))});
    FixturePickerPopup picker;
    // Both spies live through all three openings below, so their counts add up: one choice after
    // the second opening, two after the third.
    QSignalSpy chosen(&picker, &FixturePickerPopup::fixtureChosen);
    QSignalSpy rejected(&picker, &QDialog::rejected);

    picker.openWith({&lib}, nullptr);
    pressKey(picker.searchField, Qt::Key_Escape);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(picker.isVisible());

    picker.openWith({&lib}, nullptr);
    // The query is lower case and the name is not, so this also covers matching without regard to
    // case.
    QTest::keyClicks(picker.searchField, QStringLiteral("gamma"));
    EXPECT_EQ(shownNames(picker), QStringList{"Gamma"});
    // `Key_Enter` is the keypad key; the main one is `Key_Return`. Both have to choose the current
    // row.
    pressKey(picker.searchField, Qt::Key_Enter);
    ASSERT_EQ(chosen.count(), 1);
    // The signal's arguments are, in order, the source id, the item id and the display name.
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("lib"));
    EXPECT_EQ(chosen[0][1].toString(), QStringLiteral("c"));
    EXPECT_EQ(chosen[0][2].toString(), QStringLiteral("Gamma"));

    // Reopening starts with an empty query; a click on the middle row picks it.
    picker.openWith({&lib}, nullptr);
    EXPECT_TRUE(picker.searchField->text().isEmpty());
    EXPECT_EQ(shownNames(picker), (QStringList{"Alpha", "Beta", "Gamma"}));
    // Emitting the signal tests the handler without needing a position on screen. Real mouse
    // clicks are covered by `expectOneChoicePerClick`.
    emit picker.resultList->itemClicked(picker.resultList->item(1));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[1][1].toString(), QStringLiteral("b"));
}

TEST(FixturePicker, ReturnOnAnEmptyListOrARowWithoutEntryDoesNothing)
{
    FakeSource lib(QStringLiteral("lib"), {fixture(QStringLiteral("a"), QStringLiteral("Alpha"))});
    FixturePickerPopup picker;
    QSignalSpy chosen(&picker, &FixturePickerPopup::fixtureChosen);
    picker.openWith({&lib}, nullptr);
    QTest::keyClicks(picker.searchField, QStringLiteral("zzz"));
    EXPECT_EQ(picker.resultList->count(), 0);
    pressKey(picker.searchField, Qt::Key_Return);
    // With no row to choose, Return must neither close the popup nor emit a choice, so the user
    // can correct the query.
    EXPECT_TRUE(picker.isVisible());

    // An empty query brings the single row back, which the loop below needs for `item(0)`.
    picker.searchField->clear();
    // The role holds a row's index into `entries()`. With one entry, -1 and 5 are out of range on
    // either side. The text is the subtle one: `QVariant::toInt` turns it into 0, a valid index,
    // so the failed conversion itself has to be noticed.
    for (const QVariant &index : {QVariant(-1), QVariant(5), QVariant(QStringLiteral("x"))}) {
        picker.resultList->item(0)->setData(PickerPopupBase::kEntryRole, index);
        picker.activateRow(0);
        EXPECT_TRUE(picker.isVisible()) << index.toString().toStdString();
    }
    // A row number past the end of the list has to be ignored in the same way as a bad index.
    picker.activateRow(7);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(picker.isVisible());
}

TEST(FixturePicker, ArrowAndPageKeysMoveTheCurrentRowWithoutWrapping)
{
    QList<FakeItem> items;
    // Numbers are padded to two digits so that sorting by name equals sorting by number, and row n
    // holds fixture n.
    for (int i = 0; i < 25; ++i)
        items << fixture(QString::number(i), QStringLiteral("Fixture %1").arg(i, 2, 10, QLatin1Char('0')));
    FakeSource lib(QStringLiteral("lib"), items);
    FixturePickerPopup picker;
    picker.openWith({&lib}, nullptr);
    struct Step
    {
        Qt::Key key;
        int row;
    };
    // The steps build on each other, and a page is ten rows. From 1 the pages lead to 11 and 21,
    // then stop at the last row, 24, instead of 31. Going back they give 14 and 4, then 0 instead
    // of -6.
    const QList<Step> steps = {{Qt::Key_Up, 0},       {Qt::Key_Down, 1},    {Qt::Key_PageDown, 11},
                               {Qt::Key_PageDown, 21}, {Qt::Key_PageDown, 24}, {Qt::Key_Down, 24},
                               {Qt::Key_PageUp, 14},   {Qt::Key_PageUp, 4},  {Qt::Key_PageUp, 0}};
    for (const Step &step : steps) {
        pressKey(picker.searchField, step.key);
        EXPECT_EQ(picker.resultList->currentRow(), step.row) << int(step.key);
    }
}

TEST(FixturePicker, ListHeightFollowsTheEntriesCollectedClampedToTenRows)
{
    // Covers an empty list, one shorter than the limit and one longer: they get the height of 1, 3
    // and 10 rows.
    for (const int count : {0, 3, 25}) {
        QList<FakeItem> items;
        for (int i = 0; i < count; ++i)
            items << fixture(QString::number(i), QStringLiteral("Unit %1").arg(i));
        FakeSource lib(QStringLiteral("lib"), items);
        FixturePickerPopup picker;
        picker.openWith({&lib}, nullptr);
        // The frame is drawn above and below the rows, so it counts twice in the height.
        const int frame = 2 * picker.resultList->frameWidth();
        // An empty list has no row to ask for a height, so its one-row height is worked out from
        // the font instead.
        const int row = count > 0 ? picker.resultList->sizeHintForRow(0) : picker.resultList->fontMetrics().height() + 34;
        const int rows = count == 0 ? 1 : std::min(count, 10);
        EXPECT_EQ(picker.resultList->height(), row * rows + frame) << count;
        // Typing narrows the rows, but the height has to stay as it was on opening; otherwise the
        // popup would jump with each key.
        QTest::keyClicks(picker.searchField, QStringLiteral("1"));
        EXPECT_EQ(picker.resultList->height(), row * rows + frame) << count;
    }
}

// Each row shows its whole name beside its folder, so rows that differ only
// at their ends (the lengths of one truss) read apart; a name too long for
// any screen widens the popup only to the screen.
TEST(FixturePicker, RowsShowTheirWholeNamesBesideTheirFoldersWithinTheScreen)
{
    const QString folder = QStringLiteral("Generic Truss/20.5in Box");
    // The 25-row case goes past the ten visible rows, so a vertical scroll bar takes some of the
    // width and the names must still fit. The 4000-letter name forces the limit set by the screen.
    const struct
    {
        const char *label;
        int count;
        QString name;
        bool fits;
    } cases[] = {
        {"short names", 3, QStringLiteral("Unit"), true},
        {"long names, few rows", 3, QStringLiteral("20.5in Box Truss \u2014 1.5m, "), true},
        {"long names that scroll", 25, QStringLiteral("20.5in Box Truss \u2014 1.5m, "), true},
        {"wider than any screen", 2, QString(4000, u'W'), false},
    };
    // The smallest width allowed, 52 average characters, measured in the popup's own font through
    // a temporary instance.
    const int minimum = 52 * FixturePickerPopup().fontMetrics().averageCharWidth();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QList<FakeItem> items;
        // The number goes at the end of the name, so a row cut short would lose exactly the part
        // that sets it apart.
        for (int i = 0; i < c.count; ++i)
            items << fixture(QString::number(i), c.name + QString::number(i), folder);
        FakeSource lib(QStringLiteral("lib"), items);
        FixturePickerPopup picker;
        picker.openWith({&lib}, nullptr);
        // Lets pending layout and resize events run, so that the row rectangles measured below are
        // the final ones.
        QCoreApplication::processEvents();
        const QRect screen = picker.screen()->availableGeometry();
        EXPECT_LE(picker.width(), screen.width());
        EXPECT_GE(picker.width(), minimum);
        const QFontMetrics metrics(picker.resultList->font());
        for (int row = 0; row < picker.resultList->count(); ++row) {
            const QModelIndex index = picker.resultList->model()->index(row, 0);
            const QRect rect = picker.resultList->visualRect(index);
            // What the row's delegate leaves its name.
            const int width = rect.right() - rect.left() - 56 - (metrics.horizontalAdvance(folder) + 16);
            EXPECT_EQ(metrics.horizontalAdvance(index.data().toString()) <= width, c.fits) << row;
        }
        picker.hide();
    }
}

namespace {

// A desktop style that activates an item on a single click, as some do: the
// view then reports one click as both a click and an activation.
class SingleClickActivation : public QProxyStyle
{
public:
    // Changes the one hint and passes the rest on, so rows keep the size and look of the ordinary
    // style.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Shared by both pickers. The signal is a template parameter because the two choice signals have
// different signatures. The source has to offer exactly two items, since the second row is
// clicked.
template<typename Picker, typename Chosen>
void expectOneChoicePerClick(Picker &picker, LibrarySource &source, Chosen chosenSignal)
{
    SingleClickActivation style;
    picker.resultList->setStyle(&style);
    QSignalSpy chosen(&picker, chosenSignal);
    QSignalSpy accepted(&picker, &QDialog::accepted);
    picker.openWith({&source}, nullptr);
    ASSERT_EQ(picker.resultList->count(), 2);
    const QRect second = picker.resultList->visualItemRect(picker.resultList->item(1));
    // A real click on the viewport is needed: only the view itself turns it into both a click and
    // an activation, which emitting one signal by hand would not do.
    QTest::mouseClick(picker.resultList->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(chosen.count(), 1);
    // The second report of the same click must not accept the dialog again, so acceptance is
    // counted as well as the choice.
    EXPECT_EQ(accepted.count(), 1);
    // A row chosen on a popup already closed changes nothing.
    picker.activateRow(0);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(accepted.count(), 1);
    // `setStyle` does not take ownership and the style ends with this function, so the list goes
    // back to the application's style first.
    picker.resultList->setStyle(nullptr);
}

} // namespace

TEST(PickerPopup, OneClickChoosesOnceWhereTheStyleActivatesOnASingleClick)
{
    FakeSource fixtures(QStringLiteral("lib"), {fixture(QStringLiteral("a"), QStringLiteral("Alpha")),
                                                fixture(QStringLiteral("b"), QStringLiteral("Beta"))});
    FixturePickerPopup fixturePicker;
    expectOneChoicePerClick(fixturePicker, fixtures, &FixturePickerPopup::fixtureChosen);

    FakeSource trusses(QStringLiteral("lib"), {truss(QStringLiteral("a"), QStringLiteral("Alpha")),
                                               truss(QStringLiteral("b"), QStringLiteral("Beta"))});
    TrussPickerPopup trussPicker;
    expectOneChoicePerClick(trussPicker, trusses, &TrussPickerPopup::trussChosen);
}

TEST(FixturePicker, BrowseLinkRejectsBeforeAskingForTheLibrary)
{
    FixturePickerPopup picker;
    QStringList order;
    QObject::connect(&picker, &QDialog::finished, [&](int result) {
        order << QStringLiteral("finished %1").arg(result);
    });
    QObject::connect(&picker, &PickerPopupBase::browseInLibraryRequested, [&] {
        order << QStringLiteral("browse, visible %1").arg(picker.isVisible());
    });
    QSignalSpy chosen(&picker, &FixturePickerPopup::fixtureChosen);
    // With no sources the popup still opens, so the link to the library stays reachable when there
    // is nothing to pick.
    picker.openWith({}, nullptr);
    ASSERT_TRUE(picker.isVisible());
    emit picker.browseLink->linkActivated(QStringLiteral("#"));
    // The dialog finishes as rejected before the request goes out, so whoever opens the library
    // finds the popup already hidden. The 0 is `isVisible()` converted to a number.
    EXPECT_EQ(order, QStringList({QStringLiteral("finished %1").arg(QDialog::Rejected),
                                  QStringLiteral("browse, visible 0")}));
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(picker.result(), QDialog::Rejected);
}

TEST(TrussPicker, AWaitedPickEndsEmptyWhenTheLibraryIsAskedFor)
{
    // As a script's pick waits: a local loop that ends on `finished`.
    TrussPickerPopup picker;
    QEventLoop loop;
    QObject::connect(&picker, &QDialog::finished, &loop, [&loop] { loop.exit(0); });
    QString chosenId = QStringLiteral("none");
    // The slot takes only the first two of the signal's arguments, which Qt allows. The initial
    // "none" would be overwritten by any choice, even one with an empty id.
    QObject::connect(&picker, &TrussPickerPopup::trussChosen,
                     [&](const QString &, const QString &itemId) { chosenId = itemId; });
    picker.openWith({}, nullptr);
    // Queued rather than emitted at once: a zero timer fires only when the loop runs, and calling
    // `exit` before `exec` would have no effect.
    QTimer::singleShot(0, &picker, [&picker] { emit picker.browseLink->linkActivated(QStringLiteral("#")); });
    // Turns a wait that never ends into a failure: after ten seconds the loop leaves with 1
    // instead of 0.
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_EQ(chosenId, QStringLiteral("none"));
    EXPECT_FALSE(picker.isVisible());
}

TEST(PickerPopup, PlacementCentresOverTheAnchor)
{
    struct Case
    {
        QRect anchor;
        int width;
        QPoint expected;
    };
    // The left edge is the anchor's centre less half the popup's width, and the top lies an eighth
    // of the anchor's height down. In the first row x is (100 + 899) / 2 = 499, less 150, giving
    // 349, and y is 50 + 400 / 8 = 100. The last row pins rounding for negative positions: -351 /
    // 2 becomes -175, less 10. Results may be negative, as nothing is clamped to a screen here.
    const QList<Case> cases = {
        {QRect(100, 50, 800, 400), 300, QPoint(349, 100)},
        {QRect(0, 0, 100, 7), 300, QPoint(-101, 0)},
        {QRect(-200, -80, 50, 16), 20, QPoint(-185, -78)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickerPopupBase::placementOver(c.anchor, c.width), c.expected) << c.anchor.x();
}

TEST(PickerPopup, ExactWordsHonourBoundaries)
{
    struct Case
    {
        const char *text;
        const char *word;
        bool found;
    };
    // Letters and digits continue a word, accented letters included, so é before 64 hides it.
    // Spaces, hyphens, underscores and the euro sign end one. An empty word is never found, not
    // even in a text that has content.
    const QList<Case> cases = {
        {"sparkle", "par", false}, {"parcan", "par", false}, {"led-par", "par", true},
        {"par_64", "par", true},   {"640", "64", false},     {"par 64", "64", true},
        {"par par2 par", "par", true}, {"parpar", "par", false}, {"", "par", false},
        {"é64", "64", false},      {"€64", "64", true},      {"par", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickerPopupBase::containsExactWord(QString::fromUtf8(c.text), QString::fromUtf8(c.word)), c.found)
            << c.text << " / " << c.word;
}

TEST(PickerPopup, WordScoresFollowNameFolderAndPrefixRules)
{
    struct Case
    {
        QStringList words;
        const char *name;
        const char *folder;
        int score;
    };
    // A word found in the name is worth 1000 and one found only in the folder 500. A name that
    // begins with a query word adds 2000, a folder that does adds 1500. So "PAR 64 Short" gets
    // 1000 + 1000 + 2000, while "LED PAR 64" gets 2000. The prefix may be any of the words, as
    // "movers generic" shows. One word found nowhere makes the whole result -1; no words at all
    // give 0.
    const QList<Case> cases = {
        {{"par", "64"}, "LED PAR 64", "Generic", 2000},
        {{"par", "64"}, "PAR 64 Short", "Generic", 4000},
        {{"par", "64"}, "Sparkle 64", "Generic", -1},
        {{}, "Anything", "", 0},
        {{"x"}, "", "", -1},
        {{"generic"}, "Spot", "Generic", 500 + 1500},
        {{"spot", "generic"}, "Spot", "Generic Movers", 1000 + 500 + 2000 + 1500},
        {{"movers", "generic"}, "Spot", "Generic Movers", 500 + 500 + 1500},
        {{"spot", "wash"}, "Spot", "Generic", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickerPopupBase::wordMatchScore(c.words, QString::fromUtf8(c.name), QString::fromUtf8(c.folder)),
                  c.score)
            << c.name;
}

TEST(PickerPopup, RankingOrdersByScoreThenNameWithAFuzzyFallback)
{
    struct Case
    {
        QList<PickerPopupBase::BaseEntry> entries;
        const char *query;
        QStringList expected;
    };
    // A blank query keeps all entries and sorts them by name. For "PAR 64" the scores are 4000 and
    // 2000, and "Sparkle 64" drops out. "parc" is no whole word in either name, so that order
    // comes from the fuzzy pass.
    const QList<Case> cases = {
        {entriesNamed({"Wash", "Alpha", "Beam"}), "   ", {"Alpha", "Beam", "Wash"}},
        {entriesNamed({"LED PAR 64", "PAR 64 Short", "Sparkle 64"}, {"Generic", "Generic", "Generic"}), "PAR 64",
         {"PAR 64 Short", "LED PAR 64"}},
        {entriesNamed({"PAR Can", "Parcan 56"}, {"Generic", "Generic"}), "parc", {"Parcan 56", "PAR Can"}},
        {entriesNamed({"Spot"}), "qqq", {}},
        // The fallback only runs when no entry matched by words.
        {entriesNamed({"Parcan", "Par"}), "par", {"Par"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rankedNames(c.entries, QString::fromUtf8(c.query)), c.expected) << c.query;

    const QList<PickerPopupBase::BaseEntry> fuzzy = entriesNamed({"PAR Can", "Parcan 56"}, {"Generic", "Generic"});
    const QList<PickerPopupBase::Scored> scored = PickerPopupBase::rank(fuzzy, QStringLiteral("parc"));
    ASSERT_EQ(scored.size(), 2);
    // "Parcan 56" contains the query in one piece and scores 100. "PAR Can" has the same letters
    // in order but a space between them, and scores only 8. Both stay far below the 1000 of a
    // single word match.
    EXPECT_EQ(scored[0].score, 100);
    EXPECT_EQ(scored[1].score, 8);
}

TEST(PickerPopup, ThumbnailsLoadInBatchesOfEightFromTheLaterSourceOfAnId)
{
    QList<FakeItem> items;
    for (int i = 0; i < 10; ++i)
        items << fixture(QStringLiteral("f%1").arg(i), QStringLiteral("Fixture %1").arg(i));
    // Both sources carry the same id, with five items each. All ten entries are collected, but a
    // thumbnail is requested through the source id, which leads to the later source even for items
    // the earlier one listed.
    FakeSource earlier(QStringLiteral("same"), items.mid(0, 5));
    FakeSource later(QStringLiteral("same"), items.mid(5));
    FixturePickerPopup picker;
    picker.openWith({&earlier, &later}, nullptr);
    EXPECT_EQ(picker.entries().size(), 10);
    // The event loop does not run between here and the direct calls below, so the timer cannot
    // load a batch of its own and upset the counts.
    EXPECT_TRUE(picker.thumbnailTimer.isActive());
    // Each arriving picture is announced, so its row repaints.
    QSignalSpy changed(picker.resultList->model(), &QAbstractItemModel::dataChanged);
    picker.loadThumbnailBatch();
    EXPECT_EQ(earlier.asked.size(), 0);
    // Ten entries make one full batch of eight and a second of two. The timer keeps running after
    // the first and stops once the last entry is done.
    EXPECT_EQ(later.asked.size(), 8);
    EXPECT_EQ(changed.count(), 8);
    EXPECT_TRUE(picker.thumbnailTimer.isActive());
    picker.loadThumbnailBatch();
    EXPECT_EQ(later.asked.size(), 10);
    EXPECT_FALSE(picker.thumbnailTimer.isActive());
    int decorated = 0;
    for (int row = 0; row < picker.resultList->count(); ++row)
        decorated += picker.resultList->item(row)->data(Qt::DecorationRole).value<QPixmap>().isNull() ? 0 : 1;
    EXPECT_EQ(decorated, 10);
    // The row paints its picture into the 32-pixel square at its left, for
    // fixture and truss rows alike.
    const QImage grabbed = picker.resultList->viewport()->grab().toImage();
    const QRect row = picker.resultList->visualItemRect(picker.resultList->item(0));
    const int mid = (row.top() + row.bottom()) / 2;
    // The fake thumbnails are solid red, so colour alone tells where the picture was painted: 24
    // pixels from the row's left edge lies inside the square, while 4 and 44 fall outside it on
    // either side.
    EXPECT_EQ(grabbed.pixelColor(row.left() + 24, mid), QColor(Qt::red));
    EXPECT_NE(grabbed.pixelColor(row.left() + 4, mid), QColor(Qt::red));
    EXPECT_NE(grabbed.pixelColor(row.left() + 44, mid), QColor(Qt::red));
    // Loaded pictures survive re-ranking.
    QTest::keyClicks(picker.searchField, QStringLiteral("fixture"));
    EXPECT_FALSE(picker.resultList->item(0)->data(Qt::DecorationRole).value<QPixmap>().isNull());
}

TEST(PickerPopup, NullThumbnailsCountAsLoadedAndAreNotAskedAgain)
{
    FakeSource lib(QStringLiteral("lib"), {fixture(QStringLiteral("a"), QStringLiteral("Alpha"))});
    lib.nullThumbnails = true;
    FixturePickerPopup picker;
    picker.openWith({&lib}, nullptr);
    picker.loadThumbnailBatch();
    // Rewinding the cursor sends the second batch over the same entry, so only its `thumbLoaded`
    // flag can prevent another request.
    picker.nextThumbnail = 0;
    picker.loadThumbnailBatch();
    EXPECT_EQ(lib.asked.size(), 1);
    EXPECT_TRUE(picker.entries()[0].thumbLoaded);
    // A null picture leaves the row with no decoration data at all, so the variant is invalid and
    // does not hold an empty pixmap.
    EXPECT_FALSE(picker.resultList->item(0)->data(Qt::DecorationRole).isValid());
}

TEST(TrussPicker, NamesWrapOntoTwoLinesAtSpaces)
{
    const QFontMetrics metrics(QApplication::font());
    const int charWidth = metrics.horizontalAdvance(QStringLiteral("Medium"));
    // Room for the word twice but not for the space between, so "Medium Medium" does not fit and
    // the first line below ends after one word. Deriving the width from the metrics keeps this
    // true for any font.
    const int width = charWidth * 2;
    // Fits: one line, untouched.
    EXPECT_EQ(TrussPickerPopup::nameLines(QStringLiteral("Short"), metrics, width), QStringList{"Short"});
    // An empty name still gives one line, an empty one, so callers can count on the list having a
    // first element.
    EXPECT_EQ(TrussPickerPopup::nameLines(QString(), metrics, width), QStringList{QString()});
    // With no width to work with, the name is returned whole, neither wrapped nor elided.
    EXPECT_EQ(TrussPickerPopup::nameLines(QStringLiteral("Whatever long name"), metrics, 0),
              QStringList{"Whatever long name"});
    // Several words: line one keeps what fits, line two the rest, elided.
    const QString longName = QStringLiteral("Medium Medium Medium Medium Medium Medium Medium");
    const QStringList lines = TrussPickerPopup::nameLines(longName, metrics, width);
    // There are never more than two lines here: the six remaining words all go to the second,
    // which is cut to the width and ends in an ellipsis.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Medium"));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);
    // One word too wide: elided on its own line.
    const QStringList single = TrussPickerPopup::nameLines(QString(40, u'W'), metrics, width);
    ASSERT_EQ(single.size(), 1);
    EXPECT_TRUE(single[0].endsWith(QChar(0x2026)));
}

TEST(PickerConnections, ToolRequestsOpenThePickerAndTheChoiceReachesTheTool)
{
    FakeSource lib(QStringLiteral("lib"), {truss(QStringLiteral("t"), QStringLiteral("Box")),
                                           fixture(QStringLiteral("f"), QStringLiteral("Spot"))});
    QWidget anchor;
    anchor.resize(400, 300);

    TrussTool trussTool;
    TrussPickerPopup trussPicker;
    // The sources and the anchor are passed as functions, not as values. The anchor is declared
    // before the pickers and so outlives them.
    const auto trussLinks = connectTrussPicker(&trussTool, &trussPicker, [&] { return QList<LibrarySource *>{&lib}; },
                                               [&] { return &anchor; });
    EXPECT_EQ(trussLinks.size(), 2);
    emit trussTool.trussPickerRequested();
    ASSERT_TRUE(trussPicker.isVisible());
    // The source holds a truss and a fixture, and only the truss may appear here. Return then
    // takes it, as the first row.
    ASSERT_EQ(trussPicker.entries().size(), 1);
    pressKey(trussPicker.searchField, Qt::Key_Return);
    EXPECT_TRUE(trussTool.hasProfile);
    EXPECT_EQ(trussTool.sourceId, QStringLiteral("lib"));
    EXPECT_EQ(trussTool.itemId, QStringLiteral("t"));
    // The tool reports the name inside the profile, F34, and not the item's name, Box.
    EXPECT_EQ(trussTool.profileName(), QStringLiteral("F34"));

    LightingDeviceTool fixtureTool;
    FixturePickerPopup fixturePicker;
    // Both functions are left empty. A request must still open the picker, which then simply has
    // no entries.
    const auto fixtureLinks = connectFixturePicker(&fixtureTool, &fixturePicker, {}, {});
    emit fixtureTool.fixturePickerRequested();
    EXPECT_TRUE(fixturePicker.isVisible());
    EXPECT_TRUE(fixturePicker.entries().isEmpty());
    // Opened by hand this time, with a source. The choice still reaches the tool, because that
    // connection does not depend on how the popup was opened.
    fixturePicker.openWith({&lib}, nullptr);
    pressKey(fixturePicker.searchField, Qt::Key_Return);
    EXPECT_EQ(fixtureTool.fixtureName(), QStringLiteral("Spot"));

    // Dropped connections leave the tool alone.
    for (const QMetaObject::Connection &link : trussLinks)
        QObject::disconnect(link);
    // The popup has to be hidden beforehand, or its visibility after the next request would prove
    // nothing.
    trussPicker.hide();
    emit trussTool.trussPickerRequested();
    EXPECT_FALSE(trussPicker.isVisible());
    // Without a tool nothing is connected, and the returned list is empty rather than holding
    // invalid connections.
    EXPECT_TRUE(connectTrussPicker(nullptr, &trussPicker, {}, {}).isEmpty());
}

TEST(GlobalLibrarySource, ServesStoredGeometryAndPicturesToThePickers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    // Seeding puts real truss rows next to the fixtures added below, so each picker has items it
    // must leave out.
    ASSERT_GT(seedGenericTrussLibrary(&store), 0);

    QImage image(64, 32, QImage::Format_ARGB32);
    // A 64 by 32 picture, deliberately not square, so that scaling shows whether the proportions
    // are kept.
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    struct Row
    {
        const char *id;
        QByteArray thumbnail;
        bool picture;
    };
    // The garbage row starts with a valid PNG signature of eight bytes followed by six of text,
    // which is why its length is given as 14. A check of the header alone would accept it. The
    // truncated row is the first half of a picture that is otherwise good.
    const QList<Row> rows = {{"good", png, true},
                             {"empty", QByteArray(), false},
                             {"garbage", QByteArray("\x89PNG\r\n\x1a\nbroken", 14), false},
                             {"truncated", png.left(png.size() / 2), false}};
    for (const Row &row : rows)
        ASSERT_TRUE(store.exportAsset(QString::fromLatin1(row.id), QString::fromLatin1(row.id), QStringLiteral("{}"),
                                      row.thumbnail, QStringLiteral("Lighting Device"), QString(), QByteArray(),
                                      QString()));

    GlobalLibrarySource source;
    source.setStore(&store);
    for (const Row &row : rows) {
        const QPixmap picture = source.thumbnail(QString::fromLatin1(row.id), 32);
        EXPECT_EQ(!picture.isNull(), row.picture) << row.id;
        if (!picture.isNull()) {
            // The size asked for bounds the longer side: 64 by 32 fitted into 32 gives 32 by 16.
            EXPECT_EQ(picture.size(), QSize(32, 16));
        }
    }
    // A size of zero yields a null picture even though the row has a good one. Unknown ids
    // likewise give a null picture and empty geometry.
    EXPECT_TRUE(source.thumbnail(QStringLiteral("good"), 0).isNull());
    EXPECT_TRUE(source.thumbnail(QStringLiteral("missing"), 32).isNull());
    EXPECT_TRUE(source.rawGeometryJson(QStringLiteral("missing")).isEmpty());
    EXPECT_EQ(source.rawGeometryJson(QStringLiteral("good")), QStringLiteral("{}"));

    // A source that was never given a store has to answer with empty results, since pickers may
    // ask before a library is open.
    GlobalLibrarySource unopened;
    EXPECT_TRUE(unopened.thumbnail(QStringLiteral("good"), 32).isNull());
    EXPECT_TRUE(unopened.rawGeometryJson(QStringLiteral("good")).isEmpty());

    // The user library imports: every seeded truss row is offered once (its
    // root folder is not visited twice), each with its stored profile.
    EXPECT_TRUE(source.canImport());
    // Counted from the source's own listing rather than written as a number, so the test holds
    // when the seeded set changes.
    int trussRows = 0;
    for (const LibraryItem &item : source.allItems())
        if (item.contentType == QLatin1String("Straight Truss"))
            ++trussRows;
    ASSERT_GT(trussRows, 0);
    TrussPickerPopup picker;
    picker.openWith({&source}, nullptr);
    EXPECT_EQ(picker.entries().size(), trussRows);
    for (const TrussPickerPopup::Entry &entry : picker.entries()) {
        EXPECT_EQ(entry.sourceId, QStringLiteral("global"));
        EXPECT_GT(entry.profile.length, 0.0) << entry.displayName.toStdString();
    }
    FixturePickerPopup fixtures;
    fixtures.openWith({&source}, nullptr);
    // All four exported rows are offered, also the three without a usable picture: a bad thumbnail
    // does not remove an item.
    EXPECT_EQ(fixtures.entries().size(), rows.size());
}

TEST(PickerPopup, TrussRowsAreTallEnoughForTwoLinesOfName)
{
    FakeSource lib(QStringLiteral("lib"), {truss(QStringLiteral("t"), QStringLiteral("Box")),
                                           fixture(QStringLiteral("f"), QStringLiteral("Spot"))});
    FixturePickerPopup fixtures;
    fixtures.openWith({&lib}, nullptr);
    TrussPickerPopup trusses;
    trusses.openWith({&lib}, nullptr);
    const int fontHeight = fixtures.resultList->fontMetrics().height();
    // The 32-pixel thumbnail sets the least height, and 10 pixels are added to it. With a font 20
    // pixels high a fixture row is 42, while a truss row is 50, because its two lines need 40.
    EXPECT_EQ(fixtures.resultList->sizeHintForRow(0), std::max(fontHeight, 32) + 10);
    EXPECT_EQ(trusses.resultList->sizeHintForRow(0), std::max(2 * trusses.resultList->fontMetrics().height(), 32) + 10);
}

// A fixture type the document made from a library row is listed once, as the
// document's, whichever source the picker reads first; a document type whose
// record names no library row, or names it unreadably, leaves the row listed.
TEST(FixturePicker, ADocumentsCopyOfALibraryFixtureTypeIsListedOnce)
{
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    const QString device = QStringLiteral("Lighting Device");
    // The name is the id without its first five characters, so "gdtf-spot" is listed as "spot",
    // the same name the document's copy has.
    for (const char *row : {"gdtf-spot", "gdtf-wash", "gdtf-beam"})
        ASSERT_TRUE(store.exportAsset(QLatin1String(row), QLatin1String(row).mid(5), QStringLiteral("[]"), {}, device,
                                      QString(), {}, {}));
    GlobalLibrarySource library;
    library.setStore(&store);

    Document doc;
    doc.openTransaction(QStringLiteral("Types"));
    // Adds a lighting device whose origin record is the given text and returns its id. It has to
    // be called inside the open transaction.
    const auto type = [&](const QString &name, const QString &origin) {
        auto *asset = doc.addObject<Asset>();
        asset->setName(name);
        asset->attributeByName(QStringLiteral("EquipmentType"))->fromVariant(device);
        asset->attributeByName(QStringLiteral("OriginRef"))->fromVariant(origin);
        return asset->id().toString();
    };
    // Only this record names a row the library really holds, so it is the one that hides its row.
    const QString spot = type(QStringLiteral("spot"), LibraryOps::userLibraryOrigin(QStringLiteral("gdtf-spot"), 0));
    // Names a row the library does not have. Nothing is hidden, and the document's type is listed
    // all the same.
    const QString gone = type(QStringLiteral("gone"), LibraryOps::userLibraryOrigin(QStringLiteral("gdtf-gone"), 0));
    // The record breaks off before the item id, so it cannot be read and "gdtf-beam" stays listed.
    const QString damaged = type(QStringLiteral("beam"), QStringLiteral("{\"kind\":\"userlib\",\"itemId\":"));
    // Carries the id of an existing row but points to a document file, not to the user library.
    // The id alone must not count as a match, so "gdtf-wash" stays.
    const QString folder = type(QStringLiteral("wash"), LibraryOps::documentFileOrigin(QStringLiteral("/x.VRO"), QStringLiteral("gdtf-wash"), 0));
    doc.commitTransaction();
    DocumentSource source;
    source.setDocument(&doc);

    // All four document types plus two of the three library rows; "gdtf-spot" is missing because
    // the document's copy stands for it.
    const QStringList expected{source.sourceId() + '/' + spot,   source.sourceId() + '/' + gone,
                               source.sourceId() + '/' + damaged, source.sourceId() + '/' + folder,
                               library.sourceId() + "/gdtf-wash", library.sourceId() + "/gdtf-beam"};
    // With the library first, its row is met before the copy that replaces it, so a check made
    // only against entries already collected would miss it.
    const QList<QList<LibrarySource *>> orders{{&source, &library}, {&library, &source}};
    for (const QList<LibrarySource *> &order : orders) {
        SCOPED_TRACE(order.first() == &source ? "document first" : "library first");
        FixturePickerPopup picker;
        picker.openWith(order, nullptr);
        QStringList listed;
        for (const auto &entry : picker.entries())
            listed << entry.sourceId + '/' + entry.itemId;
        QStringList sortedListed = listed, sortedExpected = expected;
        // The entries follow the order of the sources, so both lists are sorted and only their
        // contents are compared.
        sortedListed.sort();
        sortedExpected.sort();
        EXPECT_EQ(sortedListed, sortedExpected);
        EXPECT_EQ(shownNames(picker).count(QStringLiteral("spot")), 1);
    }
}

// An empty search lists each folder's lengths by value, the preferred unit
// system's first, never in the text order of the names (1.5m, 10ft, 10m …).
TEST(TrussPicker, LengthsListByValueOneUnitSystemAtATime)
{
    auto lengthItem = [](const QString &folder, const QString &label, int length) {
        // The folder is part of the id because both folders contain a 1ft item, and the two must
        // stay separate entries.
        FakeItem item = truss(folder + label, QStringLiteral("Box Truss \u2014 ") + label,
                              QStringLiteral(R"({"kind":"truss-profile","length":%1})").arg(length));
        // `truss` puts its items in the root, so the folder is set afterwards.
        item.folder = folder;
        return item;
    };
    const QString box = QStringLiteral("Generic/Box");
    const QString tri = QStringLiteral("Generic/Triangle");
    // Listed out of order on purpose, the way a library may hand them over.
    FakeSource source(QStringLiteral("lib"),
                      {lengthItem(tri, QStringLiteral("2m"), 20000), lengthItem(box, QStringLiteral("1.5m"), 15000),
                       lengthItem(box, QStringLiteral("10ft"), 30480), lengthItem(box, QStringLiteral("10m"), 100000),
                       lengthItem(box, QStringLiteral("12ft"), 36576), lengthItem(box, QStringLiteral("1ft"), 3048),
                       lengthItem(box, QStringLiteral("1m"), 10000), lengthItem(box, QStringLiteral("20cm"), 2000),
                       lengthItem(tri, QStringLiteral("1ft"), 3048)});
    const QString b = QStringLiteral("Box Truss \u2014 ");
    struct Case
    {
        const char *label;
        bool imperialFirst;
        QStringList shown;
    };
    // Folders stay together, Box before Triangle, and the unit preference applies within each. The
    // values are tenths of a millimetre: 1ft is 3048, between 20cm at 2000 and 1m at 10000, yet a
    // metric user sees it after all the metric lengths of its folder.
    const Case cases[] = {
        {"metric user",
         false,
         {b + "20cm", b + "1m", b + "1.5m", b + "10m", b + "1ft", b + "10ft", b + "12ft", b + "2m", b + "1ft"}},
        {"imperial user",
         true,
         {b + "1ft", b + "10ft", b + "12ft", b + "20cm", b + "1m", b + "1.5m", b + "10m", b + "1ft", b + "2m"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TrussPickerPopup picker;
        // Set before opening, because `openWith` fills the list that is checked next.
        picker.setImperialFirst(c.imperialFirst);
        picker.openWith({&source}, nullptr);
        EXPECT_EQ(shownNames(picker), c.shown) << shownNames(picker).join(QStringLiteral(", ")).toStdString();
        picker.hide();
    }
}

// The unit a name's length is given in, from names as libraries hold them.
TEST(TrussPicker, TheUnitSystemOfANamesLength)
{
    struct Case
    {
        QString name;
        // Three answers: true for imperial, false for metric and no value when the name does not
        // end in a length. The last must not be taken for metric.
        std::optional<bool> imperial;
    };
    // The unit may be in either case, after a space or followed by one, and the number may use a
    // decimal comma. A unit without a number gives no answer, and neither does "km", although it
    // ends in m. The NUL row passes its length, 10, to keep the text after the NUL byte. A number
    // of 100000 digits is still imperial, as only its unit matters.
    const QList<Case> cases = {
        {QStringLiteral("12in Box Truss \u2014 1.5m"), false},
        {QStringLiteral("12in Box Truss \u2014 10ft"), true},
        {QStringLiteral("Truss 20cm"), false},
        {QStringLiteral("Truss 500 mm"), false},
        {QStringLiteral("Truss 1,5 M"), false},
        {QStringLiteral("Truss 8 FT "), true},
        {QStringLiteral("Truss 6'"), true},
        {QStringLiteral("Truss 18\""), true},
        {QStringLiteral("Truss 18in"), true},
        // No length at the end: the size in front is not the length.
        {QStringLiteral("12in Box Truss"), std::nullopt},
        {QStringLiteral("Truss 3m spare"), std::nullopt},
        {QStringLiteral("ft"), std::nullopt},
        {QStringLiteral("m"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("Truss 3km"), std::nullopt},
        {QString::fromUtf8("Truss \0 3m", 10), false},
        {QString(100000, u'9') + QStringLiteral("ft"), true},
        {QString(100000, u'.'), std::nullopt},
    };
    // The name is cut to 40 characters for the message only, since two of the rows are 100000
    // characters long.
    for (const Case &c : cases)
        EXPECT_EQ(TrussPickerPopup::namesImperialLength(c.name), c.imperial) << c.name.left(40).toStdString();
}
