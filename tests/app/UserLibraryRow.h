#pragma once

// A symbol of the document saved as a row of the user library, and the drag
// data the Library dock gives its tile, as the window suites drag it.

#include "app/MainWindow.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMimeData>

#include <memory>

namespace VRO::test {

inline QList<Actor *> actorsOf(Document &doc)
{
    QList<Actor *> list;
    for (const auto &object : doc.objects())
        if (auto *actor = qobject_cast<Actor *>(object.get()))
            list << actor;
    return list;
}

// Null, with a failure, when the dock does not list the row.
inline std::unique_ptr<QMimeData> userLibraryRowDrag(MainWindow &window, const Asset *asset, const QString &rowId,
                                                     const QString &rowName)
{
    EXPECT_TRUE(window.userLibraryStore()->exportAsset(rowId, rowName, LibraryAssetCodec::encodeAsset(asset), {},
                                                       QStringLiteral("2d-object"), QString(), {}, {}));
    LibraryPanel *panel = window.sidePanels().library();
    panel->refreshUserLibrary();
    panel->navigateToFolder(QStringLiteral("global"), QString());
    QListWidgetItem *tile = nullptr;
    for (int i = 0; i < panel->itemList()->count(); ++i)
        if (panel->itemList()->item(i)->data(LibraryRoles::ItemIdRole).toString() == rowId)
            tile = panel->itemList()->item(i);
    EXPECT_TRUE(tile) << "the user library lists the row";
    if (!tile)
        return nullptr;
    return std::unique_ptr<QMimeData>(static_cast<LibraryGridWidget *>(panel->itemList())->mimeData({tile}));
}

} // namespace VRO::test
