#include "canvas/TagFieldEditPopup.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/FieldResolver.h"

#include <QGridLayout>
#include <QHash>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

const QLatin1String kObjectPrefix("object.");

// The attributes a field row may write: plain values, never links, lists or
// the pseudo fields.
Attribute *writableAttribute(DocumentObject *target, const QString &name)
{
    if (!target || name.isEmpty() || name.startsWith(QLatin1Char('@')))
        return nullptr;
    Attribute *attribute = target->attributeByName(name);
    if (dynamic_cast<AttributeInt *>(attribute) || dynamic_cast<AttributeFloat *>(attribute)
        || dynamic_cast<AttributeString *>(attribute) || dynamic_cast<AttributeBool *>(attribute))
        return attribute;
    return nullptr;
}

// Writes a typed text into an attribute; false with a message when the text
// is not a value of the attribute's kind.
bool writeValue(Attribute *attribute, const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    if (auto *integer = dynamic_cast<AttributeInt *>(attribute)) {
        bool ok = false;
        const int value = trimmed.toInt(&ok);
        if (!ok) {
            *error = TagFieldEditPopup::tr("Enter a whole number.");
            return false;
        }
        integer->setValue(value);
        return true;
    }
    if (auto *real = dynamic_cast<AttributeFloat *>(attribute)) {
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            *error = TagFieldEditPopup::tr("Enter a number.");
            return false;
        }
        real->setValue(value);
        return true;
    }
    if (auto *flag = dynamic_cast<AttributeBool *>(attribute)) {
        const QString lower = trimmed.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes")) {
            flag->setValue(true);
        } else if (lower == QLatin1String("false") || lower == QLatin1String("0") || lower == QLatin1String("no")) {
            flag->setValue(false);
        } else {
            *error = TagFieldEditPopup::tr("Enter yes or no.");
            return false;
        }
        return true;
    }
    if (auto *string = dynamic_cast<AttributeString *>(attribute)) {
        string->setValue(text);
        return true;
    }
    *error = TagFieldEditPopup::tr("This field is read-only.");
    return false;
}

} // namespace

TagFieldEditPopup::TagFieldEditPopup(Document *document, DataTagInstance *tag, const QStringList &keys,
                                     QWidget *parent)
    : QFrame(parent, Qt::Popup), document(document), tag(tag), target(tag ? tag->target() : nullptr), keys(keys)
{
    setObjectName(QStringLiteral("vro-tag-field-edit-popup"));
    setFrameShape(QFrame::StyledPanel);
    buildRows();
}

TagFieldEditPopup::~TagFieldEditPopup() = default;

void TagFieldEditPopup::buildRows()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const bool detached = tag && tag->isDetached();
    QHash<QString, DataTagFields::ObjectField> fields;
    if (target)
        for (const DataTagFields::ObjectField &field : DataTagFields::objectFields(target))
            fields.insert(field.key, field);
    FieldContext context;
    context.document = document;
    context.object = target;
    int line = 0;
    for (const QString &key : std::as_const(keys)) {
        if (key.isEmpty())
            continue;
        Row row;
        row.key = key;
        const bool objectKey = key.startsWith(kObjectPrefix);
        row.attribute = objectKey ? key.mid(kObjectPrefix.size()) : key;
        const auto field = fields.constFind(row.attribute);
        QString label = field != fields.cend() ? field->displayName : QString();
        if (label.isEmpty())
            label = FieldResolver::displayNameForKey(key, document);
        if (label.isEmpty())
            label = row.attribute;
        if (objectKey) {
            row.editable = !detached && target && field != fields.cend() && field->editable
                           && writableAttribute(DataTagFields::fieldHost(target), row.attribute);
            row.initialValue = target ? DataTagFields::rawValue(target, row.attribute) : QString();
        } else {
            row.initialValue = FieldResolver::resolveToken(key, context, FieldMode::Blank);
        }
        auto *name = new QLabel(label, this);
        name->setObjectName(QStringLiteral("vro-form-label"));
        row.editor = new QLineEdit(row.initialValue, this);
        row.editor->setEnabled(row.editable);
        if (row.editable) {
            connect(row.editor, &QLineEdit::returnPressed, this, &TagFieldEditPopup::commit);
            anyEditable = true;
        }
        grid->addWidget(name, line, 0);
        grid->addWidget(row.editor, line, 1);
        ++line;
        rows.append(row);
    }
    hintLabel = new QLabel(this);
    hintLabel->setObjectName(QStringLiteral("vro-small-label"));
    hintLabel->setWordWrap(true);
    grid->addWidget(hintLabel, line, 0, 1, 2);
    if (anyEditable)
        hintLabel->hide();
    else
        hintLabel->setText(detached ? tr("This tag is detached — its object no longer exists.")
                                    : tr("These fields are read-only."));
}

void TagFieldEditPopup::popupAt(const QPoint &globalPos)
{
    adjustSize();
    QPoint at = globalPos;
    if (QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::max(area.left(), std::min(globalPos.x(), area.right() - width())));
        at.setY(std::max(area.top(), std::min(globalPos.y(), area.bottom() - height())));
    }
    move(at);
    show();
    for (const Row &row : std::as_const(rows)) {
        if (row.editable && row.editor) {
            row.editor->setFocus(Qt::OtherFocusReason);
            row.editor->selectAll();
            break;
        }
    }
}

void TagFieldEditPopup::commit()
{
    if (!document || !target) {
        close();
        return;
    }
    struct Change
    {
        QString attribute;
        QString text;
        const Row *row = nullptr;
    };
    QList<Change> changes;
    for (const Row &row : std::as_const(rows))
        if (row.editable && row.editor && row.editor->text() != row.initialValue)
            changes.append({row.attribute, row.editor->text(), &row});
    if (changes.isEmpty()) {
        close();
        return;
    }
    QString label = tr("Edit Tag Fields");
    if (changes.size() == 1) {
        QString name = changes.first().attribute;
        for (const DataTagFields::ObjectField &field : DataTagFields::objectFields(target))
            if (field.key == changes.first().attribute) {
                name = field.displayName;
                break;
            }
        label = tr("Edit %1").arg(name);
    }
    document->openTransaction(label);
    for (const Change &change : std::as_const(changes)) {
        QString error;
        Attribute *attribute = writableAttribute(DataTagFields::fieldHost(target), change.attribute);
        if (!attribute || !writeValue(attribute, change.text, &error)) {
            document->abortTransaction();
            hintLabel->setText(error.isEmpty() ? tr("This field is read-only.") : error);
            hintLabel->show();
            adjustSize();
            change.row->editor->setFocus(Qt::OtherFocusReason);
            change.row->editor->selectAll();
            return;
        }
    }
    document->commitTransaction();
    close();
}

} // namespace VRO
