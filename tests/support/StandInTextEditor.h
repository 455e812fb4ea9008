#pragma once

// An inline text editor without a widget: it holds the text it was begun
// on and ignores formatting; suites record what they need in begin/finish.

#include "render2d/providers/InPlaceTextEditor.h"

#include <QTextCharFormat>

namespace VRO::test {

class StandInTextEditor : public InPlaceTextEditor
{
public:
    TextObject *editedObject() const override { return edited; }
    void applyCharFormatToAll(const QTextCharFormat &) override {}
    void applySelectionCharFormat(const QTextCharFormat &) override {}
    std::pair<int, int> saveSelection() const override { return {0, 0}; }
    void restoreSelection(int, int) override {}

    TextObject *edited = nullptr;
};

} // namespace VRO::test
