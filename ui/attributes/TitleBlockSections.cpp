// The title block parts of the Object Attributes panel: a placed block's
// field overrides, a part's stretch settings and an object's stretch
// behaviour inside a stretching part.
#include "ui/attributes/ObjectAttributesPanel.h"

#include "ui/attributes/AttributeChrome.h"

#include "ops/AssetOrigin.h"
#include "platform/docking/DockManager.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/FieldResolver.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "widgets/editors/UiMetrics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace VRO {

namespace {

// Appends up to three groups of rows to the panel's body: field overrides of a placed title block,
// stretch settings of a part, and the stretch behaviour of a drawn object. Each group is left out
// when there is no document or no fitting object. The handlers hold their target in a QPointer,
// fetch the document again when they run, and write inside one transaction per edit. Changing
// whether or along which axis a part stretches also changes which rows are needed, so those two
// handlers schedule a rebuild after their commit.
template <typename T>
T *named(DocumentObject *object, const char *name)
{
    return dynamic_cast<T *>(object->attributeByName(QString::fromLatin1(name)));
}

// A row's widget with its layout; `label`, when given, is its form label.
QHBoxLayout *formRow(QWidget *parent, QVBoxLayout *body, const QString &label)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    applyRowChrome(layout, row);
    // `isNull`, not `isEmpty`: only a default QString() leaves the label out, as the check box row
    // does.
    if (!label.isNull()) {
        auto *name = new QLabel(label, row);
        name->setObjectName(QStringLiteral("vro-form-label"));
        name->setFixedWidth(UiMetrics::labelWidth(name, 14));
        layout->addWidget(name, 0);
    }
    body->addWidget(row);
    return layout;
}

// An index outside the list shows the first entry, for instance 3 with three items. This affects
// the display only; the stored value stays until the user picks another entry.
QComboBox *choiceBox(QHBoxLayout *layout, const QStringList &items, int current)
{
    auto *combo = new QComboBox(layout->parentWidget());
    combo->addItems(items);
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(current >= 0 && current < items.size() ? current : 0);
    layout->addWidget(combo, 1);
    return combo;
}

} // namespace

QString ObjectAttributesPanel::openFileName() const
{
    // A floated dock's own window names no file; the window that holds its
    // dock manager does.
    const QWidget *host = dockManager() ? dockManager()->window() : window();
    // Keeps just the last part of the path; a window without a file path gives an empty name.
    return QFileInfo(host->windowFilePath()).fileName();
}

void ObjectAttributesPanel::buildTitleBlockInstanceSection(TitleBlockInstance *instance)
{
    if (!instance || !document())
        return;
    addSeparator();
    addSectionHeader(tr("Title Block"));
    if (const QStringList warnings = instance->warningMessages(); !warnings.isEmpty()) {
        auto *label = new QLabel(QStringLiteral("\u26a0 ") + warnings.join(QLatin1Char('\n')), this);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #d08030;"));
        body->addWidget(label);
    }
    // One row is built per token the block uses, so overrides for other tokens are not listed
    // here, though the handler below carries them along unchanged.
    const QStringList tokens = instance->usedFieldTokens();
    if (tokens.isEmpty()) {
        auto *none = new QLabel(tr("No fields to override."), this);
        none->setObjectName(QStringLiteral("vro-small-label"));
        body->addWidget(none);
        return;
    }
    const QString fileName = openFileName();
    QPointer<TitleBlockInstance> guard(instance);
    for (const QString &token : tokens) {
        QHBoxLayout *layout = formRow(this, body, FieldResolver::displayNameForKey(token, document()));
        // Item 0 is the label `formRow` adds before anything else. The tooltip gives the raw token
        // behind the display name.
        static_cast<QLabel *>(layout->itemAt(0)->widget())->setToolTip(QStringLiteral("{%1}").arg(token));
        auto *edit = new QLineEdit(instance->overrideValue(token), layout->parentWidget());
        edit->setObjectName(QStringLiteral("override-%1").arg(token));
        edit->setPlaceholderText(instance->resolvedFieldValue(token, fileName));
        layout->addWidget(edit, 1);
        connect(edit, &QLineEdit::editingFinished, this, [this, guard, token, edit] {
            Document *doc = document();
            if (!guard || !doc)
                return;
            const QString text = edit->text();
            // `editingFinished` also comes when the field merely loses focus, so unchanged text
            // must not open a step.
            if (text == guard->overrideValue(token))
                return;
            // The handler edits a copy of the whole list and sets it back in one go, which keeps
            // the overrides of the other fields.
            QList<QPair<QString, QString>> overrides = guard->fieldOverrides();
            // Clearing the field removes the override rather than storing an empty one, so the
            // field resolves from its normal source again.
            if (text.isEmpty()) {
                overrides.removeIf([&](const auto &pair) { return pair.first == token; });
            } else {
                // An existing entry is changed in place and keeps its position; a token without
                // one is added at the end.
                auto found = std::find_if(overrides.begin(), overrides.end(),
                                          [&](const auto &pair) { return pair.first == token; });
                if (found == overrides.end())
                    overrides.append({token, text});
                else
                    found->second = text;
            }
            // Read again rather than captured, since the document may have been saved under
            // another name after the rows were built.
            const QString fileName = openFileName();
            doc->openTransaction(tr("Title Block Field Override"));
            guard->setFieldOverrides(overrides);
            // Done after the overrides are set, so that it works from the new values, and before
            // the commit, so that its changes belong to the same undo step.
            guard->regenerate(doc, fileName);
            doc->commitTransaction();
            // Built while an override stood, the placeholder showed that
            // override; a cleared field must show what now resolves.
            edit->setPlaceholderText(guard->resolvedFieldValue(token, fileName));
        });
    }
}

void ObjectAttributesPanel::buildTitleBlockPartSection(Asset *asset)
{
    if (!asset || !document())
        return;
    addSeparator();
    addSectionHeader(tr("Stretching"));
    QPointer<Asset> guard(asset);
    // Lines start at the middle of the part's content when still unset.
    auto centreUnsetLines = [guard](bool horizontal, bool vertical) {
        // Works in the part's local bounds: content from x = 100 with a width of 300 puts the line
        // at 100 + 300 / 2 = 250.
        const QRectF bounds = AssetOrigin::localBounds(guard.data());
        // A part without any extent has no middle, so its lines stay unset.
        if (bounds.width() == 0.0 && bounds.height() == 0.0)
            return;
        // 0 doubles as "unset", so any other position the user has chosen is kept.
        if (horizontal && guard->stretchLinePosition() == 0.0)
            guard->setStretchLinePosition(bounds.x() + bounds.width() / 2);
        if (vertical && guard->stretchLinePositionV() == 0.0)
            guard->setStretchLinePositionV(bounds.y() + bounds.height() / 2);
    };
    // The rows depend on these settings; rebuilt once the signal is handled.
    auto rebuildSoon = [this] { QTimer::singleShot(0, this, &ObjectAttributesPanel::rebuild); };

    QHBoxLayout *growRow = formRow(this, body, QString());
    auto *grow = new QCheckBox(tr("Grow to fill slot"), growRow->parentWidget());
    // Set before the signal is connected, so building the row does not count as an edit.
    grow->setChecked(asset->stretchEnabled());
    growRow->addWidget(grow);
    growRow->addStretch(1);
    connect(grow, &QCheckBox::toggled, this, [this, guard, centreUnsetLines, rebuildSoon](bool checked) {
        Document *doc = document();
        if (!guard || !doc)
            return;
        doc->openTransaction(tr("Title Block Part Stretch"));
        guard->setStretchEnabled(checked);
        // Both lines are centred whatever the axis is, within the same step, so one undo takes
        // back the switch and the positions.
        if (checked)
            centreUnsetLines(true, true);
        doc->commitTransaction();
        rebuildSoon();
    });
    // With stretching off the check box is the whole section; the rebuild after switching it on
    // brings the rows below.
    if (!asset->stretchEnabled())
        return;

    QHBoxLayout *axisRow = formRow(this, body, tr("Axis"));
    // The entry's index is stored as the axis and read by the switch below, so the order 0
    // horizontal, 1 vertical, 2 both must not change.
    auto *axis = choiceBox(axisRow, {tr("Horizontal"), tr("Vertical"), tr("Both")}, asset->stretchAxis());
    axis->setObjectName(QStringLiteral("stretch-axis"));
    connect(axis, &QComboBox::currentIndexChanged, this, [this, guard, centreUnsetLines, rebuildSoon](int index) {
        Document *doc = document();
        if (!guard || !doc)
            return;
        doc->openTransaction(tr("Title Block Part Axis"));
        guard->setStretchAxis(index);
        // The second line has a row of its own only for "Both", so this is where it may still need
        // a start position.
        if (index == 2)
            centreUnsetLines(false, true);
        doc->commitTransaction();
        rebuildSoon();
    });

    // `label` and `undo` are passed through `tr` when used, `attribute` is the name looked up on
    // the asset, and `minimum` is in the millimetres shown, not in stored units.
    struct NumberRow
    {
        const char *label;
        const char *attribute;
        const char *undo;
        double minimum;
    };
    static const NumberRow kMinWidth{"Min width", "MinimumWidth", "Title Block Min Width", 0};
    static const NumberRow kMinHeight{"Min height", "MinimumHeight", "Title Block Min Height", 0};
    QList<NumberRow> rows;
    switch (asset->stretchAxis()) {
    case 0:
        // `StretchLinePosition` serves as X here and as Y for the vertical axis. With both axes it
        // is X again, and `StretchLinePositionV` holds Y.
        rows = {kMinWidth, {"Stretch line X", "StretchLinePosition", "Title Block Stretch Line", -100000}};
        break;
    case 1:
        rows = {kMinHeight, {"Stretch line Y", "StretchLinePosition", "Title Block Stretch Line", -100000}};
        break;
    case 2:
        rows = {kMinWidth, kMinHeight, {"H line X", "StretchLinePosition", "Title Block Stretch Line", -100000},
                {"V line Y", "StretchLinePositionV", "Title Block Stretch Line", -100000}};
        break;
    default:
        break;
    }
    for (const NumberRow &row : std::as_const(rows)) {
        QHBoxLayout *layout = formRow(this, body, tr(row.label));
        auto *box = new QDoubleSpinBox(layout->parentWidget());
        box->setObjectName(QStringLiteral("stretch-%1").arg(QLatin1String(row.attribute)));
        // The lines may lie at negative coordinates, while the minimum sizes start at 0.
        box->setRange(row.minimum, 100000);
        box->setDecimals(2);
        box->setSuffix(QStringLiteral(" mm"));
        {
            const QSignalBlocker blocker(box);
            // Stored values are ten times the millimetres shown: 255 appears as 25.50 mm. The
            // lookup is not tested for null, so each name in `rows` must be an AttributeFloat of
            // the asset.
            box->setValue(named<AttributeFloat>(asset, row.attribute)->value() / 10.0);
        }
        layout->addWidget(box, 1);
        // `row` is captured by value because the list it comes from is gone by the time the
        // handler runs.
        connect(box, &QDoubleSpinBox::editingFinished, this, [this, guard, row, box] {
            Document *doc = document();
            if (!guard || !doc)
                return;
            // Example for the test below: a stored 123.456 is 12.3456 mm and shows as 12.35.
            // Rounded the same way the attribute also gives 12.35, so nothing is written; without
            // the test, leaving the box would store 123.5.
            AttributeFloat *attribute = named<AttributeFloat>(guard.data(), row.attribute);
            // The box holds the stored value rounded to its two decimals;
            // leaving it unchanged must not write that rounding back.
            if (std::abs(box->value() - std::round(attribute->value() / 10.0 * 100.0) / 100.0) < 1e-9)
                return;
            doc->openTransaction(tr(row.undo));
            attribute->setValue(box->value() * 10.0);
            doc->commitTransaction();
        });
    }
    auto *hint = new QLabel(tr("Geometry past the stretch line grows to fill the slot; text boxes widen, circles and "
                               "images move."),
                            this);
    hint->setWordWrap(true);
    hint->setObjectName(QStringLiteral("vro-small-label"));
    body->addWidget(hint);
}

void ObjectAttributesPanel::buildStretchOverrideRow(SceneObject *object, Asset *)
{
    // Only 2D objects have a stretch behaviour; for others the cast gives null and not even the
    // header is added.
    auto *drawn = dynamic_cast<SceneObject2D *>(object);
    if (!drawn || !document())
        return;
    addSeparator();
    addSectionHeader(tr("Stretch Behaviour"));
    QHBoxLayout *layout = formRow(this, body, tr("When stretched"));
    // The position in this list is the stored behaviour, from 0 for "Default" to 4 for "Keep
    // centred", so new entries can only go at the end.
    auto *combo = choiceBox(layout, {tr("Default"), tr("Stretch"), tr("Pin to start"), tr("Pin to end"), tr("Keep centred")},
                            drawn->stretchBehavior());
    combo->setObjectName(QStringLiteral("stretch-behaviour"));
    QPointer<SceneObject2D> guard(drawn);
    // Connected after `choiceBox` has set the current entry, so building the row writes nothing.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, guard](int index) {
        Document *doc = document();
        // Choosing the behaviour the object already has opens no step.
        if (!guard || !doc || guard->stretchBehavior() == index)
            return;
        doc->openTransaction(tr("Stretch Behaviour"));
        guard->setStretchBehavior(index);
        doc->commitTransaction();
    });
}

} // namespace VRO
