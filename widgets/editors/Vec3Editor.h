#pragma once

#include <QWidget>

#include <array>

class QDoubleSpinBox;

namespace VRO {

// Three number fields for x, y and z, each behind a tag in its axis colour.
// changing() reports live values, edited() the value when a field's editing
// finishes; setValue() reports nothing.
class Vec3Editor : public QWidget
{
    Q_OBJECT

public:
    explicit Vec3Editor(QWidget *parent = nullptr);

    void setValue(double x, double y, double z);
    void value(double &x, double &y, double &z) const;
    void setSuffix(const QString &suffix);
    void setDecimals(int decimals);
    void setReadOnly(bool readOnly);

    QDoubleSpinBox *field(int axis) const { return m_fields[std::size_t(axis)]; }

signals:
    void changing(double x, double y, double z);
    void edited(double x, double y, double z);

private:
    std::array<QDoubleSpinBox *, 3> m_fields{};
    bool m_updating = false;
};

} // namespace VRO
