#pragma once

#include "tools/InputMap.h"

#include <QList>
#include <QWidget>

namespace VRO {

// The status bar's hint line: a prefix, then per hint its key chips and
// mouse glyphs and its label. Measuring and painting share one routine, so
// the size hint is the painted width.
class InputHintBar : public QWidget
{
    Q_OBJECT

public:
    explicit InputHintBar(QWidget *parent = nullptr);

    void setPrefix(const QString &text);
    void setHints(const QList<VRO::InputHint> &list);
    QString prefixText() const { return prefix; }

    // Measures and, with a painter, paints; the content width. `texts`
    // receives every text drawn, in order.
    int layout(QPainter *painter, QStringList *texts = nullptr) const;

    static QString keyName(int key);

    // The width is measured once per prefix, hints and font: the status bar
    // asks for it at each of its layouts.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // How many times the size hint measured the texts.
    int measures() const { return measureCount; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString prefix;
    QList<InputHint> hints;
    // The measured width, -1 until measured for what is shown now.
    mutable int measuredWidth = -1;
    mutable int measureCount = 0;
};

} // namespace VRO
