// The Transform section of the Object Attributes panel: Location, Rotation
// and Scale, each per axis, in world or local values.
#include "ui/attributes/ObjectAttributesPanel.h"

#include "ui/attributes/AttributeChrome.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SceneUnits.h"
#include "ui/attributes/TransformSpinBox.h"
#include "widgets/theme/ThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <glm/matrix.hpp>

#include <array>
#include <cmath>

namespace VRO {

namespace {

constexpr double kPi = 3.14159265358979323846;
// These names are both the captions shown through tr() and the attribute names rowAttribute()
// looks up, so changing one here also changes which attribute a row writes. The index is the row
// number used throughout: 0, 1, 2.
const char *const kRowNames[] = {"Location", "Rotation", "Scale"};
const char *const kAxisColours[] = {"#b43c3c", "#3caa3c", "#3c3cc8"};

// A row other than 0 or 1 reads as scale, so callers must keep the row within 0 to 2.
glm::dvec3 rowTriple(const Transform3D &transform, int row)
{
    return row == 0 ? transform.location : row == 1 ? transform.rotation : transform.scale;
}

// The triple comes back as stored, in scene units and radians with the canvas's own signs;
// toShown() has to run before a user sees it. A space of 1 means local, anything else means world.
glm::dvec3 tripleIn(const SceneObject *object, int row, int space)
{
    return rowTriple(space == 1 ? object->localTransform() : object->worldTransform(), row);
}

glm::dvec3 storedDefault(int row)
{
    return row == 2 ? glm::dvec3(1.0) : glm::dvec3(0.0);
}

// The canvas's world grows downwards and turns clockwise; what the user reads
// and types is plan Y up and counter-clockwise, as scripts and the DXF export
// give it, so the plan's Y and its turn about Z show negated.
double planSign(int row, int axis)
{
    return (row == 0 && axis == 1) || (row == 1 && axis == 2) ? -1.0 : 1.0;
}

// The sign is applied first, then the unit. A stored turn about Z of pi/2 becomes -pi/2 and shows
// as -90, while the same turn about X shows as 90. Scale passes through unchanged.
double toShown(int row, int axis, double stored)
{
    const double value = planSign(row, axis) * stored;
    return row == 0 ? SceneUnits::instance()->suToDisplay(value) : row == 1 ? value * 180.0 / kPi : value;
}

// The way back from toShown(): the sign is 1 or -1, so multiplying by it a second time undoes it.
// Typing 90 for the turn about Z stores -pi/2.
double toStored(int row, int axis, double shown)
{
    const double value = planSign(row, axis) * shown;
    return row == 0 ? SceneUnits::instance()->displayToSu(value) : row == 1 ? value * kPi / 180.0 : value;
}

// The tolerance grows with the larger value but does not drop below 1e-9. Near 1000000 it is
// 0.001, so 1000000 and 1000000.0005 count as equal; exact comparison would report rounding noise
// from matrix work as mixed values.
bool differs(double p, double v)
{
    return std::abs(v - p) > 1e-9 * std::max({std::abs(p), std::abs(v), 1.0});
}

// The wanted world triple in the frame the object is placed in: the rig
// member it hangs on, else its parent group. Only the edited row is written;
// the new world placement differs from the shown one in that row alone.
glm::dvec3 intoParentFrame(const SceneObject *object, int row, glm::dvec3 wanted)
{
    // Without a placement parent the world frame is the object's own frame, so the wanted triple
    // can be written as it is.
    const SceneObject *parent = object->placementParent();
    if (!parent)
        return wanted;
    Transform3D world = object->worldTransform();
    (row == 0 ? world.location : row == 1 ? world.rotation : world.scale) = wanted;
    // The whole world placement goes through the parent's inverse, because one row alone cannot be
    // converted: a parent's turn or scale changes what a location means. With a parent merely
    // moved to X 100, a wanted X of 150 becomes a local 50.
    const glm::dmat4 frame = parent->worldMatrix();
    // A parent flattened by a scale of zero has no inverse. The object's present local row is
    // returned instead, so the caller writes back what is already there rather than infinities.
    if (std::abs(glm::determinant(frame)) < 1e-18)
        return rowTriple(object->localTransform(), row);
    return rowTriple(Transform3D::fromMatrix(glm::inverse(frame) * world.toMatrix()), row);
}

// Gives null when the object lacks the attribute or holds it as another type; both callers then
// pass over that object.
AttributeVector *rowAttribute(SceneObject *object, int row)
{
    return dynamic_cast<AttributeVector *>(object->attributeByName(QString::fromLatin1(kRowNames[row])));
}

} // namespace

// An unknown row is ignored, and a space other than 1 is taken as world. The rebuild is needed
// because the "Local" prefix on a row's name is set only while the row is built.
void ObjectAttributesPanel::setTransformSpace(int row, int space)
{
    if (row < 0 || row > 2)
        return;
    (row == 0 ? locationSpace : row == 1 ? rotationSpace : scaleSpace) = space == 1 ? 1 : 0;
    rebuild();
}

void ObjectAttributesPanel::buildTransformSection(SceneObject *primaryObject)
{
    // The lock is read once and handed to the rows, which keep it for their lifetime.
    // editTransform() and resetTransform() ask each selected object again, as the selection may
    // mix locked and unlocked ones.
    const bool locked = primaryObject->isOnLockedDesignLayer();
    addSectionHeader(locked ? tr("Transform  [Design Layer Locked]") : tr("Transform"));
    for (int row = 0; row < 3; ++row)
        body->addWidget(buildTransformRow(row, primaryObject, locked));
    addSeparator();
}

QWidget *ObjectAttributesPanel::buildTransformRow(int row, SceneObject *primaryObject, bool locked)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    auto *widget = new QWidget(this);
    auto *layout = new QHBoxLayout(widget);
    applyRowChrome(layout, widget);
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget) + 4;
    // This starts in the middle of a style rule: it finishes the QPushButton block that the caller
    // opens and then adds the hover rule. Whatever is put before it must leave that brace open.
    const QString mutedStyle = QStringLiteral("color: %1; }QPushButton:hover { color: %2; }")
                                   .arg(UiTheme::rgba(palette.foregroundMuted), UiTheme::rgba(palette.foreground));

    auto *name = new QPushButton((transformSpace(row) == 1 ? tr("Local ") : QString()) + tr(kRowNames[row]) +
                                     QStringLiteral(" \u25be"),
                                 widget);
    name->setFixedSize(15 * name->fontMetrics().averageCharWidth(), icon);
    name->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 0 2px; ") + mutedStyle);
    connect(name, &QPushButton::clicked, this, [this, name, row] {
        QMenu menu(this);
        QAction *world = menu.addAction(tr("World Space"));
        QAction *local = menu.addAction(tr("Local Space"));
        world->setCheckable(true);
        local->setCheckable(true);
        world->setChecked(transformSpace(row) == 0);
        local->setChecked(transformSpace(row) == 1);
        // exec() waits for the user and gives null when the menu is dismissed, which leaves the
        // space as it was.
        if (QAction *chosen = menu.exec(name->mapToGlobal(QPoint(0, name->height() - 1))))
            setTransformSpace(row, chosen == local ? 1 : 0);
    });
    layout->addWidget(name, 0);

    QString suffix;
    if (row == 0) {
        suffix = TransformSpinBox::lengthSuffix();
    } else if (row == 1) {
        suffix = QStringLiteral("\u00b0");
    }
    std::array<TransformSpinBox *, 3> boxes{};
    const glm::dvec3 shown = tripleIn(primaryObject, row, transformSpace(row));
    for (int axis = 0; axis < 3; ++axis) {
        auto *cell = new QWidget(widget);
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(0);
        auto *chip = new QLabel(cell);
        chip->setFixedWidth(cell->fontMetrics().averageCharWidth());
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px 0 0 2px;").arg(QLatin1String(kAxisColours[axis])));
        auto *box = new TransformSpinBox(cell);
        box->setObjectName(QStringLiteral("transform-%1-%2").arg(row).arg(axis));
        // Decimals and range are set before the first value, since Qt rounds and clamps a value to
        // the limits in force when it arrives. With the default range of 0 to 99.99 a location of
        // -5 would turn into 0.
        box->setDecimals(6);
        box->setRange(-1000000.0, 1000000.0);
        box->setSingleStep(1.0);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Without keyboard tracking a typed number is announced when the edit ends, so typing 125
        // makes one transaction instead of one for 1, 12 and 125.
        box->setKeyboardTracking(false);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // "Multiple values" must not widen the dock past its width.
        box->setMinimumWidth(4 * box->fontMetrics().averageCharWidth());
        box->setStyleSheet(QStringLiteral("QDoubleSpinBox { border-radius: 0 2px 2px 0; border-left: none; padding: 1px 2px; }"));
        if (!suffix.isEmpty())
            box->setSuffix(suffix);
        setSpinValue(box, toShown(row, axis, shown[axis]));
        box->setEnabled(!locked);
        cellLayout->addWidget(chip);
        cellLayout->addWidget(box, 1);
        layout->addWidget(cell, 1);
        boxes[axis] = box;
    }

    auto *reset = new QPushButton(QStringLiteral("\u21ba"), widget);
    reset->setToolTip(tr("Reset to default"));
    reset->setFixedSize(icon, icon);
    reset->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; ") + mutedStyle);
    // The hidden button keeps its place in the layout, so the three boxes do not change width when
    // it comes and goes.
    QSizePolicy keep = reset->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    reset->setSizePolicy(keep);
    layout->addWidget(reset, 0);

    // Mixed components show "Multiple values"; a focused box is left alone.
    QPointer<DocumentObject> watched(primaryObject);
    // The lambda outlives this function, so it holds copies, and the object through a guarded
    // pointer that turns null when the object is deleted.
    auto refresh = [this, boxes, reset, row, locked, watched] {
        auto *object = dynamic_cast<SceneObject *>(watched.data());
        if (!object)
            return;
        const glm::dvec3 p = tripleIn(object, row, transformSpace(row));
        // Mixing is judged per axis against the primary object: locations (1, 2, 0) and (1, 3, 0)
        // leave X and Z as numbers and show "Multiple values" in Y alone.
        bool mixed[3] = {false, false, false};
        for (SceneObject *other : selectedSceneObjects()) {
            const glm::dvec3 v = tripleIn(other, row, transformSpace(row));
            for (int i = 0; i < 3; ++i)
                mixed[i] = mixed[i] || differs(p[i], v[i]);
        }
        for (int i = 0; i < 3; ++i) {
            if (boxes[i]->hasFocus())
                continue;
            if (mixed[i])
                boxes[i]->showMultiple();
            else
                setSpinValue(boxes[i], toShown(row, i, p[i]));
        }
        // The local row decides even while world values are shown, because the reset writes local
        // defaults. The comparison is exact, so a tiny remainder keeps the button visible.
        reset->setVisible(!locked && rowTriple(object->localTransform(), row) != storedDefault(row));
    };
    refresh();
    // Using the first box as context ends this connection when the row's widgets are destroyed;
    // otherwise refresh would run later on deleted boxes.
    connect(primaryObject, &DocumentObject::objectChanged, boxes[0], refresh);
    // Editing is connected after the first refresh, so filling the boxes during the build cannot
    // reach editTransform() and write to the document.
    if (!locked) {
        for (int axis = 0; axis < 3; ++axis)
            connect(boxes[axis], &QDoubleSpinBox::valueChanged, this,
                    [this, row, axis](double value) { editTransform(row, axis, value); });
        connect(reset, &QPushButton::clicked, this, [this, row] { resetTransform(row); });
    }
    return widget;
}

// Writes one axis over the whole selection inside a single transaction, so one undo takes the edit
// back from all objects together. Locked objects and those without the attribute are skipped.
void ObjectAttributesPanel::editTransform(int row, int axis, double value)
{
    Document *doc = document();
    if (!doc)
        return;
    const double stored = toStored(row, axis, value);
    static const char *const kLabels[] = {"Set Location", "Set Rotation", "Set Scale"};
    doc->openTransaction(tr(kLabels[row]));
    for (SceneObject *object : selectedSceneObjects()) {
        if (object->isOnLockedDesignLayer())
            continue;
        AttributeVector *attribute = rowAttribute(object, row);
        if (!attribute)
            continue;
        glm::dvec3 wanted = tripleIn(object, row, transformSpace(row));
        // The other two axes keep the object's own values: setting stored X to 5 on (1, 2, 3) and
        // (4, 6, 8) gives (5, 2, 3) and (5, 6, 8).
        wanted[axis] = stored;
        // The attribute holds values relative to the placement parent, so a local triple goes in
        // directly and a world triple is converted first.
        attribute->setValue(transformSpace(row) == 1 ? wanted : intoParentFrame(object, row, wanted));
    }
    doc->commitTransaction();
}

// The defaults are written as local values whatever space the row shows. A child of a moved group
// therefore lands on its parent's placement and may still show a world location other than zero.
void ObjectAttributesPanel::resetTransform(int row)
{
    Document *doc = document();
    if (!doc)
        return;
    static const char *const kLabels[] = {"Reset Location", "Reset Rotation", "Reset Scale"};
    doc->openTransaction(tr(kLabels[row]));
    for (SceneObject *object : selectedSceneObjects())
        if (!object->isOnLockedDesignLayer())
            if (AttributeVector *attribute = rowAttribute(object, row))
                attribute->setValue(storedDefault(row));
    doc->commitTransaction();
    rebuild();
}

} // namespace VRO
