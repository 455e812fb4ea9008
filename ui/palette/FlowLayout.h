#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

namespace VRO {

// Items left to right in the order added, wrapping at the right edge. A
// negative spacing is taken from the style or the parent layout.
class FlowLayout : public QLayout
{
public:
    FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing);
    FlowLayout(int margin, int hSpacing, int vSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int count() const override { return int(items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override { return minimumSize(); }
    QLayoutItem *takeAt(int index) override;

private:
    int doLayout(const QRect &rect, bool dryRun) const;
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem *> items;
    int hSpace;
    int vSpace;
};

} // namespace VRO
