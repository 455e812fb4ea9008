#pragma once

#include "widgets/help/HelpHighlightSource.h"

#include <QWidget>

namespace VRO::test {

// A panel that points at one part of itself during its first chapter and at
// nothing during the others.
class OutlinedPanel : public QWidget, public HelpHighlightSource
{
public:
    OutlinedPanel(const QRect &firstChapter, QWidget *parent) : QWidget(parent), m_firstChapter(firstChapter) {}
    QRect helpHighlightRectGlobal(int chapter) const override { return chapter == 0 ? m_firstChapter : QRect(); }

private:
    QRect m_firstChapter;
};

} // namespace VRO::test
