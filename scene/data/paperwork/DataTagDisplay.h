#pragma once

#include <QString>

namespace VRO {

class TextObject;

// What a text shows: the field tokens of a placed tag's texts and of a tag
// style's texts resolved, every other text as it is. Resolved texts are
// cached per text object while neither the objects they read nor the
// document's field epoch changed. GUI thread only.
class DataTagDisplay
{
public:
    // `emptyShape` (optional) is set when an empty field asked to hide its
    // frame shape.
    static QString displayHtml(const TextObject *text, const QString &html, bool *emptyShape = nullptr);
    static bool isFieldText(const TextObject *text);
};

} // namespace VRO
