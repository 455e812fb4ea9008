/*
 * Lists the fields a tag can show and turns a dragged row into a text token. Each setter stores
 * its pointers and calls rebuild(), which empties the list and fills it again from the preview
 * object or, without one, from the style. A field row keeps its key under kKeyRole, and the list
 * widget reads that key back when a drag starts.
 */
#include "paperwork/ui/DataTagFieldsPanel.h"

#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagFields.h"

#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

class FieldListWidget : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    // Uses the first item that has a key and ignores the rest. Without one, the returned data is
    // empty but not null.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        auto *data = new QMimeData;
        for (const QListWidgetItem *item : items) {
            const QString key = item ? item->data(DataTagFieldsPanel::kKeyRole).toString() : QString();
            if (key.isEmpty())
                continue;
            const QString token = QStringLiteral("object.") + key;
            // The token goes out in two forms. A key of "Name" gives object.Name in the panel's
            // own format and {object.Name} as plain text, which a text box can accept.
            data->setData(QString::fromLatin1(DataTagFieldsPanel::kFieldMimeType), token.toUtf8());
            data->setText(QLatin1Char('{') + token + QLatin1Char('}'));
            break;
        }
        return data;
    }
};

} // namespace

DataTagFieldsPanel::DataTagFieldsPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vro-data-tag-fields"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto *title = new QLabel(tr("Fields"), this);
    title->setObjectName(QStringLiteral("vro-data-tag-fields-title"));
    layout->addWidget(title);
    list = new FieldListWidget(this);
    list->setObjectName(QStringLiteral("vro-data-tag-fields-list"));
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list, 1);
    hintLabel = new QLabel(this);
    hintLabel->setObjectName(QStringLiteral("vro-data-tag-fields-hint"));
    hintLabel->setWordWrap(true);
    layout->addWidget(hintLabel);
    auto *pick = new QPushButton(tr("Pick in drawing\u2026"), this);
    pick->setObjectName(QStringLiteral("vro-data-tag-fields-pick"));
    connect(pick, &QPushButton::clicked, this, &DataTagFieldsPanel::previewObjectPickRequested);
    layout->addWidget(pick);
    rebuild();
}

DataTagFieldsPanel::~DataTagFieldsPanel() = default;

void DataTagFieldsPanel::setContext(Document *doc, Asset *tagStyle)
{
    document = doc;
    style = tagStyle;
    rebuild();
}

void DataTagFieldsPanel::setPreviewObject(DocumentObject *object)
{
    previewObject = object;
    rebuild();
}

void DataTagFieldsPanel::rebuild()
{
    list->clear();
    QList<DataTagFields::ObjectField> fields;
    if (previewObject)
        fields = DataTagFields::objectFields(previewObject);
    else if (style)
        fields = DataTagFields::fieldsForType(style->tagAppliesTo());
    QString group;
    for (const DataTagFields::ObjectField &field : std::as_const(fields)) {
        // A header is added whenever the group differs from the previous field's, so a group must
        // arrive in one run: groups A, A, B, A would give three headers. Leading fields with an
        // empty group get none.
        if (field.group != group) {
            group = field.group;
            auto *header = new QListWidgetItem(group.toUpper(), list);
            // With no flags set, a header can be neither selected nor dragged.
            header->setFlags(Qt::NoItemFlags);
        }
        auto *row = new QListWidgetItem(field.displayName, list);
        row->setData(kKeyRole, field.key);
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    }
    hintLabel->setText(fields.isEmpty() ? tr("Set an Applies-To type or pick a preview object to list fields.")
                                        : tr("Drag a field onto the tag, or drop it into a text box."));
}

} // namespace VRO
