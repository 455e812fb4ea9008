#include "ui/pickers/FixturePickerPopup.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryOps.h"
#include "scene/data/document/Document.h"
#include "library/LibrarySource.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace VRO {

namespace {

class FixtureDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {0, std::max(option.fontMetrics.height(), 32) + 10};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const int width = PickerPopupBase::paintRowFrame(painter, option, index);
        const QRect rect(option.rect.left() + 48, option.rect.top(), width, option.rect.height());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }
};

} // namespace

FixturePickerPopup::FixturePickerPopup(QWidget *parent)
    : PickerPopupOf(tr("Select Lighting Device"), tr("Search fixtures\u2026"), parent)
{
    resultList->setItemDelegate(new FixtureDelegate(resultList));
}

// The fixture types the document already holds are the first a designer
// has: they are placed from the document itself, which imports nothing.
bool FixturePickerPopup::takesFrom(const LibrarySource &source) const
{
    return source.canImport() || qobject_cast<const DocumentSource *>(&source);
}

// A fixture type the document made from a library row is that row's type:
// one entry, the document's, which places without importing again.
void FixturePickerPopup::collect(LibrarySource &source, const LibraryItem &item)
{
    if (item.contentType != QLatin1String("Lighting Device"))
        return;
    if (auto *document = qobject_cast<DocumentSource *>(&source)) {
        const QString origin = LibraryOps::userLibraryItemOf(document->assetById(item.id));
        if (!origin.isEmpty()) {
            m_documentOrigins.insert(origin);
            if (const auto row = m_libraryRows.constFind(origin); row != m_libraryRows.constEnd()) {
                m_entries[row.value()] = entryFor(item);
                m_libraryRows.erase(row);
                return;
            }
        }
    } else {
        // A library's type the drawing holds already under its own id is
        // listed once, as the drawing's: placing it from the library would
        // use that one.
        for (LibrarySource *other : std::as_const(sourcesById))
            if (const auto *own = qobject_cast<const DocumentSource *>(other))
                if (GdtfLibraryImporter::findDocumentResource(own->document(), item.id))
                    return;
        if (qobject_cast<const GlobalLibrarySource *>(&source)) {
            if (m_documentOrigins.contains(item.id))
                return;
            m_libraryRows.insert(item.id, int(m_entries.size()));
        }
    }
    m_entries.append(entryFor(item));
}

void FixturePickerPopup::clearEntries()
{
    PickerPopupOf::clearEntries();
    m_documentOrigins.clear();
    m_libraryRows.clear();
}

void FixturePickerPopup::emitChoice(int entryIndex)
{
    const Entry &entry = m_entries.at(entryIndex);
    emit fixtureChosen(entry.sourceId, entry.itemId, entry.displayName);
}

} // namespace VRO
