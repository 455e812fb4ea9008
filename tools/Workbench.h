#pragma once

#include <QList>
#include <QObject>
#include <QString>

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

    virtual QString name() const = 0;
    // In order; the base has none.
    virtual QList<ToolSet *> toolSets() const;
    virtual void activate(QMainWindow *window);
    virtual void deactivate(QMainWindow *window);

protected:
    // Appends an empty set named `name`, parented to the workbench.
    ToolSet *addSet(const QString &name);
    // "General" and "Drawing", alike in both workbenches.
    void buildSharedSets();
    void addControlsSet(bool withBoolean3D);
    void addPaperworkSet(bool withTitleBlock);
    QList<ToolSet *> sets;
};

class DesignWorkbench : public Workbench
{
    Q_OBJECT
public:
    explicit DesignWorkbench(QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("Design"); }
};

class PaperworkWorkbench : public Workbench
{
    Q_OBJECT
public:
    explicit PaperworkWorkbench(QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("Paperwork"); }
};

} // namespace VRO
