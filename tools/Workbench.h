#pragma once

#include <QList>
#include <QObject>

class QMainWindow;

namespace VRO {

class ToolSet;

// A group of tool sets the window switches between as a whole.
class Workbench : public QObject
{
    Q_OBJECT
public:
    explicit Workbench(QObject *parent = nullptr);
    ~Workbench() override;

    // In order; the base has none.
    virtual QList<ToolSet *> toolSets() const;
    virtual void activate(QMainWindow *window);
    virtual void deactivate(QMainWindow *window);

protected:
    // Sets named "General" (with a select tool) and "Drawing".
    void buildStandardSets();
    QList<ToolSet *> sets;
};

class DesignWorkbench : public Workbench
{
    Q_OBJECT
public:
    explicit DesignWorkbench(QObject *parent = nullptr);
};

class PaperworkWorkbench : public Workbench
{
    Q_OBJECT
public:
    explicit PaperworkWorkbench(QObject *parent = nullptr);
};

} // namespace VRO
