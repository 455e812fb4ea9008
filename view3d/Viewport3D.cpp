#include "view3d/Viewport3D.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/soup/MeshSoupCache.h"
#include "platform/turns/TurnQueue.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/document/ThreadMemo.h"
#include "scene/data/document/WorldMatrixMemo.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/Boolean2DTool.h"
#include "tools/InputHintHub.h"
#include "tools/Tool.h"
#include "tools/TransformTool.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/BakeChanges.h"
#include "view3d/FirstFrameHold.h"
#include "view3d/FrameInFlightGate.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshModelList.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/MeshRowsPass.h"
#include "view3d/NavGeometry.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/TextQuads.h"
#include "view3d/Viewport3DCapturePort.h"
#include "view3d/Viewport3DPorts.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "widgets/theme/ThemeManager.h"

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentMap>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace VRO {

using namespace v3d_detail;

namespace {

static_assert(Viewport3D::kChunkArrays == Viewport3DBakeCache::kArrays);
static_assert(Viewport3D::kEdgeQuadClasses == kEdgeClasses);

// A merged chunk's arrays as the geometries take them: shared, not copied,
// on any thread; handed over on the GUI thread. Empty where the array is.
struct ChunkBytes
{
    QByteArray vertices[Viewport3D::kChunkArrays];
    QByteArray indices[Viewport3D::kChunkArrays];
};

ChunkBytes chunkBytes(const Viewport3DBakeCache::Chunk &chunk, const std::array<bool, Viewport3D::kChunkArrays> &due)
{
    ChunkBytes bytes;
    for (size_t i = 0; i < chunk.arrays.size(); ++i)
        if (due[i] && !chunk.arrays[i].empty()) {
            bytes.vertices[i] = chunk.arrays[i].vertices;
            bytes.indices[i] = chunk.arrays[i].indices;
        }
    return bytes;
}

void pushMesh(SceneGeometry3D *geom, const Viewport3DBakeCache::Merged &merged, QByteArray vertices,
              QByteArray indices, bool lines)
{
    if (!geom)
        return;
    if (merged.empty())
        geom->clearMeshData();
    else
        geom->setMeshData(std::move(vertices), std::move(indices), lines, merged.bounds.minimum(),
                          merged.bounds.maximum());
}

// The geometries of slot k take the chunk's due arrays.
void pushChunkBytes(const Viewport3DBakeCache::Chunk &chunk, ChunkBytes bytes,
                    const std::array<bool, Viewport3D::kChunkArrays> &due, const Viewport3D::ChunkGeometries &geoms,
                    int k)
{
    const size_t at = size_t(k);
    constexpr size_t quadsFrom = Viewport3DBakeCache::kFirstEdgeQuads;
    for (size_t i = 0; i < quadsFrom; ++i)
        if (due[i])
            pushMesh(geoms[i][at], chunk.arrays[i], std::move(bytes.vertices[i]), std::move(bytes.indices[i]), i == 2);
    for (size_t i = quadsFrom; i < chunk.arrays.size(); ++i) {
        SceneGeometry3D *quads = geoms[i][at];
        if (!quads || !due[i])
            continue;
        const Viewport3DBakeCache::Merged &merged = chunk.arrays[i];
        if (merged.empty())
            quads->clearMeshData();
        else
            quads->setEdgeQuadData(std::move(bytes.vertices[i]), std::move(bytes.indices[i]), merged.bounds.minimum(),
                                   merged.bounds.maximum(), merged.edgeKeyMax, merged.spanMax);
    }
}

// While a rebuild runs, each assembly's appearance carrier is looked up
// once: every part of a fixture asks for the same one, and each lookup
// walks the whole assembly.
class CarrierMemo : public ThreadMemo<CarrierMemo, const SceneObject2D *>
{
public:
    static ThreadMemo *&slot()
    {
        thread_local ThreadMemo *current = nullptr;
        return current;
    }

    static const SceneObject2D *carrierOf(const SceneObject *top)
    {
        return get(top, [top] { return findAppearanceCarrier(top, 0); });
    }
};

// A mesh or a model-backed object drawn in 3D looks as the plan draws it:
// equipment by its own appearance, a part by its assembly's carrier, a lone
// one in the theme's colours; a material colour of its own wins the fill.
ProjectionAppearance modelLook(const SceneObject *object)
{
    ProjectionAppearance look;
    double factor = 1.0;
    if (const auto *own = qobject_cast<const SceneObject2D *>(object)) {
        look = appearanceFromCarrier(own);
        factor = look.fillOpacity;
    } else {
        SceneObject *top = topOfAssembly(object);
        const SceneObject2D *carrier = top == object ? nullptr : CarrierMemo::carrierOf(top);
        look = appearanceFromCarrier(carrier);
        factor = carrier ? look.fillOpacity : 1.0;
    }
    look.fillColor.setAlphaF(float(look.fillColor.alphaF() * factor));
    if (const auto *mesh = qobject_cast<const SceneObject3D *>(object); mesh && qAlpha(QRgb(mesh->materialColor())))
        look.fillColor = QColor::fromRgba(QRgb(mesh->materialColor()));
    return look;
}

// The same bake but for where it stands: every column of the matrix but
// the translation equal, and everything else in the key.
bool onlyMoved(const Viewport3DMeshKey &was, const Viewport3DMeshKey &now)
{
    if (was.world == now.world || was.world[3][3] != now.world[3][3])
        return false;
    for (int c = 0; c < 3; ++c)
        if (was.world[c] != now.world[c])
            return false;
    Viewport3DMeshKey same = now;
    same.world = was.world;
    return same == was;
}

// Carries a baked entry along a move of its object: its arrays, its bound
// and the placements its edge quads are emitted from; nothing is baked.
void moveBakedEntry(Viewport3DBakeEntry &entry, const glm::dmat4 &was, const glm::dmat4 &now)
{
    const glm::dvec3 d = glm::dvec3(now[3]) - glm::dvec3(was[3]);
    const QVector3D db(float(d.x), float(d.z), float(d.y));
    translateAccum(entry.fillsOpaque, db);
    translateAccum(entry.fillsClosed, db);
    translateAccum(entry.fillsBlend, db);
    translateAccum(entry.edges, db);
    translateEdgeQuads(entry.edgeQuads, db);
    entry.boundsCenter += db;
    for (Viewport3DHlEdgeSource &source : entry.edgeSources)
        source.world[3] += glm::dvec4(d, 0.0);
}

} // namespace

// One rebuild's steps, timed and written as a single line when it ends.
class Viewport3D::RebuildDiag
{
public:
    RebuildDiag(Viewport3D::RebuildDiag *&slot, int drag, int selected)
        : m_slot(slot)
        , m_outer(slot)
        , m_drag(drag)
        , m_selected(selected)
    {
        static int s_count = 0;
        m_sequence = ++s_count;
        m_clock.start();
        m_slot = this;
    }
    ~RebuildDiag()
    {
        m_slot = m_outer;
        qInfo().nospace().noquote() << "[3d-diag] rebuild #" << m_sequence << " drag=" << m_drag
                                    << " selected=" << m_selected << " total="
                                    << QString::number(double(m_clock.nsecsElapsed()) / 1e6, 'f', 3) << "ms" << m_text;
    }
    void mark(const char *name)
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_text += QStringLiteral(" %1=%2ms").arg(QLatin1String(name), QString::number(double(now - m_last) / 1e6, 'f', 3));
        m_last = now;
    }
    void text(const QString &more) { m_text += more; }
    int hiddenLineBakes = 0;

private:
    Viewport3D::RebuildDiag *&m_slot;
    // A rebuild asked for inside another writes its own line.
    Viewport3D::RebuildDiag *m_outer;
    int m_sequence = 0;
    int m_drag = 0;
    int m_selected = 0;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QString m_text;
};

static_assert(Viewport3D::kChunks == Viewport3DBakeCache::kChunks);

static_assert(SceneBindings::kFirstEdgeQuads == Viewport3DBakeCache::kFirstEdgeQuads);

int Viewport3DBakeCache::chunkOf(const UniqueId &id)
{
    return int(qHash(id.toQUuid(), 0) & (kChunks - 1));
}

namespace {

// An entry's share of one merged array: a run of its vertices and indices,
// the indices counted from the run's first vertex.
struct ArrayRun
{
    const float *v = nullptr;
    size_t floats = 0;
    const uint32_t *idx = nullptr;
    size_t indices = 0;
    uint32_t firstVertex = 0;
    size_t stride = 1;
    const Bounds3 *bounds = nullptr;
    float keyMax = 0;
    float edgeKeyMax = 0;
    float spanMax = 0;
    // Nothing of an entry without vertices.
    std::pair<size_t, size_t> size() const
    {
        return floats == 0 ? std::pair<size_t, size_t>(0, 0) : std::pair<size_t, size_t>(floats, indices);
    }
};

ArrayRun runOf(const Accum &a)
{
    return {a.v.data(), a.v.size(), a.idx.data(), a.idx.size(), 0, Accum::kFloats, &a.bounds, 0};
}

// Class c of an entry's edge quads. Quads not sorted by class all go in the
// last class, with no key, so that they are always drawn.
ArrayRun runOf(const EdgeQuadAccum &a, size_t c)
{
    constexpr size_t kQuad = EdgeQuadAccum::kQuadFloats;
    if (!a.sorted()) {
        if (c + 1 < size_t(kEdgeClasses))
            return {};
        return {a.v.data(), a.v.size(), a.idx.data(), a.idx.size(), 0, EdgeQuadAccum::kFloats, &a.bounds,
                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    }
    const uint32_t from = c == 0 ? 0 : a.classes[c - 1].end, to = a.classes[c].end;
    if (from == to)
        return {};
    return {a.v.data() + from * kQuad, (to - from) * kQuad,    a.idx.data() + 6 * size_t(from), 6 * size_t(to - from),
            4 * from,                  EdgeQuadAccum::kFloats, &a.classes[c].bounds,            a.classes[c].keyMax,
            a.classes[c].edgeKeyMax,   a.classes[c].spanMax};
}

// Calls f(a, run) for the entry's arrays, in the order of a chunk's.
template<typename F>
void forEachArray(const Viewport3DBakeEntry &e, F &&f)
{
    f(size_t(0), runOf(e.fillsOpaque));
    f(size_t(1), runOf(e.fillsBlend));
    f(size_t(2), runOf(e.edges));
    f(size_t(Viewport3DBakeCache::kClosedFills), runOf(e.fillsClosed));
    for (size_t c = 0; c < size_t(kEdgeClasses); ++c)
        f(Viewport3DBakeCache::kFirstEdgeQuads + c, runOf(e.edgeQuads, c));
}

// Writes an entry's run at its place in a merged array, its indices moved
// past the vertices before it; the merged bytes must be the chunk's own.
void writeAt(Viewport3DBakeCache::Merged &dst, const ArrayRun &src, size_t floats, size_t indices)
{
    if (src.floats == 0)
        return;
    std::copy(src.v, src.v + src.floats, reinterpret_cast<float *>(dst.vertices.data()) + floats);
    uint32_t *out = reinterpret_cast<uint32_t *>(dst.indices.data()) + indices;
    const auto base = uint32_t(floats / src.stride) - src.firstVertex;
    for (size_t i = 0; i < src.indices; ++i)
        out[i] = src.idx[i] + base;
}

// A merged array takes in an entry's run: its bounds and its key.
void growBy(Viewport3DBakeCache::Merged &dst, const ArrayRun &src)
{
    dst.bounds.grow(*src.bounds);
    dst.keyMax = std::max(dst.keyMax, src.keyMax);
    dst.edgeKeyMax = std::max(dst.edgeKeyMax, src.edgeKeyMax);
    dst.spanMax = std::max(dst.spanMax, src.spanMax);
}

} // namespace

void Viewport3DBakeCache::mergeChunk(int k, const std::vector<const Viewport3DBakeEntry *> &list)
{
    Chunk &chunk = chunks[size_t(k)];
    // New bytes: the geometry keeps drawing the old ones until it takes these.
    chunk.clear();
    std::array<std::pair<size_t, size_t>, kArrays> sizes{};
    for (const Viewport3DBakeEntry *e : list)
        forEachArray(*e, [&](size_t a, const ArrayRun &run) {
            const auto [floats, indices] = run.size();
            sizes[a].first += floats;
            sizes[a].second += indices;
        });
    for (size_t a = 0; a < sizes.size(); ++a) {
        chunk.arrays[a].vertices = QByteArray(qsizetype(sizes[a].first * sizeof(float)), Qt::Uninitialized);
        chunk.arrays[a].indices = QByteArray(qsizetype(sizes[a].second * sizeof(uint32_t)), Qt::Uninitialized);
    }
    chunk.offsets.resize(list.size() + 1);
    std::array<size_t, 2 * kArrays> at{};
    for (size_t i = 0; i < list.size(); ++i) {
        chunk.offsets[i] = at;
        forEachArray(*list[i], [&](size_t a, const ArrayRun &run) {
            if (run.floats == 0)
                return;
            writeAt(chunk.arrays[a], run, at[2 * a], at[2 * a + 1]);
            growBy(chunk.arrays[a], run);
            at[2 * a] += run.floats;
            at[2 * a + 1] += run.indices;
        });
    }
    chunk.offsets[list.size()] = at;
    chunk.written.fill(true);
}

bool Viewport3DBakeCache::patchChunk(int k, const std::vector<const Viewport3DBakeEntry *> &list,
                                     const std::vector<size_t> &changed)
{
    Chunk &chunk = chunks[size_t(k)];
    if (chunk.offsets.size() != list.size() + 1)
        return false;
    for (size_t slot : changed) {
        if (slot >= list.size())
            return false;
        const std::array<size_t, 2 * kArrays> &at = chunk.offsets[slot], &next = chunk.offsets[slot + 1];
        bool fits = true;
        forEachArray(*list[slot], [&](size_t a, const ArrayRun &run) {
            const std::pair<size_t, size_t> size = run.size();
            fits = fits && size.first == next[2 * a] - at[2 * a] && size.second == next[2 * a + 1] - at[2 * a + 1];
        });
        if (!fits)
            return false;
    }
    // Written over in place; an array the geometry shares is copied first.
    // An array no changed entry has a share of keeps its bytes and bounds.
    chunk.written.fill(false);
    for (size_t slot : changed) {
        const std::array<size_t, 2 * kArrays> &at = chunk.offsets[slot];
        forEachArray(*list[slot], [&](size_t a, const ArrayRun &run) {
            if (run.floats == 0)
                return;
            writeAt(chunk.arrays[a], run, at[2 * a], at[2 * a + 1]);
            chunk.written[a] = true;
        });
    }
    // The union of every entry's bounds and keys, as the merge grows it.
    for (Merged &merged : chunk.arrays) {
        merged.bounds = {};
        merged.keyMax = 0;
        merged.edgeKeyMax = 0;
        merged.spanMax = 0;
    }
    for (const Viewport3DBakeEntry *e : list)
        forEachArray(*e, [&](size_t a, const ArrayRun &run) {
            if (run.floats != 0)
                growBy(chunk.arrays[a], run);
        });
    return true;
}

namespace {

int positiveSetting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).trimmed().toInt(&ok);
    return ok && value >= 1 ? value : fallback;
}

bool instancingSetting()
{
    const QString v = qEnvironmentVariable("VRO_3D_INSTANCING").trimmed().toLower();
    return v != QLatin1String("0") && v != QLatin1String("off") && v != QLatin1String("false");
}

} // namespace

// A whole rebuild that took longer than this is spread over turns next time.
constexpr qint64 kSpreadAfterMs = 50;
// How long a spread rebuild may begin again over turns as changes come.
constexpr qint64 kSpreadRestartsForMs = 1000;
// A drawing of more objects than this is spread even when this view has not
// timed a rebuild yet: 5 000 fixtures on trusses are 57 000 objects, and took
// 450 ms in one go.
constexpr size_t kSpreadObjects = 10000;
// How long a slice of a spread rebuild readies models' bakes before it bakes
// them side by side.
constexpr qint64 kModelSliceNs = 5'000'000;

// A slice of a spread rebuild's work: at least one piece, then more while
// its time lasts.
class SliceClock
{
public:
    explicit SliceClock(qint64 budgetNs)
        : m_budgetNs(budgetNs)
    {
        m_clock.start();
    }
    bool more()
    {
        return std::exchange(m_first, false) || m_clock.nsecsElapsed() < m_budgetNs;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_budgetNs;
    bool m_first = true;
};

// What a rebuild spread over turns carries from its first steps to its last.
struct Viewport3D::SpreadRebuild
{
    bool waiting = false;
    // The instance tables of placements and of braces first, a turn each.
    bool instancingDue = false;
    bool bracesDue = false;
    // Then the model rows, a slice a turn, shown together at their end.
    bool rowsDue = false;
    std::unique_ptr<MeshRowsPass> rows;
    // The models' hidden-line art is baked next, a slice a turn, for the
    // carriers the rows were made for: how far the slices have come.
    bool modelsDue = false;
    size_t modelsBaked = 0;
    // Carriers whose items those slices made current: nothing changed
    // since, so the chunks' step lists them as they are.
    std::unordered_set<UniqueId, Viewport3DBakeCache::IdHash> prebaked;
    // Then the document's own meshes, walked a slice a turn: those drawn, in
    // the document's order, and where the walk has come to.
    bool meshesDue = false;
    size_t meshesWalked = 0;
    std::vector<UniqueId> meshes;
    // Then the chunks' records, walked a slice a turn, by id: how far, and
    // what the bake cache had dropped when the walk began.
    bool recordsDue = false;
    bool recordsListed = false;
    size_t recordsWalked = 0;
    std::vector<UniqueId> records;
    quint64 recordsDropped = 0;
    // Then the chunks' lists, and on the turns after their merge and push,
    // a slice of chunks a turn: the next chunk, and how many changed.
    bool chunksListed = false;
    quint64 listedDropped = 0;
    quint64 listedChunksDropped = 0;
    int chunksPushed = 0;
    int chunksChanged = 0;
    quint64 stamp = 0;
    // Starts since the drawing last showed whole, and since when.
    int restarts = 0;
    QElapsedTimer row;
    bool forcePush = false;
    qint64 workMs = 0;
    // Records that baked to nothing before they changed, and their generations.
    std::unordered_map<UniqueId, quint32, Viewport3DBakeCache::IdHash> emptyBefore;
};

Viewport3D::Viewport3D(QWidget *parent)
    : QWidget(parent)
    , m_acquire([this](const UniqueId &id) -> DocumentObject * {
        if (!m_sourceObject || !m_sourceRenderer)
            return nullptr;
        const Renderable2D *record = m_sourceRenderer->records.value(id);
        return record ? sceneObjectForRecord(id, *record) : nullptr;
    })
    , m_testExtrude(qEnvironmentVariable("VRO_3D_TEST_EXTRUDE").toDouble())
    , m_bakeCache(std::make_unique<Viewport3DBakeCache>())
    , m_firstFrameHold(std::make_shared<FirstFrameHold>())
    , m_meshRowMemo(std::make_unique<MeshRowMemo>())
    , m_instancingEnabled(instancingSetting())
    , m_minPlacements(positiveSetting("VRO_3D_INSTANCE_MIN", 4))
    , m_maxGroups(positiveSetting("VRO_3D_INSTANCE_MAXGROUPS", 32))
    , m_meshModels(new MeshModelList(this))
    , m_hlInstances(new HlModelInstances(this))
    , m_look([this] { return ViewLook::Frame{m_sceneRadius, size(), bakeOrigin, viewBackground()}; })
{
    m_ports = std::make_unique<Viewport3DPorts>(*this);
    m_capturePort = std::make_unique<Viewport3DCapturePort>(*this);
    m_capture = std::make_unique<CaptureRenderer>(*m_capturePort);
    connect(m_capture.get(), &CaptureRenderer::modeChanged, this, &Viewport3D::captureModeChanged);
    m_camera = std::make_unique<CameraRig>(*m_ports);
    m_textEdit = std::make_unique<TextEdit3D>(*m_ports, *m_camera);
    m_pick = std::make_unique<PickService>(*m_ports);
    m_pivot = std::make_unique<OrbitPivot>(*m_ports, *m_pick);
    m_overlays = std::make_unique<OverlayPreviews3D>(*m_ports);
    m_snap = std::make_unique<Snap3DService>(*m_ports, m_gesture, m_acquire.points(), drawPlane);
    m_draw = std::make_unique<DrawInPlane3D>(*m_ports, *m_ports, *m_pick, *m_snap, m_acquire, m_gesture, drawPlane);
    connect(m_draw.get(), &DrawInPlane3D::previewChanged, this, &Viewport3D::drawPreviewChanged);
    m_gizmo = std::make_unique<GizmoGesture3D>(*m_ports, *m_ports, *m_pick, *m_snap, m_readout, m_gesture);
    connect(m_gizmo.get(), &GizmoGesture3D::changed, this, &Viewport3D::gizmoChanged);
    m_face = std::make_unique<FaceTools3D>(*m_ports, *m_ports, *m_pick, *m_snap, m_readout, m_gesture);
    m_boolean = std::make_unique<Boolean3D>(*m_ports, *m_ports, *m_face, m_readout);
    m_origin = std::make_unique<OriginTool>(*m_ports, *m_ports, *m_pick);
    connect(m_origin.get(), &OriginTool::stateChanged, this, &Viewport3D::originStateChanged);
    m_drop = std::make_unique<DropPlacement>(*m_ports, *m_ports, *m_pick);
    m_selecting = std::make_unique<SelectionPresenter>(*m_ports, *m_ports, *m_pick);
    m_reshape = std::make_unique<Reshape3D>(*m_ports);
    m_hover = std::make_unique<ToolHover3D>(*m_ports, *m_ports, *m_pick);
    connect(m_reshape.get(), &Reshape3D::changed, this, &Viewport3D::reshapeChanged);
    connect(m_selecting.get(), &SelectionPresenter::maskChanged, this, &Viewport3D::selectionMaskChanged);
    connect(m_drop.get(), &DropPlacement::libraryItemPlaceRequested, this, &Viewport3D::libraryItemPlaceRequested);
    connect(m_drop.get(), &DropPlacement::dropFailed, this, &Viewport3D::dropFailed);
    // A mask node per row would double the nodes a large rig makes.
    m_selectedMeshModels = new QSortFilterProxyModel(this);
    m_selectedMeshModels->setSourceModel(m_meshModels);
    m_selectedMeshModels->setFilterRole(MeshModelList::SelectedRole);
    m_selectedMeshModels->setFilterFixedString(QStringLiteral("true"));
    SceneGeometry3D::registerQmlType();
    m_spread = std::make_unique<SpreadRebuild>();
    connect(&m_host, &SceneHost::sceneFileSaved, this, &Viewport3D::reloadScene);
    setFocusPolicy(Qt::StrongFocus);
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(150);
    connect(&m_rebuildTimer, &QTimer::timeout, this, [this] {
        // Behind work deferred to later turns (an open's), the rebuild waits
        // for a turn of its own instead of sharing one with that work.
        if (turns::pending() > 0) {
            m_rebuildPending = true;
            turns::post(this, [this] {
                if (m_rebuildPending)
                    rebuild(true);
            });
            return;
        }
        rebuild(true);
    });
    // Each tick paints texts for a while and yields to the event loop; once
    // none wait, one debounced rebuild shows them all.
    m_textDrainTimer.setSingleShot(true);
    m_textDrainTimer.setInterval(0);
    connect(&m_textDrainTimer, &QTimer::timeout, this, [this] {
        if (buildPendingTextRecords(150)) {
            m_textDrainTimer.start();
        } else {
            m_editsOnly = false;
            m_rebuildTimer.start();
        }
    });
    connect(&m_acquire, &AcquiredPoints3D::changed, this, &Viewport3D::updateDrawPreview);
    connectSourceLink();
    connect(m_camera.get(), &CameraRig::edited, this, &Viewport3D::cameraEdited);
    connect(m_camera.get(), &CameraRig::editModeChanged, this, &Viewport3D::cameraEditModeChanged);
    connect(m_camera.get(), &CameraRig::editDoneRequested, this, &Viewport3D::cameraEditDoneRequested);
    connect(m_camera.get(), &CameraRig::editEscapeRequested, this, &Viewport3D::cameraEditEscapeRequested);
    connect(m_camera.get(), &CameraRig::flyActiveChanged, this, &Viewport3D::flyActiveChanged);
    connect(m_camera.get(), &CameraRig::flyActiveChanged, this, &Viewport3D::publishInputHints);
    connect(&m_look, &ViewLook::environmentChanged, this, &Viewport3D::environmentChanged);
    connect(&m_readout, &Readout3D::changed, this, &Viewport3D::readoutChanged);
    // The grid's depth offset and its extent before the camera reports follow the scene's size.
    connect(this, &Viewport3D::sceneMetricsChanged, &m_look, &ViewLook::rebuildGrid);
    connect(this, &Viewport3D::renderModeChanged, this,
            [this] { updateMeshModelNodesWanted(m_meshModels && m_meshModels->rowCount() > 0); });
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
        Q_EMIT backgroundColorChanged();
        if (m_quickView && !captureMode())
            m_quickView->setColor(backgroundColor());
        // Baked ink was chosen to read on the old background, and lone
        // meshes take the theme's colours: bake everything again.
        m_bakeCache->dropAll();
        m_bakeCache->invalidateChunks();
        scheduleStructuralRebuild();
    });
    // A finished conversion adds its model's row: a full rebuild.
    connect(&BalsamCache::instance(), &BalsamCache::assetConverted, this, [this] {
        // A conversion can bring a model's file and bounds: no row is kept.
        m_meshRowMemo->rows.clear();
        m_assetsArrived = true;
        scheduleStructuralRebuild();
    });
    // The hidden-line bake waits on the models' triangles.
    connect(MeshSoupCache::instance(), &MeshSoupCache::soupReady, this, [this] {
        if (m_renderMode == 1) {
            m_assetsArrived = true;
            scheduleRebuild();
        }
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ghost previews and the numbering route.
    connectGhostPreviews();
}

Viewport3D::~Viewport3D()
{
    lifecycle::mark(QStringLiteral("shutdown: ~Viewport3D"));
    // An edit still open when the view goes is kept, as leaving the editor would.
    endTextEdit3D(true);
    InputHintHub::instance().withdraw(this);
    if ((flyActive() || m_dragFilterInstalled) && qApp)
        qApp->removeEventFilter(this);
    m_link.disconnectAll();
    // The scene windows signal while they go (a lost scene graph): they go
    // while this is still a whole view, never from QWidget's teardown.
    m_host.destroyShown();
    m_capture.reset();
}

void Viewport3D::setRenderMode3D(int mode)
{
    if ((mode != 0 && mode != 1) || mode == m_renderMode)
        return;
    m_renderMode = mode;
    invalidateHiddenLineBake();
    Q_EMIT renderModeChanged();
    scheduleStructuralRebuild();
}

void Viewport3D::invalidateHiddenLineBake()
{
    m_bakeCache->dropAll();
    m_bakeCache->hlAssetArt.clear();
}

void Viewport3D::setSilhouetteEdgeThreshold(double threshold)
{
    if (qFuzzyCompare(threshold, m_silhouetteEdgeThreshold))
        return;
    m_silhouetteEdgeThreshold = threshold;
    Q_EMIT silhouetteChanged();
}

void Viewport3D::setEdgeWidthPx(double width)
{
    if (qFuzzyCompare(width, m_edgeWidthPx))
        return;
    m_edgeWidthPx = width;
    Q_EMIT silhouetteChanged();
}

void Viewport3D::setContourThresholdDeg(double deg)
{
    m_contourThresholdDeg = deg;
    invalidateHiddenLineBake();
}

void Viewport3D::setCreaseFadeStartDeg(double deg)
{
    m_creaseFadeStartDeg = deg;
    invalidateHiddenLineBake();
}

void Viewport3D::setEndpointFade(double fade)
{
    m_endpointFade = fade;
    invalidateHiddenLineBake();
}

void Viewport3D::setEdgeBiasOverride(double sceneUnits)
{
    if (!std::isfinite(sceneUnits) || sceneUnits < 0)
        return;
    m_edgeBiasOverride = sceneUnits;
    invalidateHiddenLineBake();
    Q_EMIT edgeBiasChanged();
    scheduleRebuild();
}

bool Viewport3D::cameraState(double &yaw, double &pitch, double &distance, glm::dvec3 &target,
                             bool &orthographic) const
{
    CameraRig::Pose pose;
    if (!m_camera->state(pose))
        return false;
    yaw = pose.yaw;
    pitch = pose.pitch;
    distance = pose.distance;
    target = pose.target;
    orthographic = pose.ortho;
    return true;
}

QVector3D Viewport3D::bakedFromDoc(double x, double y, double z) const
{
    return QVector3D(float(x - bakeOrigin.x()), float(z), float(y - bakeOrigin.y()));
}

glm::dvec3 Viewport3D::bakedCameraTargetToDoc(const QVector3D &baked) const
{
    return {double(baked.x()) + bakeOrigin.x(), double(baked.z()) + bakeOrigin.y(), double(baked.y())};
}

void Viewport3D::cancelLiveGesture()
{
    if (m_gesture.axisLock >= 0) {
        m_gesture.axisLock = -1;
        hideReadout();
    }
    clearAcquired3D();
    gizmoCancel();
    if (m_reshape->held())
        reshapeCancel();
    if (m_face->gestureActive)
        faceCancel();
}

void Viewport3D::setCameraEditMode(bool on)
{
    if (cameraEditMode() == on)
        return;
    if (!on) {
        hideReadout();
        if (m_container)
            m_container->setFocusPolicy(Qt::ClickFocus);
    }
    m_camera->setEditMode(on);
    if (!on)
        hideReadout();
}

void Viewport3D::setCaptureMode(bool on)
{
    if (!m_capture->setMode(on))
        return;
    if (m_quickView)
        m_quickView->setColor(on ? QColor(Qt::transparent) : backgroundColor());
}

QRect Viewport3D::selectionScreenRect() const
{
    if (m_selected.ids().isEmpty() || !m_bakeOriginValid || width() <= 0 || height() <= 0)
        return QRect();
    // The camera of the scene, rebuilt here so no round trip to QML is needed.
    const QMatrix4x4 mvp = m_camera->viewProjection(float(width()) / float(height()));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto &[id, entry] : m_bakeCache->entries) {
        if (!m_selected.ids().contains(id))
            continue;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D p = entry.boundsCenter
                + QVector3D(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1) * entry.boundsHalf;
            const QVector4D c = mvp * QVector4D(p, 1.0f);
            if (c.w() <= 1e-6f)
                continue;
            const double sx = (c.x() / c.w() + 1) * 0.5 * width();
            const double sy = (1 - c.y() / c.w()) * 0.5 * height();
            x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        }
    }
    if (x1 < x0)
        return QRect();
    // Far off the view only its side matters; kept within what a QRect holds.
    const auto near = [](double v) { return std::clamp(v, -1e6, 1e6); };
    const QRect drawn = QRectF(QPointF(near(x0), near(y0)), QPointF(near(x1), near(y1))).toAlignedRect();
    // Out of sight, it is still known where: the caller can tell it from a
    // selection not drawn yet.
    const QRect shown = drawn.intersects(rect()) ? drawn.intersected(rect()) : drawn;
    return QRect(mapToGlobal(shown.topLeft()), mapToGlobal(shown.bottomRight()));
}

bool Viewport3D::ensureScene()
{
    if (m_chunkGeoms[0][0])
        return true;
    if (!m_quickView) {
        m_host.createShown(this);
        m_quickView->setColor(captureMode() ? QColor(Qt::transparent) : backgroundColor());
        connect(m_quickView, &QQuickWindow::sceneGraphInvalidated, this, &Viewport3D::noteSceneGraphInvalidated);
        // The render thread says which frame took which geometry.
        const std::shared_ptr<FirstFrameHold> hold = m_firstFrameHold;
        connect(m_quickView, &QQuickWindow::afterSynchronizing, this, [hold] { hold->synchronized(); },
                Qt::DirectConnection);
        connect(m_quickView, &QQuickWindow::afterFrameEnd, this, [hold] { hold->frameEnded(); }, Qt::DirectConnection);
        connect(m_quickView, &QQuickWindow::afterFrameEnd, this, &Viewport3D::noteFrameForHold, Qt::QueuedConnection);
        m_frameGate = new FrameInFlightGate(m_quickView);
        m_container->setFocusPolicy(Qt::StrongFocus);
        layout()->addWidget(m_container);
        // The scene's QML handles only the mouse: every key decision is ours.
        m_quickView->installEventFilter(this);
        m_container->installEventFilter(this);
        pushCamera(m_quickView->rootObject(), nullptr);
    }
    // A scene without its chunk geometries bakes nothing: try again next time.
    bindSceneGeometry();
    return m_chunkGeoms[0][0] != nullptr;
}

void Viewport3D::noteSceneGraphInvalidated()
{
    m_sceneGraphInvalidated = true;
    scheduleRebuild();
}

void Viewport3D::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureScene();
    if (m_selecting->maskPending())
        rebuildSelectionMask();
    if (m_firstFrameHold->shown())
        Q_EMIT contentHeldChanged();
    if (m_rebuildPending) {
        m_editsOnly = false;
        m_rebuildTimer.start();
    }
}

void Viewport3D::noteFrameForHold()
{
    if (m_firstFrameHold->noteFrame())
        Q_EMIT contentHeldChanged();
    if (m_firstFrameHold->lastFrameWhole())
        Q_EMIT wholeFrameDrawn();
}

bool Viewport3D::contentHeld() const
{
    return m_firstFrameHold->held();
}

void Viewport3D::setDebugFirstFrameHoldBudget(qint64 bytes)
{
    m_firstFrameHold->setBudget(bytes);
}

void Viewport3D::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void Viewport3D::scheduleRebuild()
{
    m_editsOnly = false;
    queueRebuild();
}

void Viewport3D::scheduleEditRebuild()
{
    queueRebuild();
}

void Viewport3D::noteSceneStale()
{
    m_sceneCurrent = false;
    ++m_staleStamp;
}

bool Viewport3D::spreadRebuildWaiting() const
{
    return m_spread->waiting;
}

bool Viewport3D::spreadRebuildPushDue() const
{
    return m_spread->waiting && m_spread->chunksListed;
}

void Viewport3D::queueRebuild()
{
    noteSceneStale();
    if (!isVisible()) {
        m_rebuildPending = true;
        return;
    }
    if (BakeChanges(m_sourceRenderer).needsFullRebuild()) {
        scheduleStructuralRebuild();
        return;
    }
    // A rebuild already queued shows this change too.
    if (m_rebuildPending)
        return;
    // A lone change (an edit after a quiet spell) shows on the next turn of
    // the event loop, after the plan's own queued reaction to it; changes
    // that follow closely still gather behind the debounce.
    if (nextChangeShowsAtOnce()) {
        m_rebuildPending = true;
        // Shown already when a rebuild ran since.
        turns::post(this, [this] {
            if (m_rebuildPending)
                rebuild(true);
        });
        return;
    }
    // Changes that keep coming show a throttled rebuild meanwhile, when
    // rebuilds are quick; not while one is spread over turns, which the
    // throttled one would run again in one go.
    // A drawing made over turns is no quick rebuild, whatever its last
    // turn took.
    if (m_rebuildTimer.isActive() && m_lastRebuildMs <= 100 && !m_spread->waiting && !rebuildSpreads()) {
        if (!m_rebuildThrottle.isValid() || m_rebuildThrottle.elapsed() > 32) {
            m_rebuildThrottle.restart();
            rebuild();
        }
    }
    m_rebuildTimer.start();
}

void Viewport3D::scheduleStructuralRebuild()
{
    m_editsOnly = false;
    m_linksStale = true;
    noteSceneStale();
    if (!isVisible()) {
        m_rebuildPending = true;
        return;
    }
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    turns::post(this, [this] { rebuildIfStillPending(); });
}

bool Viewport3D::refreshWaiting() const
{
    return m_rebuildPending || m_rebuildTimer.isActive() || m_textDrainTimer.isActive() || m_boundsRebuildPending
        || m_spread->waiting;
}

void Viewport3D::rebuildUnlessCurrent(bool mayYield)
{
    // Nothing asked for a rebuild since the last one, nothing was announced
    // and the plan has no record waiting: the scene shows the drawing as it
    // stands, and a rebuild would bake and upload nothing.
    const Scene2DRenderer *renderer = m_sourceRenderer;
    const Viewport3DBakeCache &cache = *m_bakeCache;
    const bool current = m_sceneCurrent && !refreshWaiting() && !m_sceneGraphInvalidated && !cameraRestorePending()
        && renderer && BakeChanges(m_sourceRenderer).nothingChanged() && m_announced.isEmpty() && !m_announceOverflow && cache.chunksBuilt
        && cache.entries.size() + cache.meshItems.size() == cache.scratch.all.size();
    if (current) {
        ++m_currentSkips;
        return;
    }
    // One spread over turns already under way is let go on, or begun again
    // over turns should the drawing have changed since: the switch to a view
    // whose drawing is being made while it is hidden would otherwise wait
    // for all of it in one go.
    if ((mayYield && rebuildSpreads()) || m_spread->waiting) {
        m_editsOnly = false;
        rebuild(true);
        return;
    }
    forceRebuildNow();
}

bool Viewport3D::rebuildSpreads() const
{
    return m_debugSpreadRebuilds || m_lastWholeRebuildMs > kSpreadAfterMs
        || (m_document && m_document->objects().size() > kSpreadObjects);
}

void Viewport3D::forceRebuildNow()
{
    for (int step = 0; step < 10000 && buildPendingTextRecords(30); ++step) {
    }
    rebuildNow();
}

bool Viewport3D::textAwaitsPicture(const Renderable2D &rec) const
{
    if (!rec.rasterCallback || !rec.rasterPending || rec.textDocument || !rec.textureImage.isNull() || !rec.isShown()
        || !m_document)
        return false;
    DocumentObject *object = m_document->objectById(rec.id);
    if (!qobject_cast<SceneObject *>(object))
        object = rec.hitOwnerId.isNull() ? nullptr : m_document->objectById(rec.hitOwnerId);
    return qobject_cast<TextObject *>(object) != nullptr;
}

bool Viewport3D::buildPendingTextRecords(qint64 budgetMs)
{
    Scene2DRenderer *renderer = m_sourceRenderer;
    if (!renderer)
        return false;
    QElapsedTimer spent;
    spent.start();
    for (Renderable2D *rec : std::as_const(renderer->records)) {
        if (!rec || !textAwaitsPicture(*rec))
            continue;
        if (spent.elapsed() > budgetMs)
            return true;
        // Scale 0 is the text's base size, never greeked.
        rec->rasterCallback(0.0);
        // A text that paints no picture is not asked again each rebuild.
        if (rec->textureImage.isNull())
            rec->rasterPending = false;
        m_bakeCache->dropEntry(rec->id);
    }
    return false;
}

bool Viewport3D::modelHeavyForWarmBake() const
{
    if (!m_document)
        return false;
    // Each document change walks the whole drawing: the class is looked up
    // once per class met instead of two casts per object.
    ClassKinds<2> carrierKinds({&SceneObject3D::staticMetaObject, &EquipmentObject::staticMetaObject});
    int carriers = 0;
    for (const auto &owned : m_document->objects()) {
        DocumentObject *object = owned.get();
        const unsigned kinds = carrierKinds.of(object);
        if (!kinds)
            continue;
        const auto *mesh = kinds & ClassKinds<2>::bit(0) ? ClassKinds<2>::as<const SceneObject3D>(object) : nullptr;
        const auto *equipment = kinds & ClassKinds<2>::bit(1) ? ClassKinds<2>::as<const EquipmentObject>(object) : nullptr;
        if ((mesh && !mesh->meshAssetId().isEmpty()) || (equipment && !equipment->model3DAssetId().isEmpty()))
            if (++carriers > 24)
                return true;
    }
    return false;
}

void Viewport3D::setSynchronousModelConversion(bool on)
{
    BalsamCache::instance().setSynchronous(on);
}

bool Viewport3D::debugRecordHasBakedGeometry(const UniqueId &id) const
{
    const auto it = m_bakeCache->entries.find(id);
    return it != m_bakeCache->entries.end() && !it->second.empty();
}

void Viewport3D::clearAllGeometry()
{
    // The merged chunks are no longer what the geometries hold: an edit's
    // patch, which hands over only the arrays it wrote, must not follow.
    m_bakeCache->invalidateChunks();
    for (auto &bucket : m_chunkGeoms)
        for (SceneGeometry3D *g : bucket)
            if (g)
                g->clearMeshData();
    for (SceneGeometry3D *g : {m_selecting->maskFill(), m_selecting->maskLine()})
        if (g)
            g->clearMeshData();
    // The instanced parts too: nothing is drawn.
    m_hlInstances->clear();
    m_hlInstances->flush();
}

void Viewport3D::clearTextQuads()
{
    if (m_textQuads.isEmpty())
        return;
    m_textQuads.clear();
    TextQuadTexture::clearRegistry();
    Q_EMIT textQuadsChanged();
}

int Viewport3D::mergeAndPushChunks(const std::array<bool, kChunks> &due, const std::function<void(int)> &merge,
                                   const ChunkGeometries &geoms, bool sideBySide)
{
    // A large rig's chunks are hundreds of megabytes: one thread copying
    // them and touching every new page held the GUI thread.
    std::array<int, kChunks> order{};
    int count = 0;
    for (int k = 0; k < kChunks; ++k)
        if (due[size_t(k)])
            order[size_t(count++)] = k;
    std::array<ChunkBytes, kChunks> bytes;
    // After a merge, the arrays it wrote; without one (a capture's copy),
    // every array.
    std::array<std::array<bool, kChunkArrays>, kChunks> arraysDue;
    const auto take = [&](int k) {
        const Viewport3DBakeCache::Chunk &chunk = m_bakeCache->chunks[size_t(k)];
        auto &arrays = arraysDue[size_t(k)];
        arrays.fill(true);
        if (merge) {
            merge(k);
            arrays = chunk.written;
        }
        bytes[size_t(k)] = chunkBytes(chunk, arrays);
    };
    if (sideBySide)
        QtConcurrent::blockingMap(order.begin(), order.begin() + count, take);
    else
        std::for_each(order.begin(), order.begin() + count, take);
    qint64 pushed = 0;
    for (int i = 0; i < count; ++i) {
        const int k = order[size_t(i)];
        for (size_t a = 0; a < size_t(kChunkArrays); ++a)
            pushed += bytes[size_t(k)].vertices[a].size() + bytes[size_t(k)].indices[a].size();
        pushChunkBytes(m_bakeCache->chunks[size_t(k)], std::move(bytes[size_t(k)]), arraysDue[size_t(k)], geoms, k);
    }
    if (&geoms == &m_chunkGeoms) {
        qint64 scene = 0;
        for (const Viewport3DBakeCache::Chunk &chunk : m_bakeCache->chunks)
            for (const Viewport3DBakeCache::Merged &array : chunk.arrays)
                scene += array.vertices.size() + array.indices.size();
        if (m_firstFrameHold->pushed(pushed, scene))
            Q_EMIT contentHeldChanged();
    }
    return count;
}

namespace {

// What a baked mesh item was made from, but for its content's own hash.
Viewport3DMeshKey meshKeyOf(const glm::dmat4 &world, size_t vertexCount, double opacity,
                            const ProjectionAppearance &look, int renderMode)
{
    Viewport3DMeshKey key;
    key.world = world;
    key.vertexCount = vertexCount;
    key.opacity = opacity;
    key.fill = look.fillColor.rgba();
    key.stroke = look.strokeColor.rgba();
    key.lineWidth = float(look.strokeWidthPx);
    key.renderMode = renderMode;
    return key;
}

} // namespace

double Viewport3D::standaloneOpacity(const SceneObject3D *mesh) const
{
    if (!mesh || mesh->meshVertices().empty() || !mesh->meshAssetId().isEmpty())
        return 0.0;
    if (qobject_cast<ComputedGeometryObject *>(mesh->parentGroupLink().linkedObject()))
        return 0.0;
    const double opacity = composedCategoryOpacity(mesh);
    if (!mesh->isEffectivelyVisible() || !(opacity > 0) || isHiddenForCapture(mesh))
        return 0.0;
    return opacity;
}

Viewport3DMeshItem *Viewport3D::bakeStandaloneMesh(SceneObject3D *mesh)
{
    const double opacity = standaloneOpacity(mesh);
    if (!(opacity > 0))
        return nullptr;
    const ProjectionAppearance look = modelLook(mesh);
    const QColor &fill = look.fillColor, &stroke = look.strokeColor;
    const double width = look.strokeWidthPx;
    Viewport3DMeshKey key = meshKeyOf(mesh->worldMatrix(), mesh->meshVertices().size(), opacity, look, m_renderMode);
    key.contentHash = mesh->meshContentHash();
    Viewport3DMeshItem &item = m_bakeCache->meshItems[mesh->id()];
    if (placeStandaloneInstance(mesh, item, key, look, opacity))
        return &item;
    refreshMeshItem(item, key, nullptr, [&](Viewport3DBakeEntry &entry) {
        bakeSceneMesh3D(mesh, fill, stroke, width, opacity, entry, 0.0);
    });
    return &item;
}

void Viewport3D::bakeStandaloneMeshes(std::array<std::vector<std::pair<UniqueId, quint32>>, kChunks> &sigs,
                                      std::array<std::vector<const Viewport3DBakeEntry *>, kChunks> &lists,
                                      std::vector<Viewport3DBakeEntry *> &all, const SpreadRebuild *resumed)
{
    // What this pass neither places nor keeps leaves the instance tables.
    m_hlInstances->beginPass();
    if (!m_document)
        return;
    auto &items = m_bakeCache->meshItems;
    MeshRowMemo::Base &base = m_meshRowMemo->base;
    base.standalone.clear();
    base.lineArt.clear();
    // Those a spread rebuild's slices baked are listed as they stand.
    if (resumed) {
        for (const UniqueId &id : resumed->meshes) {
            Viewport3DMeshItem *item = nullptr;
            if (const auto it = items.find(id); it != items.end()) {
                item = &it->second;
                item->entry.seen = true;
                m_hlInstances->keep(id);
            } else {
                // Dropped since its slice: baked again.
                item = bakeStandaloneMesh(qobject_cast<SceneObject3D *>(m_document->objectById(id)));
            }
            if (item) {
                base.standalone.insert(id);
                listMeshItem(*item, id, sigs, lists, all);
            }
        }
    } else {
        ClassKinds<1> meshes({&SceneObject3D::staticMetaObject});
        for (const auto &owned : m_document->objects()) {
            auto *mesh = meshes.of(owned.get()) ? ClassKinds<1>::as<SceneObject3D>(owned.get()) : nullptr;
            if (Viewport3DMeshItem *item = bakeStandaloneMesh(mesh)) {
                base.standalone.insert(mesh->id());
                listMeshItem(*item, mesh->id(), sigs, lists, all);
            }
        }
    }
    if (m_rebuildDiag)
        m_rebuildDiag->mark("standalone");
    // A spread rebuild counts the bakes of its own earlier step.
    if (!resumed)
        m_hlPatches = m_hlBakes = 0;
    if (m_renderMode == 1)
        bakeHiddenLineModels(sigs, lists, all, resumed);
    // What this pass placed or kept is drawn from the instance tables.
    m_hlInstances->sweep();
    m_hlInstances->flush();
    if (m_rebuildDiag)
        m_rebuildDiag->text(QStringLiteral(" hlPatch=0 hlBake=%1").arg(m_rebuildDiag->hiddenLineBakes));
    for (auto it = items.begin(); it != items.end();) {
        if (!it->second.entry.seen) {
            it = items.erase(it);
        } else {
            it->second.entry.seen = false;
            ++it;
        }
    }
    // After the items: an art only a swept item drew from goes with it.
    m_bakeCache->sweepArt();
    if (m_rebuildDiag)
        m_rebuildDiag->mark("hlrMesh");
}

struct Viewport3D::HlModelBake
{
    // Null when no bake is due; the item holds the placement and the soup.
    Viewport3DMeshItem *item = nullptr;
    v3d_detail::ModelSource source;
    ProjectionAppearance look;
    double opacity = 0.0;
    // The art shared with other placements; none when the item builds its own.
    Viewport3DHlEdgeSource shared;
};

Viewport3DMeshItem *Viewport3D::prepareHiddenLineModel(SceneObject *object, const v3d_detail::ModelSource &source,
                                                       HlModelBake &job)
{
    const QString &assetId = source.assetId, &partKey = source.partKey;
    const MeshSoupCache::Soup soup = cachedModelSoup(assetId, source.format, partKey);
    if (!soup) {
        const QString warned = assetId + partKey + QStringLiteral("|soup");
        if (!MeshSoupCache::instance()->isPending(assetId, partKey) && !m_warnedModelKeys.contains(warned)) {
            m_warnedModelKeys.insert(warned);
            qWarning().nospace() << "[3d] no mesh soup for asset " << assetId << " part '" << partKey
                                 << "' \u2014 object " << object->id().toString()
                                 << " will be MISSING from hidden-line 3D and the 2D plan projection (it may still "
                                    "render shaded).";
        }
        return nullptr;
    }
    const ProjectionAppearance look = modelLook(object);
    const double opacity = composedCategoryOpacity(object);
    const Viewport3DMeshKey key = meshKeyOf(object->worldMatrix(), soup->size(), opacity, look, m_renderMode);
    Viewport3DMeshItem &item = m_bakeCache->meshItems[object->id()];
    if (placeHiddenLineInstance(object, item, key, soup, source, look, opacity))
        return &item;
    if (!item.entry.empty() && onlyMoved(item.key, key)) {
        moveBakedEntry(item.entry, item.key.world, key.world);
        item.entry.generation = m_bakeCache->nextGeneration();
        item.key.world = key.world;
        ++m_hlPatches;
    }
    if (startMeshItemBake(item, key, soup.get())) {
        item.soupRef = soup;
        // The shared art comes from the cache here, on this thread: only
        // the bake itself runs elsewhere.
        if (SharedArtFrame frame; sharedArtFrameOf(key.world, source.pivot, frame)) {
            item.hlArtKey = hlArtKeyOf(modelArtIdentity(soup.get(), frame), 60.0, 0.0);
            job.shared.art = sharedHlArt(item.hlArtKey, soup, [&] {
                return buildHlAssetArt(placeModelSoup(*soup, glm::dvec3(0.0), glm::dmat4(frame.frame)),
                                       hlLineArtOptions(60.0, -1.0));
            });
            placeSharedArt(job.shared, frame);
            if (!job.shared.art)
                item.hlArtKey.clear();
        }
        job.item = &item;
        job.source = source;
        job.look = look;
        job.opacity = opacity;
    }
    markArtUsed(item);
    return &item;
}

QObject *Viewport3D::hlModelInstancesObject() const
{
    return m_hlInstances;
}

bool Viewport3D::placeHlInstance(const UniqueId &id, const SharedArtFrame &frame, const HlInstanceArt &source,
                                 const ProjectionAppearance &look, double opacity, Viewport3DMeshItem &item,
                                 const Viewport3DMeshKey &key)
{
    const std::shared_ptr<const Viewport3DHlAssetArt> art =
        sharedHlArt(source.artKey, source.soupRef,
                    [&] {
                        return buildHlAssetArt(source.frameSoup(),
                                               hlLineArtOptions(source.creaseDeg, source.secondAngleDeg));
                    });
    if (!art || !art->topology)
        return false;
    const bool fills = look.fillColor.alphaF() * opacity > 0;
    const QString groupKey = source.artKey + (fills ? QStringLiteral("|fill") : QStringLiteral("|lines"))
        + (source.skipSmooth ? QStringLiteral("|nosmooth") : QString())
        + (source.snapSilhouettes ? QStringLiteral("|snap") : QString());

    std::optional<HlInstanceRow> row =
        m_hlInstances->rowOf(frame, art->topology, art->diagonal, fills ? look.fillColor : QColor(), look.strokeColor,
                             look.strokeWidthPx, opacity, bakeOrigin);
    if (!row)
        return false;
    // Smooth silhouettes left out are the scene effect's, at the view's
    // width; an instanced fill takes its stamp from its row's colour.
    if (source.skipSmooth && row->fill.isValid())
        row->fill.setAlphaF(outlineWidthStamp(0.0));
    const bool wasPlaced = m_hlInstances->contains(id);
    if (!m_hlInstances->place(
            id, groupKey,
            [&] { return buildHlInstanceGeometry(source.frameSoup(), art, fills, source.snapSilhouettes, source.skipSmooth); },
            *row))
        return false;
    // Nothing of its own to merge: a placement that leaves the chunks
    // takes a new generation, so that its chunk is merged again without it.
    item.entry.seen = true;
    if (!wasPlaced || !item.entry.empty()) {
        item.entry = Viewport3DBakeEntry();
        item.entry.seen = true;
        item.entry.generation = m_bakeCache->nextGeneration();
    }
    item.key = key;
    item.hlArtKey = source.artKey;
    markArtUsed(item);
    return true;
}

bool Viewport3D::instancesHiddenLine(double fillAlpha, double opacity, const glm::dmat4 &world,
                                     const glm::dvec3 &pivot, SharedArtFrame &frame) const
{
    // Faded, mirrored and unevenly placed parts keep their own bake: their
    // fills blend, turn or stretch as no shared geometry does.
    const bool opaque = fillAlpha >= 0.999 || fillAlpha <= 0;
    return m_instancingEnabled && m_renderMode == 1 && opaque && opacity >= 0.999
        && sharedArtFrameOf(world, pivot, frame) && frame.handedness > 0 && frame.scale > 0;
}

bool Viewport3D::keepHlInstance(const UniqueId &id, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                const void *soup)
{
    // The row stands as it was made: the key holds the placement and its
    // look, and what else a row follows (the bake's origin, the line art's
    // settings) drops every item when it changes.
    if (!item.entry.empty() || item.hlArtKey.isEmpty() || !(item.key == key) || item.soup != soup
        || !m_hlInstances->contains(id))
        return false;
    m_hlInstances->keep(id);
    item.entry.seen = true;
    markArtUsed(item);
    return true;
}

bool Viewport3D::placeHiddenLineInstance(SceneObject *object, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                         const std::shared_ptr<const std::vector<glm::dvec3>> &soup,
                                         const v3d_detail::ModelSource &source, const ProjectionAppearance &look,
                                         double opacity)
{
    if (keepHlInstance(object->id(), item, key, soup.get()))
        return true;
    SharedArtFrame frame;
    if (!instancesHiddenLine(look.fillColor.alphaF() * opacity, opacity, key.world, source.pivot, frame)) {
        m_hlInstances->remove(object->id());
        return false;
    }
    HlInstanceArt art;
    art.artKey = hlArtKeyOf(modelArtIdentity(soup.get(), frame), 60.0, 0.0);
    art.soupRef = soup;
    art.frameSoup = [&] { return placeModelSoup(*soup, glm::dvec3(0.0), glm::dmat4(frame.frame)); };
    art.skipSmooth = m_effectsEnabled;
    if (!placeHlInstance(object->id(), frame, art, look, opacity, item, key)) {
        m_hlInstances->remove(object->id());
        return false;
    }
    item.soup = soup.get();
    item.soupRef = soup;
    return true;
}

bool Viewport3D::placeStandaloneInstance(SceneObject3D *mesh, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                         const ProjectionAppearance &look, double opacity)
{
    if (keepHlInstance(mesh->id(), item, key, nullptr))
        return true;
    const std::vector<glm::dvec3> &local = mesh->meshVertices();
    SharedArtFrame frame;
    if (local.size() < 3
        || !instancesHiddenLine(look.fillColor.alphaF() * opacity, opacity, key.world, mesh->pivotOffset(), frame)) {
        m_hlInstances->remove(mesh->id());
        return false;
    }
    // As the mesh's own bake shares its art: the same key and frame.
    constexpr double crease = 10.0;
    HlInstanceArt art;
    art.artKey = hlArtKeyOf(meshArtIdentity(mesh->meshContentHash(), local.size(), frame), crease, -1.0);
    art.frameSoup = [&] { return meshInArtFrame(local, frame); };
    art.creaseDeg = crease;
    if (!placeHlInstance(mesh->id(), frame, art, look, opacity, item, key)) {
        m_hlInstances->remove(mesh->id());
        return false;
    }
    item.soup = nullptr;
    item.soupRef.reset();
    return true;
}

void Viewport3D::emitMissingEdgeQuads(std::span<Viewport3DBakeEntry *const> entries,
                                      std::vector<Viewport3DBakeEntry *> &need)
{
    // In parallel: each task writes only its own entry.
    for (Viewport3DBakeEntry *e : entries)
        if (!e->edgeSources.empty() && e->edgeQuads.v.empty())
            need.push_back(e);
    if (!need.empty())
        QtConcurrent::blockingMap(need, [this](Viewport3DBakeEntry *e) { emitEdgeQuads(*e); });
}

void Viewport3D::markArtUsed(const Viewport3DMeshItem &item)
{
    if (!item.hlArtKey.isEmpty())
        if (const auto art = m_bakeCache->hlAssetArt.find(item.hlArtKey); art != m_bakeCache->hlAssetArt.end())
            art->second->used = true;
}

void Viewport3D::runHiddenLineModelBake(HlModelBake &job) const
{
    Viewport3DMeshItem &item = *job.item;
    // In document space, its triangles facing out.
    const std::vector<glm::dvec3> placed = placeModelSoup(*item.soupRef, job.source.pivot, item.key.world);
    bakeHiddenLineMesh(placed, 60.0, job.look.fillColor, job.look.strokeColor, job.look.strokeWidthPx, job.opacity,
                       item.entry, true, -1.0, job.shared.art ? &job.shared : nullptr, true);
}

void Viewport3D::finishHiddenLineModelBake(HlModelBake &job)
{
    endMeshItemBake(*job.item);
    const Viewport3DBakeEntry &entry = job.item->entry;
    if (m_rebuildDiag)
        ++m_rebuildDiag->hiddenLineBakes;
    ++m_hlBakes;
    const QString &assetId = job.source.assetId, &partKey = job.source.partKey;
    const QString warned = assetId + partKey + QStringLiteral("|bake");
    if (entry.empty() && !m_warnedModelKeys.contains(warned)) {
        m_warnedModelKeys.insert(warned);
        qWarning().nospace() << "[3d] hidden-line bake produced NO geometry from " << job.item->soupRef->size() / 3
                             << " triangles for asset " << assetId << " part '" << partKey
                             << "' \u2014 check face winding.";
    }
}

Viewport3DMeshItem *Viewport3D::bakeHiddenLineModel(SceneObject *object, const v3d_detail::ModelSource &source)
{
    HlModelBake job;
    Viewport3DMeshItem *item = prepareHiddenLineModel(object, source, job);
    if (job.item) {
        runHiddenLineModelBake(job);
        finishHiddenLineModelBake(job);
    }
    return item;
}

void Viewport3D::bakeHiddenLineModels(std::array<std::vector<std::pair<UniqueId, quint32>>, kChunks> &sigs,
                                      std::array<std::vector<const Viewport3DBakeEntry *>, kChunks> &lists,
                                      std::vector<Viewport3DBakeEntry *> &all, const SpreadRebuild *resumed)
{
    // The converted models' nodes are shaded only: in hidden-line mode a
    // model shows as the line art of its triangles.
    if (!m_assetStore)
        return;
    QSet<UniqueId> &lineArt = m_meshRowMemo->base.lineArt;
    std::vector<std::pair<UniqueId, Viewport3DMeshItem *>> listed;
    std::vector<HlModelBake> jobs;
    auto &items = m_bakeCache->meshItems;
    // The document owns each object once, so each item has one job at most.
    const auto take = [&](SceneObject *object, const v3d_detail::ModelSource &source) {
        HlModelBake job;
        if (Viewport3DMeshItem *item = prepareHiddenLineModel(object, source, job)) {
            listed.emplace_back(object->id(), item);
            if (job.item)
                jobs.push_back(std::move(job));
        }
    };
    if (resumed) {
        // The carriers a spread rebuild listed, nothing changed since:
        // those its slices baked are listed as they stand.
        listed.reserve(resumed->rows->carriers.size());
        for (const auto &[id, source] : resumed->rows->carriers) {
            if (const auto it = resumed->prebaked.count(id) ? items.find(id) : items.end(); it != items.end()) {
                Viewport3DMeshItem &item = it->second;
                item.entry.seen = true;
                markArtUsed(item);
                m_hlInstances->keep(id);
                listed.emplace_back(id, &item);
                continue;
            }
            if (auto *object = qobject_cast<SceneObject *>(m_document ? m_document->objectById(id) : nullptr))
                take(object, source);
        }
    } else {
        const auto &shown = shownModelsOfRebuild();
        listed.reserve(shown.size());
        for (const auto &[object, source] : shown)
            take(object, source);
    }
    runHiddenLineModelBakes(jobs);
    for (const auto &[id, item] : listed) {
        lineArt.insert(id);
        listMeshItem(*item, id, sigs, lists, all);
    }
}

void Viewport3D::runHiddenLineModelBakes(std::vector<HlModelBake> &jobs)
{
    // Each placement's fills and its use of the art are its own: baked side
    // by side, then recorded in the order listed, as one by one.
    if (jobs.size() > 1)
        QtConcurrent::blockingMap(jobs, [this](HlModelBake &job) { runHiddenLineModelBake(job); });
    else if (!jobs.empty())
        runHiddenLineModelBake(jobs.front());
    for (HlModelBake &job : jobs)
        finishHiddenLineModelBake(job);
}

void Viewport3D::refreshMeshItem(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, const void *soup,
                                 const std::function<void(Viewport3DBakeEntry &)> &bake)
{
    if (startMeshItemBake(item, key, soup)) {
        bake(item.entry);
        endMeshItemBake(item);
    }
}

bool Viewport3D::startMeshItemBake(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, const void *soup)
{
    item.entry.seen = true;
    if (!item.entry.empty() && item.key == key && item.soup == soup)
        return false;
    const quint32 generation = item.entry.generation;
    item.entry = Viewport3DBakeEntry();
    item.entry.generation = generation;
    item.entry.seen = true;
    item.hlArtKey.clear();
    item.soupRef.reset();
    item.key = key;
    item.soup = soup;
    return true;
}

void Viewport3D::endMeshItemBake(Viewport3DMeshItem &item)
{
    if (!item.entry.empty())
        item.entry.generation = m_bakeCache->nextGeneration();
    ++m_lastBakedEntries;
}

void Viewport3D::listMeshItem(Viewport3DMeshItem &item, const UniqueId &id,
                              std::array<std::vector<std::pair<UniqueId, quint32>>, kChunks> &sigs,
                              std::array<std::vector<const Viewport3DBakeEntry *>, kChunks> &lists,
                              std::vector<Viewport3DBakeEntry *> &all)
{
    const int k = Viewport3DBakeCache::chunkOf(id);
    sigs[size_t(k)].emplace_back(id, item.entry.generation);
    lists[size_t(k)].push_back(&item.entry);
    all.push_back(&item.entry);
}

bool Viewport3D::bakeOriginFits(const QRectF &content) const
{
    // Baked in floats about the origin: a drawing that wandered far from
    // it is baked again about its new centre.
    const QPointF c = content.center();
    const double halfDiag = std::hypot(content.width(), content.height()) / 2;
    const double limit = halfDiag < 1 ? 4.0 : 4.0 * halfDiag;
    return m_bakeOriginValid && std::hypot(c.x() - bakeOrigin.x(), c.y() - bakeOrigin.y()) <= limit;
}

void Viewport3D::markRebuildStep(const char *name)
{
    if (m_rebuildDiag)
        m_rebuildDiag->mark(name);
}

void Viewport3D::rebuildNow()
{
    m_editsOnly = false;
    rebuild();
}

void Viewport3D::rebuildIfStillPending()
{
    // Every rebuild clears the flag as it starts, and every request since
    // sets it again: a clear flag means the scene has shown the request.
    if (m_rebuildPending) {
        m_editsOnly = false;
        rebuild(true);
    }
}

void Viewport3D::rebuild(bool mayYield)
{
    std::optional<RebuildDiag> diag;
    if (qEnvironmentVariableIsSet("VRO_3D_REBUILD_DIAG"))
        diag.emplace(m_rebuildDiag, m_gizmo->live() ? 1 : 0,
                     m_sourceRenderer ? int(m_sourceRenderer->highlightIds.size()) : 0);
    const auto mark = [this](const char *name) {
        if (m_rebuildDiag)
            m_rebuildDiag->mark(name);
    };
    if (m_rebuildInProgress) {
        if (!m_rebuildPending) {
            m_rebuildPending = true;
            turns::post(this, [this] { rebuildIfStillPending(); });
        }
        return;
    }
    // A rebuild asked for while a spread one waits for its turn: when no
    // change came since the spread one began, that one shows the drawing as
    // it stands. Otherwise it begins again from the start: its first steps
    // may be out of date, and the edits-only paths would build on steps
    // never finished. A rebuild asked for at once runs in one go, and so
    // does the third start in a row once the row is a second old, so that
    // changes that keep coming cannot keep it from ending. The models'
    // conversions and triangles an open brings restart it too, but come to
    // an end: they never make it run in one go.
    if (m_spread->waiting && mayYield && m_spread->stamp == m_staleStamp) {
        m_rebuildTimer.stop();
        m_rebuildPending = false;
        return;
    }
    int restarts = 0;
    QElapsedTimer row;
    const bool dropped = m_spread->waiting;
    if (dropped) {
        // Models and triangles that arrived are no change of the user's: they
        // start the count of restarts again.
        restarts = m_assetsArrived ? 0 : m_spread->restarts + 1;
        row = m_spread->row;
        *m_spread = SpreadRebuild();
        m_editsOnly = false;
        if (restarts > 1 && row.elapsed() > kSpreadRestartsForMs)
            mayYield = false;
    } else {
        row.start();
    }
    m_rebuildTimer.stop();
    m_rebuildPending = false;
    m_assetsArrived = false;
    Scene2DRenderer *renderer = m_sourceRenderer;
    BakeChanges changes(renderer);
    if (!renderer || !ensureScene())
        return;
    updateCategoryFade();
    m_rebuildInProgress = true;
    QElapsedTimer took;
    took.start();
    m_lastUploadedChunks = 0;
    m_lastBakedEntries = 0;
    ++m_rebuildCount;
    bool spreading = false;
    const auto done = qScopeGuard([&] {
        m_meshRowMemo->shownValid = false;
        m_meshRowMemo->shown.clear();
        m_rebuildInProgress = false;
        if (spreading)
            m_spread->workMs += took.elapsed();
        else
            finishRebuild(took.elapsed());
    });
    // Nothing edits the document while the rebuild runs. Made after the
    // guard, they are gone before it announces the rebuild to others.
    const CarrierMemo carriers;
    const WorldMatrixMemo matrices;
    const CategoryOpacityMemo opacities;
    const bool forcePush = std::exchange(m_sceneGraphInvalidated, false);
    // Face gestures: a live push/pull re-bakes only what it touched.
    if (!forcePush && !dropped && rebuildChangedOnly()) {
        // Its model rows and items were not redone.
        m_meshRowMemo->base.valid = false;
        return;
    }
    if (forcePush) {
        // The lost scene graph took every uploaded buffer with it.
        rebuildGrid();
        if (QQuickItem *root = m_quickView->rootObject()) {
            for (TorusGeometry *torus : root->findChildren<TorusGeometry *>())
                torus->rebuild();
            for (NavCubeFacetGeometry *facet : root->findChildren<NavCubeFacetGeometry *>())
                facet->rebuild();
        }
    }
    renderer->buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
    mark("cpuGeom");
    // Texts are painted outside the bake, in slices, so that a drawing full
    // of them opens without a long stall.
    if (buildPendingTextRecords(30))
        m_textDrainTimer.start();
    mark("textDrain");
    if (!forcePush && rebuildEditedOnly()) {
        mark("edited");
        return;
    }
    MeshRowMemo::Base &base = m_meshRowMemo->base;
    base.valid = false;

    const QRectF content = renderer->contentBounds();
    auto &entries = m_bakeCache->entries;
    if ((content.width() == 0 && content.height() == 0) || renderer->records.isEmpty()) {
        clearAssetInstanceGroups();
        if (m_rigBraceTable)
            m_rigBraceTable->setPlacements({});
        rebuildMeshModels();
        clearAllGeometry();
        m_bakeCache->dropAll();
        m_bakeCache->sweepArt();
        changes.takeAll();
        clearTextQuads();
        if (m_rigBracesTranslucent) {
            m_rigBracesTranslucent = false;
            Q_EMIT rigBracesTranslucentChanged();
        }
        // Models still frame the camera in a drawing of nothing else.
        std::vector<ObjBound> &boxes = m_bakeCache->scratch.bounds;
        boxes.clear();
        for (const std::array<float, 6> &box : m_modelBakedBoxes)
            boxes.push_back(modelBoxBound(box));
        unionSceneMetrics(boxes, m_sceneCenter, m_sceneRadius);
        Q_EMIT sceneMetricsChanged();
        return;
    }

    if (!bakeOriginFits(content)) {
        bakeOrigin = content.center();
        m_bakeOriginValid = true;
        m_bakeCache->dropAll();
    }
    if (changes.allDirty()) {
        entries.clear();
    } else if (!m_announceOverflow && !m_announced.isEmpty()) {
        // A record's 3D shape also follows its object's height and what it
        // is placed in: the records of edited objects, and of the objects
        // placed in them, are baked again even where the plan kept them.
        std::vector<SceneObject *> edited;
        QSet<UniqueId> editedIds;
        QSet<UniqueId> records;
        if (editedObjects(edited, editedIds, false))
            addRecordsOf(editedIds, records);
        changes.add(records);
    }
    // A changed record that baked to nothing and bakes to nothing again
    // keeps its generation, and so its chunk stays as it was.
    SpreadRebuild begun;
    begun.forcePush = forcePush;
    for (const UniqueId &id : changes.ids()) {
        const auto it = entries.find(id);
        if (it == entries.end())
            continue;
        if (it->second.empty())
            begun.emptyBefore.emplace(id, it->second.generation);
        entries.erase(it);
    }
    changes.takeAll();
    if (mayYield && rebuildSpreads()) {
        // The instance tables, the model rows, the models' line art, the
        // document's meshes and the chunks follow on later turns, the
        // window's own events between. A scene still showing the drawing
        // before another was set shows nothing meanwhile, not that one.
        if (m_sceneDocumentSerial != m_documentSerial) {
            clearAllGeometry();
            clearTextQuads();
        }
        spreading = true;
        begun.waiting = true;
        begun.instancingDue = true;
        begun.bracesDue = true;
        begun.rowsDue = true;
        begun.rows = std::make_unique<MeshRowsPass>();
        begun.modelsDue = m_renderMode == 1;
        // Its counts are those of its own slices.
        m_hlPatches = m_hlBakes = 0;
        begun.meshesDue = true;
        begun.recordsDue = true;
        begun.stamp = m_staleStamp;
        begun.restarts = restarts;
        begun.row = row;
        *m_spread = std::move(begun);
        turns::post(this, [this] { continueSpreadRebuild(); });
        mark("spread");
        return;
    }
    rebuildAssetInstanceGroups();
    mark("instancing");
    rebuildRigBraceInstances();
    mark("rigBraces");
    rebuildMeshModels();
    mark("meshModels");
    rebuildChunks(begun, false);
    m_lastWholeRebuildMs = took.elapsed();
}

void Viewport3D::continueSpreadRebuild()
{
    SpreadRebuild &spread = *m_spread;
    if (!spread.waiting)
        return;
    if (m_rebuildInProgress) {
        turns::post(this, [this] { continueSpreadRebuild(); });
        return;
    }
    // What the first steps were made from changed, or is gone: they are
    // made again, or the rebuild ends with nothing to show.
    if (spread.stamp != m_staleStamp || !m_sourceRenderer || !m_document) {
        noteSceneStale();
        rebuild(true);
        return;
    }
    std::optional<RebuildDiag> diag;
    if (qEnvironmentVariableIsSet("VRO_3D_REBUILD_DIAG"))
        diag.emplace(m_rebuildDiag, m_gizmo->live() ? 1 : 0,
                     m_sourceRenderer ? int(m_sourceRenderer->highlightIds.size()) : 0);
    if (m_rebuildDiag)
        m_rebuildDiag->text(QStringLiteral(" resumed"));
    QElapsedTimer took;
    took.start();
    m_rebuildInProgress = true;
    {
        const CarrierMemo carriers;
        const WorldMatrixMemo matrices;
        const CategoryOpacityMemo opacities;
        if (spread.instancingDue) {
            spread.instancingDue = false;
            rebuildAssetInstanceGroups();
            markRebuildStep("instancing");
        } else if (spread.bracesDue) {
            spread.bracesDue = false;
            rebuildRigBraceInstances();
            markRebuildStep("rigBraces");
        } else if (spread.rowsDue) {
            spread.rowsDue = !rebuildMeshModelsSlice(spread);
        } else if (spread.modelsDue) {
            spread.modelsDue = !prebakeHiddenLineModels(spread);
        } else if (spread.meshesDue) {
            spread.meshesDue = !prebakeStandaloneMeshes(spread);
        } else if (spread.recordsDue) {
            spread.recordsDue = !walkChunkRecordsSlice(spread);
        } else if (!spread.chunksListed) {
            listChunks(spread, true);
            spread.chunksListed = true;
            spread.listedDropped = m_bakeCache->entriesDropped;
            spread.listedChunksDropped = m_bakeCache->chunksDropped;
        } else {
            spread.waiting = !rebuildChunks(spread, true);
        }
        m_meshRowMemo->shownValid = false;
        m_meshRowMemo->shown.clear();
    }
    m_rebuildInProgress = false;
    spread.workMs += took.elapsed();
    if (spread.waiting) {
        turns::post(this, [this] { continueSpreadRebuild(); });
        return;
    }
    const qint64 workMs = spread.workMs;
    *m_spread = SpreadRebuild();
    m_lastWholeRebuildMs = workMs;
    finishRebuild(workMs);
}

void Viewport3D::finishRebuild(qint64 workMs)
{
    // What was announced is in the scene now; the next edit alone may be
    // redone in place.
    if (m_announceOverflow || (!m_announced.isEmpty() && !m_announcedLinked))
        m_linksStale = true;
    m_announcedLinked = false;
    m_announced.clear();
    m_announceOverflow = false;
    m_editsOnly = true;
    m_sceneCurrent = true;
    m_sceneDocumentSerial = m_documentSerial;
    m_lastRebuildMs = workMs;
    m_sinceRebuild.start();
    rebuildSelection();
    markRebuildStep("selection");
    updateGizmo();
    markRebuildStep("gizmo");
    Q_EMIT rebuilt();
}

bool Viewport3D::prebakeHiddenLineModels(SpreadRebuild &spread)
{
    // Baked into their items ahead of the chunks, a slice at a time: the
    // chunks' step then finds them current.
    if (!m_assetStore || m_renderMode != 1 || !m_document)
        return true;
    const auto &carriers = spread.rows->carriers;
    SliceClock slice(m_debugSpreadRebuilds ? 0 : std::min(kModelSliceNs, turns::sliceBudgetNs()));
    std::vector<HlModelBake> jobs;
    while (spread.modelsBaked < carriers.size() && slice.more()) {
        const auto &[id, source] = carriers[spread.modelsBaked++];
        // Nothing changed since they were listed; by id all the same.
        auto *object = qobject_cast<SceneObject *>(m_document->objectById(id));
        if (!object)
            continue;
        HlModelBake job;
        if (prepareHiddenLineModel(object, source, job))
            spread.prebaked.insert(id);
        if (job.item)
            jobs.push_back(std::move(job));
    }
    runHiddenLineModelBakes(jobs);
    // Their edge quads too, as the chunks' step would make them.
    std::vector<Viewport3DBakeEntry *> baked, needQuads;
    baked.reserve(jobs.size());
    for (const HlModelBake &job : jobs)
        baked.push_back(&job.item->entry);
    emitMissingEdgeQuads(baked, needQuads);
    markRebuildStep("hlModels");
    return spread.modelsBaked >= carriers.size();
}

bool Viewport3D::rebuildMeshModelsSlice(SpreadRebuild &spread)
{
    MeshRowsPass &pass = *spread.rows;
    if (!m_document) {
        rebuildMeshModels();
        return true;
    }
    SliceClock slice(m_debugSpreadRebuilds ? 0 : turns::sliceBudgetNs());
    if (!pass.listed) {
        ++m_meshModelRebuilds;
        const auto &shown = shownModelsOfRebuild();
        pass.carriers.reserve(shown.size());
        for (const auto &[object, source] : shown)
            pass.carriers.emplace_back(object->id(), source);
        pass.rows.reserve(shown.size());
        pass.shownModels.reserve(qsizetype(shown.size()));
        pass.procPicks.reserve(m_procPickCache.size());
        pass.listed = true;
    }
    // Nothing changed since they were listed; by id all the same.
    while (pass.rowsMade < pass.carriers.size() && slice.more()) {
        const auto &[id, source] = pass.carriers[pass.rowsMade++];
        if (auto *object = qobject_cast<SceneObject *>(m_document->objectById(id)))
            addMeshRow(pass, object, source);
    }
    const auto &objects = m_document->objects();
    ClassKinds<1> meshes({&SceneObject3D::staticMetaObject});
    while (pass.rowsMade >= pass.carriers.size() && pass.walked < objects.size() && slice.more()) {
        DocumentObject *object = objects[pass.walked++].get();
        if (meshes.of(object))
            addProceduralPickBox(pass, ClassKinds<1>::as<SceneObject3D>(object));
    }
    markRebuildStep("rows");
    if (pass.walked < objects.size())
        return false;
    endMeshRows(pass);
    markRebuildStep("rowsShown");
    return true;
}

bool Viewport3D::prebakeStandaloneMeshes(SpreadRebuild &spread)
{
    if (!m_document)
        return true;
    // Nothing was added or removed since the walk began: it goes on where
    // the last slice left it.
    const auto &objects = m_document->objects();
    ClassKinds<1> kinds({&SceneObject3D::staticMetaObject});
    SliceClock slice(m_debugSpreadRebuilds ? 0 : turns::sliceBudgetNs());
    std::vector<Viewport3DBakeEntry *> baked, needQuads;
    while (spread.meshesWalked < objects.size() && slice.more()) {
        DocumentObject *object = objects[spread.meshesWalked++].get();
        auto *mesh = kinds.of(object) ? ClassKinds<1>::as<SceneObject3D>(object) : nullptr;
        if (Viewport3DMeshItem *item = bakeStandaloneMesh(mesh)) {
            spread.meshes.push_back(mesh->id());
            baked.push_back(&item->entry);
        }
    }
    // Their edge quads too: a rig's trusses made the chunks' step wait for
    // them all at once.
    emitMissingEdgeQuads(baked, needQuads);
    markRebuildStep("meshes");
    return spread.meshesWalked >= objects.size();
}

void Viewport3D::beginChunkRecords()
{
    Scene2DRenderer *renderer = m_sourceRenderer;
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    scratch.clear();
    const size_t perChunk = size_t(renderer->records.size()) / kChunks + 8;
    for (int k = 0; k < kChunks; ++k) {
        scratch.signatures[size_t(k)].reserve(perChunk);
        scratch.lists[size_t(k)].reserve(perChunk);
    }
    scratch.all.reserve(size_t(renderer->records.size()));
    scratch.bounds.reserve(size_t(renderer->records.size()));
    std::vector<Renderable2D *> &ordered = scratch.ordered;
    ordered.assign(renderer->rankTree.begin(), renderer->rankTree.end());
    if (ordered.size() != size_t(renderer->records.size())) {
        ordered.clear();
        for (Renderable2D *r : std::as_const(renderer->records))
            ordered.push_back(r);
    }
}

void Viewport3D::walkChunkRecord(Renderable2D *rec, const SpreadRebuild &begun)
{
    if (!rec->isShown() || isSuppressedRecord(*rec))
        return;
    if (SceneObject *object = sceneObjectForRecord(rec->id, *rec); object && isHiddenForCapture(object))
        return;
    auto &entries = m_bakeCache->entries;
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    auto it = entries.find(rec->id);
    if (it == entries.end()) {
        it = entries.emplace(rec->id, Viewport3DBakeEntry()).first;
        bakeRecord3D(rec->id, *rec, it->second);
        const auto was = it->second.empty() ? begun.emptyBefore.find(rec->id) : begun.emptyBefore.end();
        it->second.generation = was != begun.emptyBefore.end() ? was->second : m_bakeCache->nextGeneration();
        ++m_lastBakedEntries;
    } else if (it->second.empty()) {
        bakeRecord3D(rec->id, *rec, it->second);
        if (!it->second.empty())
            it->second.generation = m_bakeCache->nextGeneration();
        ++m_lastBakedEntries;
    }
    Viewport3DBakeEntry &entry = it->second;
    entry.seen = true;
    const int k = Viewport3DBakeCache::chunkOf(rec->id);
    scratch.signatures[size_t(k)].emplace_back(rec->id, entry.generation);
    scratch.lists[size_t(k)].push_back(&entry);
    scratch.all.push_back(&entry);
    scratch.bounds.push_back({entry.boundsCenter, entry.boundsHalf});
}

bool Viewport3D::walkChunkRecordsSlice(SpreadRebuild &spread)
{
    // Begun again when the cache dropped entries the walk holds.
    if (!spread.recordsListed || spread.recordsDropped != m_bakeCache->entriesDropped) {
        beginChunkRecords();
        spread.records.clear();
        spread.records.reserve(m_bakeCache->scratch.ordered.size());
        for (const Renderable2D *rec : std::as_const(m_bakeCache->scratch.ordered))
            spread.records.push_back(rec->id);
        // Later slices find their records by id: a record may be gone.
        m_bakeCache->scratch.ordered.clear();
        spread.recordsWalked = 0;
        spread.recordsDropped = m_bakeCache->entriesDropped;
        spread.recordsListed = true;
    }
    SliceClock slice(m_debugSpreadRebuilds ? 0 : turns::sliceBudgetNs());
    const auto &records = m_sourceRenderer->records;
    std::vector<Viewport3DBakeEntry *> &all = m_bakeCache->scratch.all;
    const size_t from = all.size();
    while (spread.recordsWalked < spread.records.size() && slice.more())
        if (Renderable2D *rec = records.value(spread.records[spread.recordsWalked++]))
            walkChunkRecord(rec, spread);
    std::vector<Viewport3DBakeEntry *> needQuads;
    emitMissingEdgeQuads(std::span(all).subspan(from), needQuads);
    markRebuildStep("records");
    return spread.recordsWalked >= spread.records.size();
}

void Viewport3D::listChunks(const SpreadRebuild &begun, bool resumed)
{
    const auto mark = [this](const char *name) { markRebuildStep(name); };
    auto &entries = m_bakeCache->entries;
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    std::vector<Viewport3DBakeEntry *> &all = scratch.all;
    // The records walked on the turns before stand while the cache kept
    // every entry they hold.
    if (!resumed || !begun.recordsListed || begun.recordsDropped != m_bakeCache->entriesDropped) {
        beginChunkRecords();
        for (Renderable2D *rec : std::as_const(scratch.ordered))
            walkChunkRecord(rec, begun);
    }
    m_meshRowMemo->base.recordBounds = scratch.bounds.size();
    if (all.size() == entries.size()) {
        // Every entry was seen: nothing to erase, and the walk's own list
        // reaches the flags faster than the table's node chain.
        for (Viewport3DBakeEntry *e : all)
            e->seen = false;
    } else {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!it->second.seen) {
                it = entries.erase(it);
            } else {
                it->second.seen = false;
                ++it;
            }
        }
    }
    mark("bake+merge");
    bakeStandaloneMeshes(scratch.signatures, scratch.lists, all, resumed ? &begun : nullptr);

    emitMissingEdgeQuads(all, scratch.needQuads);
    mark("hlQuads");
}

bool Viewport3D::rebuildChunks(SpreadRebuild &begun, bool resumed)
{
    const auto mark = [this](const char *name) { markRebuildStep(name); };
    MeshRowMemo::Base &base = m_meshRowMemo->base;
    const bool forcePush = begun.forcePush;
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    auto &sigs = scratch.signatures;
    auto &lists = scratch.lists;
    std::vector<Viewport3DBakeEntry *> &all = scratch.all;
    std::vector<ObjBound> &bounds = scratch.bounds;
    // Lists made on the turn before stand while the cache kept every entry
    // they hold.
    if (!resumed || !begun.chunksListed || begun.listedDropped != m_bakeCache->entriesDropped
        || begun.listedChunksDropped != m_bakeCache->chunksDropped) {
        listChunks(begun, resumed);
        // Lists made anew: the chunks pushed on the turns before are
        // weighed again.
        begun.chunksListed = true;
        begun.listedDropped = m_bakeCache->entriesDropped;
        begun.listedChunksDropped = m_bakeCache->chunksDropped;
        begun.chunksPushed = begun.chunksChanged = 0;
    }

    // A large rig's merge of every chunk at once held the GUI thread for
    // one long step: resumed, as many chunks a turn as merge side by side.
    const int perTurn = !resumed ? kChunks
        : m_debugSpreadRebuilds  ? kChunks / 4
                                 : std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    std::array<bool, kChunks> changed{}, due{};
    int next = begun.chunksPushed;
    for (int taken = 0; next < kChunks && taken < perTurn; ++next) {
        const size_t at = size_t(next);
        changed[at] = !m_bakeCache->chunksBuilt || sigs[at] != m_bakeCache->signatures[at];
        begun.chunksChanged += changed[at] ? 1 : 0;
        due[at] = changed[at] || forcePush;
        taken += due[at] ? 1 : 0;
    }
    begun.chunksPushed = next;
    m_lastUploadedChunks += mergeAndPushChunks(
        due,
        [&](int k) {
            if (changed[size_t(k)])
                m_bakeCache->mergeChunk(k, lists[size_t(k)]);
        },
        m_chunkGeoms);
    // Swapped, not moved: the old lists' room serves the next rebuild.
    for (int k = 0; k < kChunks; ++k)
        if (changed[size_t(k)])
            std::swap(m_bakeCache->signatures[size_t(k)], sigs[size_t(k)]);
    if (begun.chunksPushed < kChunks) {
        mark("push");
        return false;
    }
    // A first build counts as one until its last slice, so that each of
    // its slices pushes every chunk.
    m_bakeCache->chunksBuilt = true;
    if (m_rebuildDiag)
        m_rebuildDiag->text(QStringLiteral(" chunks=%1/%2").arg(begun.chunksChanged).arg(kChunks));
    mark("push");

    // The records' entries come first; the meshes listed after them carry
    // no text.
    QVariantList textQuads;
    for (size_t i = 0; i < base.recordBounds && i < all.size(); ++i)
        if (all[i]->hasTexQuad)
            textQuads.append(all[i]->texQuad);

    TextQuadTexture::clearRegistry();
    for (const Viewport3DBakeEntry *e : all)
        if (e->hasTexQuad)
            TextQuadTexture::registerPixels(e->texKey, e->texPixels);
    for (const std::array<float, 6> &box : m_modelBakedBoxes)
        bounds.push_back(modelBoxBound(box));
    robustSceneMetrics(bounds, m_sceneCenter, m_sceneRadius);
    if (cameraRestorePending())
        applyPendingCameraRestore();
    Q_EMIT sceneMetricsChanged();
    if (forcePush || textQuads != m_textQuads) {
        m_textQuads = textQuads;
        Q_EMIT textQuadsChanged();
    }
    mark("tail");
    // The ghosts are baked about the origin, which this rebuild may move.
    updateGhostPreviews();
    mark("ghost");
    base.renderMode = m_renderMode;
    base.categoryFade = m_categoryFadeActive;
    base.filters = categoryFilterKey();
    base.valid = true;
    return true;
}

} // namespace VRO
