#pragma once

#include <QRectF>
#include <QSizeF>

namespace VRO {

class SceneObject;
class TextObject;

// What an object covers on the plan as drawn. The model keeps no size for a
// text that sizes itself to its content (a field dropped into a tag style is
// one), so its world bounds are a point; placing tags and their leaders by
// those would put them over each other and into their own text.
namespace DrawnBounds {

// The size of `text` laid out unwrapped, one line `fontSu` scene units high,
// from the text as shown (tag fields resolved).
QSizeF estimatedTextSize(const TextObject &text, double fontSu);
// World bounds of what `object` draws: a text without a box as laid out, a
// group (a placed tag among them) the union of its children; an empty
// rectangle for null.
QRectF of(const SceneObject *object);

} // namespace DrawnBounds

} // namespace VRO
