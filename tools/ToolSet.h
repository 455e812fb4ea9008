#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace VRO {

class Document;
class Tool;

// A named, ordered list of tools with at most one active tool; its name is
// the text of its palette button.
class ToolSet : public QObject
{
    Q_OBJECT
public:
    explicit ToolSet(const QString &name, QObject *parent = nullptr);
    ~ToolSet() override;

    QString name() const { return setName; }
    QList<Tool *> tools() const;
    Tool *activeTool() const { return active; }

    // Takes the tool and appends it; a tool that is an action asks the set to
    // activate it when triggered. A placeholder is destroyed (null answer).
    Tool *addTool(std::unique_ptr<Tool> tool);
    // Hands the tool back; when it was active the set has none afterwards.
    std::unique_ptr<Tool> removeTool(Tool *tool);

    // Makes `tool` (one of the set's, or null) the active tool and reports it.
    void setActiveTool(Tool *tool, Document *document);

signals:
    void activeToolChanged(VRO::Tool *tool);
    void toolActivationRequested(VRO::Tool *tool);
    void toolsChanged();

private:
    QString setName;
    std::vector<std::unique_ptr<Tool>> ownedTools;
    Tool *active = nullptr;
};

} // namespace VRO
