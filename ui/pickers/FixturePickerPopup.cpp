#include "ui/pickers/FixturePickerPopup.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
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

void FixturePickerPopup::collect(LibrarySource &source, const LibraryItem &item)
{
    if (item.contentType != QLatin1String("Lighting Device"))
        return;
    // A library's type the drawing holds already is listed once, as the
    // drawing's own: placing it from the library would use that one.
    if (!qobject_cast<const DocumentSource *>(&source))
        for (LibrarySource *other : std::as_const(sourcesById))
            if (const auto *own = qobject_cast<const DocumentSource *>(other))
                if (GdtfLibraryImporter::findDocumentResource(own->document(), item.id))
                    return;
    m_entries.append(entryFor(item));
}

void FixturePickerPopup::emitChoice(int entryIndex)
{
    const Entry &entry = m_entries.at(entryIndex);
    emit fixtureChosen(entry.sourceId, entry.itemId, entry.displayName);
}

} // namespace VRO
