#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

namespace VRO {

class Tool;

// The canvas's hold on its active tool: what the tool tells reaches the
// canvas only while it is the active one, and a tool that goes reads as
// none at once.
class ActiveToolLink
{
public:
    ActiveToolLink() = default;
    ActiveToolLink(const ActiveToolLink &) = delete;
    ActiveToolLink &operator=(const ActiveToolLink &) = delete;
    ~ActiveToolLink() { release(); }

    // Cuts the last tool's connections and makes `tool` (or none) the
    // active one.
    void bind(Tool *tool);
    // Connections of the active tool, cut when it stops being active.
    void keep(const QList<QMetaObject::Connection> &wiring) { connections << wiring; }
    // Cuts the connections, leaving the tool the active one.
    void release();
    // The canvas's activeTool field refers to it.
    Tool *&tool() { return active; }

    // The warning last told for the tool (the view's scale or size may
    // warrant one); false when `warning` is that already.
    bool setWarning(const QString &warning)
    {
        if (warning == told)
            return false;
        told = warning;
        return true;
    }
    const QString &warning() const { return told; }

private:
    Tool *active = nullptr;
    QList<QMetaObject::Connection> connections;
    QString told;
};

} // namespace VRO
