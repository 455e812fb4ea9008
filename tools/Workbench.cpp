#include "tools/Workbench.h"

#include "tools/ToolSet.h"
#include "tools/SelectTool.h"

namespace VRO {

namespace {

// The workbenches' select tool: selection and dragging come from the base;
// it offers no snap increments of its own.
class WorkbenchSelectTool : public SelectTool
{
public:
    using SelectTool::SelectTool;
    QString snapLabel() const override { return QString(); }
    QList<double> snapValueList() const override { return {}; }
    QStringList snapValueLabels() const override { return {}; }
    double defaultSnapIncrement() const override { return 0.0; }
};

} // namespace

Workbench::Workbench(QObject *parent)
    : QObject(parent)
{
}

Workbench::~Workbench() = default;

QList<ToolSet *> Workbench::toolSets() const
{
    return sets;
}

void Workbench::activate(QMainWindow *) {}

void Workbench::deactivate(QMainWindow *) {}

void Workbench::buildStandardSets()
{
    auto *general = new ToolSet(QStringLiteral("General"), this);
    auto select = std::make_unique<WorkbenchSelectTool>();
    select->setText(tr("Select"));
    general->addTool(std::move(select));
    sets << general << new ToolSet(QStringLiteral("Drawing"), this);
}

DesignWorkbench::DesignWorkbench(QObject *parent)
    : Workbench(parent)
{
    buildStandardSets();
}

PaperworkWorkbench::PaperworkWorkbench(QObject *parent)
    : Workbench(parent)
{
    buildStandardSets();
}

} // namespace VRO
