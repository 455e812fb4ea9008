/*
 * Builds a row of three number fields and reports them as one vector. Whichever field changes, its
 * handler reads all three through value(), so changing() and edited() carry complete coordinates.
 * Suffix, decimals and the read-only state are applied to the three fields alike.
 */
#include "widgets/editors/Vec3Editor.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace VRO {

namespace {

const std::array<QColor, 3> k_axisColor = {QColor(180, 60, 60), QColor(60, 170, 60), QColor(60, 60, 200)};

} // namespace

Vec3Editor::Vec3Editor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        auto *container = new QWidget(this);
        auto *inner = new QHBoxLayout(container);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        auto *tag = new QLabel(container);
        tag->setFixedWidth(container->fontMetrics().averageCharWidth());
        tag->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px 0 0 2px;").arg(k_axisColor[axis].name()));
        auto *field = new QDoubleSpinBox(container);
        field->setDecimals(2);
        // The spin box's default range starts at 0 and would clamp negative coordinates.
        field->setRange(-1e9, 1e9);
        field->setSingleStep(1);
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        field->setStyleSheet(
            QStringLiteral("QDoubleSpinBox { border-radius: 0 2px 2px 0; border-left: none; padding: 1px 2px; }"));
        inner->addWidget(tag);
        inner->addWidget(field);
        layout->addWidget(container);
        m_fields[axis] = field;

        connect(field, &QDoubleSpinBox::valueChanged, this, [this] {
            if (m_updating)
                return;
            double x, y, z;
            value(x, y, z);
            emit changing(x, y, z);
        });
        // Qt sends editingFinished on Enter and on loss of focus, even with an unchanged number,
        // so edited() can repeat the previous vector.
        connect(field, &QDoubleSpinBox::editingFinished, this, [this] {
            if (m_updating)
                return;
            double x, y, z;
            value(x, y, z);
            emit edited(x, y, z);
        });
    }
}

// Without the guards, going from (0, 0, 0) to (1, 2, 3) would report the half-updated (1, 0, 0)
// first. Fields round to their decimals: at two, 2.347 reads back as 2.35.
void Vec3Editor::setValue(double x, double y, double z)
{
    m_updating = true;
    const std::array<double, 3> values = {x, y, z};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const QSignalBlocker blocker(m_fields[axis]);
        m_fields[axis]->setValue(values[axis]);
    }
    m_updating = false;
}

void Vec3Editor::value(double &x, double &y, double &z) const
{
    x = m_fields[0]->value();
    y = m_fields[1]->value();
    z = m_fields[2]->value();
}

void Vec3Editor::setSuffix(const QString &suffix)
{
    for (QDoubleSpinBox *field : m_fields)
        field->setSuffix(suffix);
}

void Vec3Editor::setDecimals(int decimals)
{
    for (QDoubleSpinBox *field : m_fields)
        field->setDecimals(decimals);
}

void Vec3Editor::setReadOnly(bool readOnly)
{
    for (QDoubleSpinBox *field : m_fields) {
        field->setReadOnly(readOnly);
        // A read-only spin box could still take the focus by click or Tab; WheelFocus is the spin
        // box default being restored.
        field->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::WheelFocus);
    }
}

} // namespace VRO
