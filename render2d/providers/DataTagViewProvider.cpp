/*
 * Draws a data tag as text plus one extra, either a leader to the tagged object or a warning
 * frame, and keeps both in step with the objects it reads from. Changes to the tag, its target, a
 * load followed through the target or the viewport's visible objects arrive as signals, refresh
 * the bound text or recompute the tag, and end in a redraw that rebuilds the text first and the
 * leader after it. An in-place edit runs the other way: when it finishes, the typed text is
 * compared with the bound text to decide whether the tag is overridden.
 */
#include "render2d/providers/DataTagViewProvider.h"

#include "render2d/LeaderChrome.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/PaperworkChrome.h"
#include "render2d/providers/RiggedLoadFollow.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/Viewport.h"

#include <algorithm>

namespace VRO {

namespace {

constexpr quint32 kWarningXor = 0xd47a6eecu;
constexpr double kWarningMargin = 80.0;

} // namespace

DataTagViewProvider::DataTagViewProvider(DataTag *tag, Scene2DRenderer *renderer, QObject *parent)
    : TextViewProvider(tag, renderer, parent)
    , m_tag(tag)
{
    if (tag) {
        connect(tag, &DocumentObject::objectChanged, this, [this] {
            if (bulkSuppressed())
                return;
            // The text is refreshed before the links are compared, and new connections are made
            // only if a link now names another object.
            refreshBoundTextUnlessEditing();
            refreshTargetConnection();
        });
    }
    connect(this, &TextViewProvider::editingFinished, this, &DataTagViewProvider::captureEdit);
    refreshTargetConnection();
    // A virtual call made while the base was being constructed could not reach this class's
    // doUpdate2DRepresentation, so the first leader or warning frame comes from here.
    update2DRepresentation();
}

DataTagViewProvider::~DataTagViewProvider()
{
    // The lambdas capture this and use its members, so they are cut off here while those members
    // still exist.
    disconnect(m_targetConnection);
    disconnect(m_viewportConnection);
    for (const QMetaObject::Connection &c : std::as_const(m_loadConnections))
        disconnect(c);
}

void DataTagViewProvider::refreshBoundTextUnlessEditing()
{
    if (m_tag && !m_editing)
        m_tag->refreshBoundText();
}

void DataTagViewProvider::doUpdate2DRepresentation()
{
    // The text is rebuilt first, then the leader, which starts from the tag's bounds.
    TextViewProvider::doUpdate2DRepresentation();
    updateLeader();
}

void DataTagViewProvider::refreshTargetConnection()
{
    if (!m_tag)
        return;
    DocumentObject *target = m_tag->targetLink().linkedObject();
    DocumentObject *viewport = m_tag->viewportLink().linkedObject();
    // The bound pointers are QPointers: a deleted object reads as null here, so a new one at the
    // same address is not mistaken for it. Returning when both links are unchanged keeps a plain
    // edit of the tag from reconnecting everything.
    if (target == m_boundTarget && viewport == m_boundViewport)
        return;
    // The old connections go before new ones are made; otherwise a former target would go on
    // redrawing this tag, and a kept target would do so twice per change.
    disconnect(m_targetConnection);
    disconnect(m_viewportConnection);
    for (const QMetaObject::Connection &c : std::as_const(m_loadConnections))
        disconnect(c);
    m_boundTarget = target;
    m_boundViewport = viewport;
    const auto afterTarget = [this] {
        refreshBoundTextUnlessEditing();
        update2DRepresentation();
    };
    if (target)
        m_targetConnection = connect(target, &DocumentObject::objectChanged, this, afterTarget);
    m_loadConnections = followRiggedLoad(target, this, afterTarget);
    if (auto *v = qobject_cast<Viewport *>(viewport))
        m_viewportConnection = connect(v, &Viewport::visibleObjectIndexChanged, this, [this] {
            if (m_tag)
                m_tag->recompute();
            update2DRepresentation();
        });
}

void DataTagViewProvider::updateLeader()
{
    if (!m_renderer || !m_tag)
        return;
    const UniqueId warningId = derivedRecordId(m_objectId, kWarningXor);
    // Collects the ids of the extra records drawn in this run; whatever the previous run drew and
    // this one did not is removed at the end.
    QList<UniqueId> ids;
    const auto *viewport = qobject_cast<const Viewport *>(m_tag->viewportLink().linkedObject());
    const auto *target = qobject_cast<const SceneObject *>(m_tag->targetLink().linkedObject());
    const QRectF bounds = m_tag->worldBounds();
    bool leader = false;
    QPointF objectPoint;
    if (viewport && !m_tag->attachmentValid()) {
        if (PaperworkChrome::showWarningFrame(
                m_renderer, warningId, bounds.adjusted(-kWarningMargin, -kWarningMargin, kWarningMargin, kWarningMargin)))
            ids.append(warningId);
    } else if (viewport && m_tag->showLeader()) {
        leader = true;
        objectPoint = viewport->sourceToPaperWorld(QPointF(m_tag->sourceCoordinate().x, m_tag->sourceCoordinate().y));
    } else if (!viewport && m_tag->showLeader() && target) {
        // Without a viewport the leader points at the centre of the target's bounds, and a target
        // with no width or no height gets none.
        const QRectF targetBounds = target->worldBounds();
        if (targetBounds.width() > 0.0 && targetBounds.height() > 0.0) {
            leader = true;
            objectPoint = targetBounds.center();
        }
    }
    if (leader) {
        LeaderInputs inputs;
        inputs.objectPoint = objectPoint;
        inputs.frame = bounds;
        inputs.anchor = bounds.center();
        LeaderSpec spec;
        spec.shape = 0;
        spec.objectEnd = 1;
        spec.tagEnd = 0;
        spec.tagAttach = 0;
        spec.shoulder = 0.0;
        spec.bend = QPointF(0.0, 0.0);
        spec.autoHide = false;
        // The alpha byte is forced to full, so 0x00336699 is drawn as 0xFF336699.
        spec.strokeColor = quint32(m_tag->lineColor()) | 0xFF000000u;
        spec.strokeWidth = 1.5;
        spec.strokeStyle = 0;
        const double s = TextScale::suPerPt(m_tag);
        // A font size of 1 or less counts as one point. At size 12 the height is 12 s and the
        // marker half of that, 6 s.
        const double h = m_tag->fontSize() > 1.0 ? m_tag->fontSize() * s : s;
        spec.markerSize = std::max(0.5 * h, s * 60.0 / 254.0);
        LeaderChrome::apply(m_renderer, m_objectId, buildLeaderGeometry(spec, inputs), spec, ids);
    }
    for (const UniqueId &old : std::as_const(m_extraRecordIds))
        if (!ids.contains(old))
            m_renderer->remove(old);
    m_extraRecordIds = ids;
}

void DataTagViewProvider::captureEdit()
{
    if (!m_tag)
        return;
    Document *document = m_tag->document();
    if (!document)
        return;
    // The markup that unedited bound text would have. The comparison is exact, so formatting
    // alone, such as one bold word, also counts as an override.
    const QString expected = QStringLiteral("<p>") + m_tag->resolvedText().toHtmlEscaped() + QStringLiteral("</p>");
    const bool overridden = m_tag->richText() != expected;
    // Only a change of the flag opens a transaction; editing a tag that is already overridden
    // leaves the flag as it is.
    if (overridden == m_tag->textOverridden())
        return;
    document->openTransaction(QStringLiteral("Edit Data Tag Text"));
    m_tag->setTextOverridden(overridden);
    // Text that matches the bound value again clears the override, and the refresh belongs to the
    // same transaction as the flag.
    if (!overridden)
        m_tag->refreshBoundText();
    document->commitTransaction();
}

} // namespace VRO
