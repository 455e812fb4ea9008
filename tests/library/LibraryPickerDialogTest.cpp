// The library picker in full: tiles painted as the panel's, thumbnails asked
// once each in batches, type pills preset to one type, and a choice only
// through a tile.
#include "library/LibraryContentRegistry.h"
#include "library/LibraryItemDelegate.h"
#include "library/LibraryPickerDialog.h"
#include "library/LibrarySource.h"
#include "library/LibraryTypeFilter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

using namespace VRO;

namespace {

// A flat listing whose thumbnails are counted; ids starting "n" have none.
class CountingSource : public LibrarySource
{
public:
    // The default id equals the source id that item() writes into its items. A source with another
    // id needs its items changed to match.
    explicit CountingSource(QList<LibraryItem> listing, QString id = QStringLiteral("counted"))
        : listing(std::move(listing))
        , id(std::move(id))
    {
    }
    QString sourceId() const override { return id; }
    QString displayName() const override { return QStringLiteral("Counted"); }
    QStringList folders() const override { return {}; }
    QList<LibraryItem> items(const QString &folder) const override
    {
        // Items are listed at the root alone, so a caller that also asks for a folder gets nothing
        // twice.
        return folder.isEmpty() ? listing : QList<LibraryItem>();
    }
    QPixmap thumbnail(const QString &itemId, int size) const override
    {
        // The request is recorded before the refusal below, so a repeated request for an item
        // without a picture is noticed too.
        asked << itemId;
        sizes << size;
        if (itemId.startsWith(QLatin1Char('n')))
            return {};
        QPixmap picture(size, size);
        picture.fill(Qt::green);
        return picture;
    }
    QList<LibraryItem> listing;
    QString id;
    // Mutable because the interface's thumbnail() is const, while the tests need a record of the
    // calls.
    mutable QStringList asked;
    mutable QList<int> sizes;
};

// Makes a listing entry. Without a colour the entry holds an invalid one, and the tile then shows
// the default colour of its type.
LibraryItem item(const QString &id, const QString &name, const QString &type, QColor colour = {})
{
    LibraryItem made;
    made.id = id;
    made.sourceId = QStringLiteral("counted");
    made.name = name;
    made.contentType = type;
    made.colour = colour;
    return made;
}

// The tile names in display order, so comparing the list checks the sorting as well as the filter.
QStringList shown(const LibraryPickerDialog &dialog)
{
    QStringList names;
    for (int row = 0; row < dialog.grid()->count(); ++row)
        names << dialog.grid()->item(row)->text();
    return names;
}

} // namespace

TEST(LibraryPickerDialogFull, TilesCarryThePanelsRolesAndThumbnailsComeInBatches)
{
    LibraryContentRegistry::instance().ensureBuiltins();
    QList<LibraryItem> listing;
    // Every fifth id starts with "n", that is 0, 5, 10 and 15, so four items have no picture. The
    // two-digit numbers keep the order by name the same as the order by number.
    for (int i = 0; i < 20; ++i)
        listing << item(QStringLiteral("%1%2").arg(i % 5 == 0 ? "n" : "i").arg(i), QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("2d-object"));
    listing << item(QStringLiteral("red"), QStringLiteral("Red"), QStringLiteral("3d-object"), Qt::red);
    // The dialog is given a pointer to this source, so the source is declared first and outlives
    // it.
    CountingSource source(listing);
    LibraryPickerDialog dialog({&source}, QString(), QStringLiteral("Pick"), nullptr);
    EXPECT_TRUE(dynamic_cast<LibraryItemDelegate *>(dialog.grid()->itemDelegate()));
    EXPECT_EQ(dialog.grid()->gridSize(), QSize(104, 122));

    // "Red" sorts after all the "Item" names, so it is the last tile.
    const QListWidgetItem *red = dialog.grid()->item(dialog.grid()->count() - 1);
    EXPECT_EQ(red->data(Qt::UserRole + 5).value<QColor>(), QColor(Qt::red));
    const QListWidgetItem *first = dialog.grid()->item(0);
    // This item has no colour of its own, so the tile takes the registry's colour for its type.
    EXPECT_EQ(first->data(Qt::UserRole + 5).value<QColor>(),
              LibraryContentRegistry::instance().defaultColour(QStringLiteral("2d-object")));
    EXPECT_FALSE(first->data(Qt::UserRole + 6).value<QIcon>().isNull());
    EXPECT_EQ(first->data(Qt::UserRole + 3).toString(), QStringLiteral("2d-object"));
    EXPECT_TRUE(source.asked.isEmpty()) << "no thumbnail before the first tick";

    // A tick asks 8; typing keeps what came and goes on.
    dialog.loadThumbnailBatch();
    EXPECT_EQ(source.asked.size(), LibraryPickerDialog::k_thumbBatch);
    dialog.loadThumbnailBatch();
    EXPECT_EQ(source.asked.size(), 2 * LibraryPickerDialog::k_thumbBatch);
    dialog.searchField()->setText(QStringLiteral("item"));
    // Two batches by hand make 16 of 21 requests. The other five must follow without another call
    // from the test, and the typing in between must not start the count again.
    ASSERT_TRUE(test::waitUntil([&] { return source.asked.size() == listing.size(); }, 5000));
    EXPECT_EQ(QSet<int>(source.sizes.cbegin(), source.sizes.cend()), QSet<int>{76});
    // Turning the list into a set drops repeats, so equal sizes mean that no id was asked twice.
    EXPECT_EQ(QSet<QString>(source.asked.cbegin(), source.asked.cend()).size(), source.asked.size())
        << "each asked once, none again after a null";
    for (int row = 0; row < dialog.grid()->count(); ++row) {
        const QListWidgetItem *tile = dialog.grid()->item(row);
        // This role holds the item id, whose first letter tells whether the source gave a picture.
        const bool none = tile->data(Qt::UserRole + 1).toString().startsWith(QLatin1Char('n'));
        EXPECT_EQ(tile->data(Qt::DecorationRole).isValid(), !none) << tile->text().toStdString();
    }
    // A repopulation shows the loaded pictures at once, asking nothing.
    dialog.searchField()->setText(QStringLiteral("item 1"));
    EXPECT_TRUE(dialog.grid()->item(0)->data(Qt::DecorationRole).isValid());
    EXPECT_EQ(source.asked.size(), listing.size());
}

// Opens the dialog with an accepted type, then turns on the type pills with a preset. "asset" lets
// through every item here but the texture, and the preset narrows that further.
TEST(LibraryPickerDialogFull, TypePillsStartAtTheGivenType)
{
    LibraryContentRegistry::instance().ensureBuiltins();
    CountingSource source({item("a", "Arrow", "2d-object"), item("b", "Box", "3d-object"),
                           item("t", "Texture", "texture"), item("p", "Plate", "title-block-part")});
    struct Case
    {
        const char *label;
        QString accepted;
        QString preset;
        // Tiles before the pills are enabled, when just the accepted type filters.
        QStringList before;
        // Tiles once the preset pill is set. A type without items gives an empty grid rather than
        // falling back to everything, while an empty preset hides nothing.
        QStringList after;
    };
    const Case cases[] = {
        {"choose part", QStringLiteral("asset"), QStringLiteral("title-block-part"), {"Arrow", "Box", "Plate"}, {"Plate"}},
        {"no part yet gets its pill", QStringLiteral("asset"), QStringLiteral("data-tag-style"), {"Arrow", "Box", "Plate"}, {}},
        {"every pill checked", QString(), QString(), {"Arrow", "Box", "Plate", "Texture"}, {"Arrow", "Box", "Plate", "Texture"}},
    };
    for (const Case &each : cases) {
        LibraryPickerDialog dialog({&source}, each.accepted, QStringLiteral("Choose Part"), nullptr);
        EXPECT_EQ(shown(dialog), each.before) << each.label;
        EXPECT_EQ(dialog.typeFilter(), nullptr);
        dialog.enableTypeFilter(each.preset);
        ASSERT_TRUE(dialog.typeFilter()) << each.label;
        EXPECT_GE(dialog.width(), 680);
        EXPECT_EQ(shown(dialog), each.after) << each.label;
        // The pills and the search both hold.
        dialog.searchField()->setText(QStringLiteral("zzz"));
        EXPECT_TRUE(shown(dialog).isEmpty()) << each.label;
    }

    // OK needs a current tile; Cancel leaves both ids empty.
    LibraryPickerDialog dialog({&source}, QStringLiteral("asset"), QStringLiteral("Pick"), nullptr);
    dialog.searchField()->setText(QStringLiteral("nothing"));
    // The search has left no tile, so accepting must do nothing and the result stays at its
    // initial value.
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    dialog.searchField()->clear();
    dialog.reject();
    EXPECT_TRUE(dialog.selectedItemId().isEmpty());
    EXPECT_TRUE(dialog.selectedSourceId().isEmpty());
    // The test never picks a tile itself: once the search is cleared, the first one by name,
    // Arrow, is already current and is what gets accepted.
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.selectedItemId(), QStringLiteral("a"));
    EXPECT_EQ(dialog.selectedSourceId(), QStringLiteral("counted"));
}

// Which items become candidates, and in which order: names without regard
// to case, equal names in the order they were collected.
TEST(LibraryPickerDialogFull, CandidatesFollowTheTypeTheExclusionAndTheNames)
{
    LibraryContentRegistry::instance().ensureBuiltins();
    // Both sources hold an item with the id "same", and several names differ just in case, so
    // exclusion and ordering can be checked across sources.
    CountingSource first({item("b", "beta", "2d-object"), item("A", "Alpha", "3d-object"), item("t", "Tex", "texture"),
                          item("same", "Shared", "2d-object")});
    QList<LibraryItem> others{item("a", "alpha", "2d-object"), item("same", "Shared too", "2d-object"),
                              item("u", "tex", "texture")};
    // item() writes "counted" into each entry, so the entries of the second source need their own
    // id put in.
    for (LibraryItem &each : others)
        each.sourceId = QStringLiteral("other");
    CountingSource second(others, QStringLiteral("other"));
    struct Case
    {
        const char *label;
        QString accepted;
        QString excluded;
        // "Alpha" comes before "alpha" because its source is listed first; the same holds for
        // "Tex" and "tex".
        QStringList shown;
    };
    const Case cases[] = {
        {"every type", QString(), QString(), {"Alpha", "alpha", "beta", "Shared", "Shared too", "Tex", "tex"}},
        {"assets leave textures out", QStringLiteral("asset"), QString(), {"Alpha", "alpha", "beta", "Shared", "Shared too"}},
        {"textures alone", QStringLiteral("texture"), QString(), {"Tex", "tex"}},
        {"one type exactly", QStringLiteral("3d-object"), QString(), {"Alpha"}},
        {"an id excluded from both sources", QStringLiteral("asset"), QStringLiteral("same"), {"Alpha", "alpha", "beta"}},
    };
    for (const Case &each : cases) {
        // A null among the sources is passed over, and the source after it is still read.
        LibraryPickerDialog dialog({&first, nullptr, &second}, each.accepted, QStringLiteral("Pick"), nullptr);
        if (!each.excluded.isEmpty())
            dialog.setExcludedItemId(each.excluded);
        EXPECT_EQ(shown(dialog), each.shown) << each.label;
    }
    // A search of blanks filters nothing.
    LibraryPickerDialog dialog({&first, &second}, QString(), QStringLiteral("Pick"), nullptr);
    dialog.searchField()->setText(QStringLiteral("   "));
    // All four items of the first source and three of the second.
    EXPECT_EQ(dialog.grid()->count(), 7);
    // The tile names the source it came from.
    dialog.searchField()->setText(QStringLiteral("too"));
    ASSERT_EQ(dialog.grid()->count(), 1);
    EXPECT_EQ(dialog.grid()->item(0)->data(Qt::UserRole + 2).toString(), QStringLiteral("other"));
}
