/*
 * Builds a form with one line per token key, lets the user change the lines that map to writable
 * attributes of the tag's target, and writes the changes back as one transaction. The constructor
 * fills `rows` through buildRows, popupAt sizes, places and shows the frame, and Return in an
 * editable line runs commit. Row::initialValue links the two ends: buildRows records the text a
 * line started with, and commit compares against it to find what was edited. Document, tag and
 * target are plain pointers the popup does not own, so they must stay alive while it is open.
 */
#include "canvas/TagFieldEditPopup.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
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

// A key with this prefix names an attribute of the tagged object; other keys are resolved as text
// and stay read-only.
const QLatin1String kObjectPrefix("object.");

// The value as the write-back reads it back: lengths in the display unit, as
// the tag shows them, not in stored scene units.
QString editableText(const DocumentObject *target, const QString &attribute)
{
    QuantityKind kind = QuantityKind::None;
    const QString raw = DataTagFields::rawValue(target, attribute, &kind);
    if (kind != QuantityKind::Length)
        return raw;
    bool ok = false;
    const double su = raw.toDouble(&ok);
    if (!ok || !std::isfinite(su))
        return raw;
    const SceneUnits *units = SceneUnits::instance();
    return units->format(su, SceneUnits::defaultPrecision(units->unit()));
}

} // namespace

// The target is read from the tag once, here. A null tag gives a null target, which leaves each
// line read-only and makes commit just close.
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
    const FieldContext context = tag ? tag->fieldContext() : FieldContext();
    // Counts the lines laid out, not the keys, so a skipped empty key leaves no gap in the grid.
    int line = 0;
    for (const QString &key : std::as_const(keys)) {
        if (key.isEmpty())
            continue;
        Row row;
        row.key = key;
        const bool objectKey = key.startsWith(kObjectPrefix);
        // "object.width" becomes "width"; a key without the prefix is kept whole.
        row.attribute = objectKey ? key.mid(kObjectPrefix.size()) : key;
        const auto field = fields.constFind(row.attribute);
        // The label falls back in three steps: the object field's display name, the resolver's
        // name for the full key, then the bare attribute.
        QString label = field != fields.cend() ? field->displayName : QString();
        if (label.isEmpty())
            label = FieldResolver::displayNameForKey(key, context.document);
        if (label.isEmpty())
            label = row.attribute;
        if (objectKey) {
            // A detached tag keeps its lines read-only even if a target pointer is still there.
            row.editable = !detached && target && DataTagFields::isEditable(target, row.attribute);
            row.initialValue = target ? editableText(target, row.attribute) : QString();
        } else {
            // `editable` keeps its default of false here, so commit passes over this line.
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
        // The row is copied into the list, so its editor and flags must be set before this point.
        rows.append(row);
    }
    hintLabel = new QLabel(this);
    hintLabel->setObjectName(QStringLiteral("vro-small-label"));
    hintLabel->setWordWrap(true);
    // `line` now equals the number of lines laid out, so the hint lands below the last one and
    // spans both columns. It is created even when hidden, because commit shows write errors in it.
    grid->addWidget(hintLabel, line, 0, 1, 2);
    if (anyEditable)
        hintLabel->hide();
    else
        hintLabel->setText(detached ? tr("This tag is detached — its object no longer exists.")
                                    : tr("These fields are read-only."));
}

void TagFieldEditPopup::popupAt(const QPoint &globalPos)
{
    // Must come before the clamping below, which uses the final width and height.
    adjustSize();
    QPoint at = globalPos;
    if (QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // With an area from 0 to 1919 and a popup 300 wide, a click at x = 1800 gives min(1800,
        // 1619) = 1619. The outer max wins for a popup wider than the screen, keeping its left
        // edge visible. A point on no screen is used unclamped.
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
        // Points into `rows`, which must therefore not be changed while commit runs.
        const Row *row = nullptr;
    };
    // Only lines whose text differs are collected. An untouched length, shown rounded to the
    // display precision, is thus not written back and keeps its stored digits.
    QList<Change> changes;
    for (const Row &row : std::as_const(rows))
        if (row.editable && row.editor && row.editor->text() != row.initialValue)
            changes.append({row.attribute, row.editor->text(), &row});
    if (changes.isEmpty()) {
        close();
        return;
    }
    QString label = tr("Edit Tag Fields");
    // A single change names its field in the transaction label, or its attribute key when no field
    // matches; several changes share the general label.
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
        // The first refused value aborts the transaction for all the changes. The popup stays open
        // with the typed texts and the old initial values, so the next Return collects the same
        // changes again.
        if (!DataTagFields::writeBack(target, change.attribute, change.text, &error)) {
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
