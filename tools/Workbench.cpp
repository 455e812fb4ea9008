#include "tools/Workbench.h"

#include "tools/ToolSet.h"
#include "tools/TransformTool.h"

namespace VRO {

namespace {

// The workbenches' select tool until the full one takes its place.
class WorkbenchSelectTool : public SelectTool
{
public:
    WorkbenchSelectTool()
    {
        setObjectName(QStringLiteral("Select"));
    }
    const std::optional<ChordSnap> *activeChordSnap() const override { return nullptr; }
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
    general->addTool(std::make_unique<WorkbenchSelectTool>());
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
