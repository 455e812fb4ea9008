/*
 * Paints the pictures of waiting plan texts in timed slices and keeps the list of quads on show.
 * paint() does the work for one time budget; drain() runs it once at once and, if texts still
 * wait, starts a zero-interval timer that repeats it from the event loop until none do, then emits
 * drained(). Painted records are reported through the source's callback. The picture registry
 * filled here is the one the quad textures read by key.
 */
#include "view3d/TextQuadDrain.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/TextObject.h"
#include "view3d/TextQuads.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <QElapsedTimer>

#include <utility>

namespace VRO {

TextQuadDrain::TextQuadDrain(Source source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    // Each tick paints texts for a while and yields to the event loop.
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] {
        if (paint(150))
            m_slices.start();
        else
            Q_EMIT drained();
    });
}

bool TextQuadDrain::awaitsPicture(const Renderable2D &rec, const Document *document)
{
    if (!rec.rasterCallback || !rec.rasterPending || rec.textDocument || !rec.textureImage.isNull() || !rec.isShown()
        || !document)
        return false;
    // The record's own id may not name a scene object; the lookup then falls back to the object
    // that owns its hits, if it has one.
    DocumentObject *object = document->objectById(rec.id);
    if (!qobject_cast<SceneObject *>(object))
        object = rec.hitOwnerId.isNull() ? nullptr : document->objectById(rec.hitOwnerId);
    return qobject_cast<TextObject *>(object) != nullptr;
}

bool TextQuadDrain::paint(qint64 budgetMs)
{
    Scene2DRenderer *renderer = m_source.renderer();
    if (!renderer)
        return false;
    const Document *document = m_source.document();
    // Scale 0 is the text's base size, never greeked.
    const double scale = m_source.scale ? m_source.scale() : 0.0;
    QElapsedTimer spent;
    spent.start();
    // Every call scans from the first record again. That ends because a handled record stops
    // waiting: it has either a picture or a cleared rasterPending.
    for (Renderable2D *rec : std::as_const(renderer->records)) {
        if (!rec || !awaitsPicture(*rec, document))
            continue;
        // The budget is tested between texts, not during one: with 30 ms, a text begun at 29 ms is
        // finished, and the next waiting one makes the call return true.
        if (spent.elapsed() > budgetMs)
            return true;
        rec->rasterCallback(scale);
        // A text that paints no picture is not asked again each rebuild.
        if (rec->textureImage.isNull())
            rec->rasterPending = false;
        m_source.painted(rec->id);
    }
    return false;
}

void TextQuadDrain::drain(qint64 budgetMs)
{
    if (paint(budgetMs))
        m_slices.start();
}

void TextQuadDrain::paintAll()
{
    // The slices run back to back without returning to the event loop; the step limit bounds the
    // loop if some text keeps waiting.
    for (int step = 0; step < 10000 && paint(30); ++step) {
    }
}

QVariantList TextQuadDrain::quadsOf(const std::vector<Viewport3DBakeEntry *> &entries, size_t records)
{
    // The meshes listed after the records carry no text.
    QVariantList quads;
    for (size_t i = 0; i < records && i < entries.size(); ++i)
        if (entries[i]->hasTexQuad)
            quads.append(entries[i]->texQuad);
    return quads;
}

void TextQuadDrain::registerPictures(const std::vector<Viewport3DBakeEntry *> &entries)
{
    // Emptied first, so that keys of an earlier rebuild do not keep their pictures in memory.
    TextQuadTexture::clearRegistry();
    for (const Viewport3DBakeEntry *e : entries)
        if (e->hasTexQuad)
            TextQuadTexture::registerPixels(e->texKey, e->texPixels);
}

void TextQuadDrain::show(const QVariantList &quads, bool always)
{
    // An unchanged list emits nothing; `always` forces the signal when only something outside the
    // list has changed.
    if (!always && quads == m_quads)
        return;
    m_quads = quads;
    Q_EMIT quadsChanged();
}

void TextQuadDrain::clear()
{
    if (m_quads.isEmpty())
        return;
    m_quads.clear();
    TextQuadTexture::clearRegistry();
    Q_EMIT quadsChanged();
}

} // namespace VRO
