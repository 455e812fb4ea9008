/*
 * The free functions each build a Qt event, pass it to the matching handler of the tool and return
 * that handler's answer. ToolTestBase adds helpers that fill the fixture's document with simple
 * objects.
 */
#pragma once

// Drives a tool with synthetic mouse and key events, as the canvas does
// after it has mapped the pointer to world coordinates.
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/Tool.h"

#include "tests/ops/OpsTestSupport.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace VRO::testing {

inline bool mouse(Tool &tool, QEvent::Type type, Qt::MouseButton button, QPointF pixel, QPointF world,
                  Document *doc, Qt::KeyboardModifiers modifiers = {})
{
    // Follows Qt's rules: a move names no button as its cause but reports the held one, and after
    // a release none is held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pixel, pixel, type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    switch (type) {
    case QEvent::MouseButtonPress:
        return tool.mousePressEvent(&event, world, doc);
    case QEvent::MouseMove:
        return tool.mouseMoveEvent(&event, world, doc);
    default:
        return tool.mouseReleaseEvent(&event, world, doc);
    }
}

// The text is empty by default, so a character key needs it passed in, as typeText() does with key
// code 0.
inline bool key(Tool &tool, int k, Document *doc, Qt::KeyboardModifiers modifiers = {}, const QString &text = {},
                bool release = false)
{
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, k, modifiers, text);
    return release ? tool.keyReleaseEvent(&event, doc) : tool.keyPressEvent(&event, doc);
}

inline bool typeText(Tool &tool, const QString &text, Document *doc)
{
    bool all = true;
    // The call to key() stands before "all" so that every character is sent, even after one was
    // refused.
    for (const QChar c : text)
        all = key(tool, 0, doc, {}, QString(c)) && all;
    return all;
}

class ToolTestBase : public OpsTest
{
protected:
    // The corners are fixed in the object's own coordinates; only the location varies.
    RectangleObject *rect(const glm::dvec3 &at)
    {
        auto *r = doc.addObject<RectangleObject>();
        r->setCorner1({0, 0, 0});
        r->setCorner2({100, 100, 0});
        r->setLocation(at);
        return r;
    }

    SceneGroup *groupOf(const glm::dvec3 &at, const QList<SceneObject *> &children)
    {
        auto *group = doc.addObject<SceneGroup>();
        group->setLocation(at);
        // Sets both ends of the link, from group to child and back. The children's own locations
        // are not adjusted.
        for (SceneObject *child : children) {
            group->childrenLink().addLink(child);
            child->parentGroupLink().setLink(group);
        }
        return group;
    }

    // The fourth column of the matrix holds the translation.
    glm::dvec3 worldOf(const SceneObject *object) { return glm::dvec3(object->worldMatrix()[3]); }
};

} // namespace VRO::testing
