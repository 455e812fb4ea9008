#pragma once

#include "scene/data/document/UniqueId.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <vector>

namespace VRO {

class Document;
class Scene2DRenderer;
struct Renderable2D;
struct Viewport3DBakeEntry;

// The texts of the 3D scene: their pictures painted outside the bake, a
// slice at a time so that a drawing full of them opens without a long
// stall, and the quads the scene shows them on.
class TextQuadDrain : public QObject
{
    Q_OBJECT

public:
    // The plan's records and the document they draw; `painted` is told of
    // each record whose picture was painted, so its bake is made anew;
    // `scale` is the pixels a plan unit the scene paints texts at (none, or
    // 0: the base size).
    struct Source
    {
        std::function<Scene2DRenderer *()> renderer;
        std::function<const Document *()> document;
        std::function<void(const UniqueId &)> painted;
        std::function<double()> scale;
    };

    explicit TextQuadDrain(Source source, QObject *parent = nullptr);

    // A shown text record whose picture is still to be painted: the drain
    // paints it, not the bake.
    static bool awaitsPicture(const Renderable2D &record, const Document *document);
    // Paints waiting texts for about `budgetMs`; true while some still wait.
    bool paint(qint64 budgetMs);
    // Paints for `budgetMs` now and the rest on later turns; drained() once
    // none wait.
    void drain(qint64 budgetMs);
    // Every waiting text, before a rebuild asked for at once.
    void paintAll();
    bool draining() const { return m_slices.isActive(); }

    // The quads of a rebuild's entries, the records' first (`records` of
    // them): the ones shown, and the pictures every entry's quad samples.
    static QVariantList quadsOf(const std::vector<Viewport3DBakeEntry *> &entries, size_t records);
    static void registerPictures(const std::vector<Viewport3DBakeEntry *> &entries);
    // Shows them, told when they differ from those shown or when `always`.
    void show(const QVariantList &quads, bool always);
    void clear();
    const QVariantList &quads() const { return m_quads; }

Q_SIGNALS:
    void quadsChanged();
    void drained();

private:
    Source m_source;
    QTimer m_slices;
    QVariantList m_quads;
};

} // namespace VRO
