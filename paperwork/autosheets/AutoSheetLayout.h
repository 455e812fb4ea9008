#pragma once

// The Auto Sheets layout engine: stateless functions that summarise the
// design, decide the views and pages, and build sheets with viewports.
#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>

namespace VRO {
class Document;
class GeneralSceneDescription;
class PaperProperties;
}

namespace VRO::AutoSheetLayout {

// A category the plan can be split by: a department or an object type.
struct Trade
{
    UniqueId id;
    QString name;
    int count = 0;
};

struct SceneSummary
{
    bool empty = true;
    QRectF bounds;
    double minZ = 0.0;
    double maxZ = 0.0;
    bool tradesAreDepartments = false;
    QList<Trade> trades;
    QList<QRectF> objectRects;
};

struct DetailArea
{
    QRectF rect;
    int count = 0;
};

struct Options
{
    bool overallPlan = true;
    bool isometric = true;
    bool frontElevation = true;
    bool leftElevation = true;
    bool planPerTrade = true;
    QSet<UniqueId> excludedTrades;
    bool detailAreas = false;
    int detailSize = 12;
    QSet<int> excludedDetails;
    double planScale = 0.0;
    int pageMode = 0;
    int viewsPerSheet = 4;
    int titleBlockSpace = 0;
    int paperSize = -1;
    int orientation = -1;
};

// One proposed viewport.
struct ViewSpec
{
    QString name;
    int kind = 0; // 0 plan, 1 3D
    QRectF region;
    bool usesPlanScale = false;
    double yaw = 0.0;
    double pitch = 0.0;
    QString departmentVisibility;
    QString objectTypeVisibility;
};

struct BuiltPage
{
    PaperProperties *sheet = nullptr;
    QString key;
    bool reused = false;
};

using SceneForSheet = std::function<GeneralSceneDescription *(PaperProperties *)>;
using ReuseSheet = std::function<PaperProperties *(int, const QString &)>;

SceneSummary analyse(Document *document, GeneralSceneDescription *container);
QList<DetailArea> detailAreas(const SceneSummary &summary, int size);
// The views and pages the options give; exposed for the counts and tests.
QList<ViewSpec> views(const SceneSummary &summary, const Options &options);
QList<QList<ViewSpec>> pages(const QList<ViewSpec> &views, const Options &options);
int viewCount(const SceneSummary &summary, const Options &options);
int sheetCount(const SceneSummary &summary, const Options &options);
// The first scale of the 1-2-5 series (with 15, 75, 125 ...) that fits a
// view of extents (ew, eh) into (cw, ch); never below 1.
double fittedScale(double ew, double eh, double cw, double ch);

// Adds sheets and viewports to the document outside any undo step; the
// caller tracks them through the document's add signals.
QList<BuiltPage> build(Document *document, const SceneSummary &summary, const Options &options,
                       const PaperProperties *templateSheet, const SceneForSheet &sceneForSheet,
                       const ReuseSheet &reuseSheet);

} // namespace VRO::AutoSheetLayout
