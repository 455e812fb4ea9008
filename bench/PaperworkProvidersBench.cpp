// The second half of the view providers: many actors of one asset after the
// asset changed (one flattening shared by all), a text's glyph texture at a
// new zoom, and a PDF page rendered at its full texture size.
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/PdfViewProvider.h"
#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewProviderFactory.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/DataTagDisplay.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "storage/DocumentAssetStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QHash>

#include <memory>
#include <vector>

using namespace VRO;

namespace {


// Makes a T in the document, which takes ownership, and returns it with its own type. The cast
// needs no check because the object was created as a T just here.
template <typename T>
T *add(Document &doc)
{
    return static_cast<T *>(doc.addObject(std::make_unique<T>()));
}

// Gives many actors the same asset of 20 rectangles and a text, then signals a change of the asset
// and counts how often it was flattened.
void BM_ActorsAfterAssetChange(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    Document doc;
    Scene2DRenderer renderer;
    auto *asset = add<Asset>(doc);
    for (int i = 0; i < 20; ++i) {
        auto *r = add<RectangleObject>(doc);
        r->setCorner1({i * 50.0, 0, 0});
        r->setCorner2({i * 50.0 + 40, 40, 0});
        asset->childObjects().addLink(r);
    }
    auto *label = add<TextObject>(doc);
    label->setRichText(QStringLiteral("<p>FOH 1</p>"));
    asset->childObjects().addLink(label);
    // Declared after the document and the renderer, so the providers are destroyed before what
    // they refer to.
    std::vector<std::unique_ptr<ViewProvider>> providers;
    for (int i = 0; i < state.range(0); ++i) {
        auto *actor = add<Actor>(doc);
        actor->assetDef().setLink(asset);
        actor->setLocation({(i % 100) * 2000.0, (i / 100) * 2000.0, 0});
        providers.emplace_back(makeViewProvider(actor, &renderer, nullptr));
    }
    // Read once all providers exist, so that flattenings made while creating them are not counted.
    const qint64 before = ActorViewProvider::flattenCount();
    for (auto _ : state) {
        // Sends the signal without altering the asset, so every pass flattens the same content.
        Q_EMIT asset->objectChanged();
        state.PauseTiming();
        // Work that was queued by the signal runs here, outside the timing; flattenings made in it
        // still enter the counter.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // 1 means that one flattening served all actors; one for each actor would show as 1000 in the
    // larger run.
    state.counters["flattenings_per_change"] =
        double(ActorViewProvider::flattenCount() - before) / double(state.iterations());
}
BENCHMARK(BM_ActorsAfterAssetChange)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Times the rebuilding of a text's glyph texture at a given scale, for two paragraphs with some
// bold lettering.
void BM_TextGlyphTexture(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    Document doc;
    Scene2DRenderer renderer;
    auto *text = add<TextObject>(doc);
    text->setRichText(QStringLiteral("<p>Downstage <b>centre</b></p><p>Truss 3, position 12</p>"));
    // Opaque black as ARGB. The value does not fit a signed int, hence the unsigned literal and
    // the cast.
    text->setTextColor(int(0xFF000000u));
    std::unique_ptr<ViewProvider> provider(makeViewProvider(text, &renderer, nullptr));
    // Relies on the factory giving a TextObject a TextViewProvider; the cast does not check it.
    auto *p = static_cast<TextViewProvider *>(provider.get());
    // 200 gives a scale of about 0.066 and 800 one of about 0.262, four times as large in each
    // direction.
    const double scale = double(state.range(0)) / 3048.0; // on-screen font in pixels
    for (auto _ : state) {
        p->doUpdate2DRepresentation(); // back to no texture
        p->buildGlyphTexture(scale);
        // Fetched from the renderer by the text's id, since that is where the finished texture
        // ends up.
        benchmark::DoNotOptimize(renderer.renderable(text->id(), false)->textureImage.constBits());
    }
}
BENCHMARK(BM_TextGlyphTexture)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// What leaving a sheet costs once a render made since it showed is kept
// encoded: a viewport render of a plan (lines and lettering on white) of
// `side` pixels wide, 3:2, encoded to PNG and its decoded picture let go.
void BM_StoredRenderKeptEncoded(benchmark::State &state)
{
    ensureBenchApplication();
    const int side = int(state.range(0));
    // Integer division rounds the height down: 2048 gives 1365 rows and 4096 gives 2730.
    QImage picture(side, side * 2 / 3, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    {
        // The painter has a block of its own so that it has finished before the picture is handed
        // on.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2.0));
        // Slanted lines every 37 pixels, each running a fifth of the width to the right, so that
        // their smoothed edges fall differently from row to row.
        for (int x = 0; x < side; x += 37)
            painter.drawLine(QPointF(x, 0), QPointF(x + side / 5, picture.height()));
        QFont font = painter.font();
        // Grows with the picture, 10 pixels at 2048 and 20 at 4096, but never goes below 8.
        font.setPixelSize(std::max(8, side / 200));
        painter.setFont(font);
        // The steps are fractions of the width, 34 pixels down and 170 across at 2048. A `side`
        // under 60 would make the step down 0, and the loop would never end.
        for (int y = 20; y < picture.height(); y += side / 60)
            for (int x = 10; x < side; x += side / 12)
                painter.drawText(QPointF(x, y), QStringLiteral("LX%1 30").arg(x + y));
    }
    ViewportRenderRecord render;
    render.stateKey = QStringLiteral("bench");
    for (auto _ : state) {
        state.PauseTiming();
        // A new store and a record set from the picture in each pass, so the encoding is not
        // already done when the timer starts.
        DocumentAssetStore store;
        render.setImage(picture);
        store.setViewportRender(QStringLiteral("vp"), render);
        state.ResumeTiming();
        store.keepViewportRenderEncoded(QStringLiteral("vp"));
        benchmark::DoNotOptimize(store.viewportRender(QStringLiteral("vp"))->cachedPng.size());
    }
    // Taken from the local record after the loop, so it adds nothing to the measured time.
    state.counters["png_kb"] = double(render.encodedPng().size()) / 1024.0;
}
BENCHMARK(BM_StoredRenderKeptEncoded)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// Writes a two-page PDF in memory, imports it into an asset store and asks its provider for the
// page image, switching pages each time.
void BM_PdfPageRender(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    QByteArray bytes;
    {
        // Leaving the block destroys the painter first, then the writer, then the buffer. That
        // completes the PDF, so `bytes` may only be read after it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int page = 0; page < 2; ++page) {
            // A writer already starts on its first page, so a new one is begun only before the
            // second.
            if (page)
                writer.newPage();
            // The lines cross like a fan: the first goes from x 0 at the top to 8000 at the
            // bottom, the last from 7960 to 40.
            for (int i = 0; i < 200; ++i)
                painter.drawLine(i * 40, 0, 8000 - i * 40, 11000);
        }
    }
    DocumentAssetStore store;
    const QString id = store.importRawData(bytes, QStringLiteral("application/pdf"));
    Document doc;
    Scene2DRenderer renderer;
    auto *pdf = add<PdfObject>(doc);
    pdf->setPageNumber(1);
    pdf->setSourceAssetId(id);
    // This provider is given the store, since the object holds only the id of the PDF and the
    // bytes are kept there.
    std::unique_ptr<ViewProvider> provider(makeViewProvider(pdf, &renderer, &store));
    int page = 1;
    for (auto _ : state) {
        // Swaps 1 and 2. The page was set to 1 above, so the first timed render is already a
        // change, to page 2.
        page = 3 - page; // another page each time: a render each time
        pdf->setPageNumber(page);
        benchmark::DoNotOptimize(static_cast<PdfViewProvider *>(provider.get())->pageImage().constBits());
    }
}
BENCHMARK(BM_PdfPageRender)->Unit(benchmark::kMillisecond);

// The source canvas of a sheet: providers of the model objects in their own
// renderer; renders are kept in memory.
class BenchSourceCanvas : public ViewportSourceCanvas
{
public:
    // A container that claims every object except viewports, without keeping a list. Leaving
    // viewports out keeps the one being rendered from counting as part of its own source.
    class Everything : public DocumentObject
    {
    public:
        QString typeName() const override { return QStringLiteral("Everything"); }
        bool containsMember(DocumentObject *object) const override { return !qobject_cast<Viewport *>(object); }
    };

    // The canvas owns the providers in the hash. They are deleted in the destructor's body, while
    // the renderer they were made with still exists; the members go only afterwards.
    ~BenchSourceCanvas() override { qDeleteAll(providers); }
    // Nothing needs telling here: the benchmark marks the source dirty and renders by direct
    // calls, so consumers and render opportunities are not tracked.
    void registerViewportConsumer(ViewportViewProvider *) override {}
    void unregisterViewportConsumer(ViewportViewProvider *) override {}
    // Keeps the record in the in-memory store under the id's text, the same key that
    // forgetViewportRender removes.
    void storeViewportRender(const UniqueId &id, const ViewportRenderRecord &record) override
    {
        store.setViewportRender(id.toString(), record);
    }
    void forgetViewportRender(const UniqueId &id) override { store.removeViewportRender(id.toString()); }
    void notifyViewportRenderOpportunity() override {}
    QImage renderViewportImage(const QRectF &rect, const QSize &size, const QColor &background) override
    {
        return renderer.rasterize(rect, size, background, nullptr);
    }
    // Gives null for an object without a provider, the viewport itself among them.
    ViewProvider *viewProviderFor(const DocumentObject *o) const override { return providers.value(o->id()); }
    Scene2DRenderer *sourceRenderer() const override { return &renderer; }
    // The interface asks for a changeable container from a const method, hence the cast; `space`
    // itself is not const.
    DocumentObject *contentContainer() const override { return const_cast<Everything *>(&space); }
    int widgetPixelWidth() const override { return 0; }

    // Mutable because sourceRenderer is const but hands out a pointer through which the renderer
    // can be changed.
    mutable Scene2DRenderer renderer;
    DocumentAssetStore store;
    Everything space;
    QHash<UniqueId, ViewProvider *> providers;
};

// A viewport showing a quarter of a 10 000-rectangle plot: one render at
// 254 DPI (raster, index, dependencies and the stored record).
void BM_ViewportRenderAndIndex10k(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    Document doc;
    // Declared after the document, so the canvas and its providers are gone before the objects
    // they show.
    BenchSourceCanvas source;
    for (int i = 0; i < 10000; ++i) {
        auto *r = add<RectangleObject>(doc);
        r->setCorner2({800, 600, 0});
        // A hundred to a row, 1000 apart: rectangle 1234 is in column 34 of row 12, at (34000,
        // 12000). The plot is about 100 000 units each way.
        r->setLocation({(i % 100) * 1000.0, (i / 100) * 1000.0, 0});
        source.providers.insert(r->id(), makeViewProvider(r, &source.renderer, nullptr));
    }
    auto *v = add<Viewport>(doc);
    v->setSourceScale(25.0);
    // The middle of the plot's first quarter, which runs from 0 to 50 000 in both directions.
    v->setSourceCenter({25000, 25000, 0});
    Scene2DRenderer sheet;
    ViewportViewProvider provider(v, &sheet, &source, nullptr);
    for (auto _ : state) {
        // Marked again in every pass, so that each one has a changed source to render and not a
        // finished picture.
        provider.markSourceDirty();
        provider.renderNow();
    }
    state.counters["shown"] = double(provider.visibleIds().size());
}
BENCHMARK(BM_ViewportRenderAndIndex10k)->Unit(benchmark::kMillisecond);

// One regeneration of a placed title block whose layout has `slots` slots,
// each showing a part of a frame and a text with three field tokens.
void BM_TitleBlockRegenerate(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    // The whole setup is one step, committed before the loop, so that each timed step holds a
    // single regeneration.
    doc.openTransaction(QStringLiteral("Setup"));
    auto *paper = doc.addObject<PaperProperties>();
    paper->setPaperSize(PaperProperties::A1);
    auto *space = doc.addObject<GeneralSceneDescription>();
    space->paperSetupLink().setLink(paper);
    QList<tbl::Slot> slotList;
    for (int i = 0; i < int(state.range(0)); ++i) {
        auto *part = doc.addObject<Asset>();
        auto *frame = doc.addObject<RectangleObject>();
        frame->setCorner2({400, 200, 0});
        auto *text = doc.addObject<TextObject>();
        text->setRichText(QStringLiteral("<p>{project.name} {sheet.name} {sheet.number}</p>"));
        // The casts bring the frame and the text to a common type, which the list in the loop
        // needs. Each is linked to its part from both sides.
        for (SceneObject *content : {static_cast<SceneObject *>(frame), static_cast<SceneObject *>(text)}) {
            content->parentAssetLink().setLink(part);
            part->childObjects().addLink(content);
        }
        tbl::Slot slot;
        slot.id = QStringLiteral("S%1").arg(i);
        // A slot names its part by the text of the id, not by a pointer or link.
        slot.part = part->id().toString();
        // Ten slots to a row, as fractions: slot 23 gets 0.3 across and 0.2 down. The division `i
        // / 10` is meant to be whole, as it yields the row.
        slot.rule.fx = (i % 10) / 10.0;
        slot.rule.fy = (i / 10) / 10.0;
        slotList.append(slot);
    }
    auto *layout = doc.addObject<TitleBlockLayout>();
    layout->setSlots(slotList);
    // Linked before the sync below, which gets only the paper and has to find the layout through
    // it.
    paper->titleBlockLayout().setLink(layout);
    TitleBlockInstance *instance = syncSheetTitleBlock(&doc, paper, QString());
    doc.commitTransaction();
    for (auto _ : state) {
        doc.openTransaction(QStringLiteral("Regenerate"));
        instance->regenerate(&doc, QString());
        // The commit is inside the timing, so the cost of recording the step counts as well as the
        // regeneration.
        doc.commitTransaction();
    }
    state.counters["children"] = double(instance->childrenLink().size());
}
BENCHMARK(BM_TitleBlockRegenerate)->Arg(6)->Arg(40)->Unit(benchmark::kMillisecond);

// Sheet export of `sheets` A3 sheets wearing the standard title block: each
// instance regenerates in print mode and back, with no step open.
void BM_StandardTitleBlockExportRegenerate(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction(QStringLiteral("Setup"));
    // One layout is shared by all the sheets; each has its own paper, space and instance.
    TitleBlockLayout *layout = TitleBlockStarter::build(&doc);
    QList<TitleBlockInstance *> instances;
    for (int i = 0; i < int(state.range(0)); ++i) {
        auto *paper = doc.addObject<PaperProperties>();
        paper->setPaperSize(PaperProperties::A3);
        paper->setOrientation(PaperProperties::Landscape);
        paper->setLabel(QStringLiteral("Sheet %1").arg(i + 1));
        auto *space = doc.addObject<GeneralSceneDescription>();
        space->paperSetupLink().setLink(paper);
        paper->titleBlockLayout().setLink(layout);
        instances.append(syncSheetTitleBlock(&doc, paper, QString()));
    }
    doc.commitTransaction();
    for (auto _ : state) {
        // All instances go to one mode before any goes back, so a pass over 200 sheets makes 400
        // regenerations. as_const keeps the loop from detaching the Qt list.
        for (TitleBlockInstance *instance : std::as_const(instances)) {
            instance->setRenderMode(1);
            instance->regenerate(&doc, QStringLiteral("plan.vro"));
        }
        for (TitleBlockInstance *instance : std::as_const(instances)) {
            instance->setRenderMode(0);
            instance->regenerate(&doc, QStringLiteral("plan.vro"));
        }
    }
    // Counted after all passes, so children left behind by regenerations would show up as a number
    // that grows with the passes.
    state.counters["objects"] = double(doc.objects().size());
}
BENCHMARK(BM_StandardTitleBlockExportRegenerate)->Arg(200)->Unit(benchmark::kMillisecond);

// Resolving a layout of `slots` slots, anchored to the sheet and to earlier
// slots in turn, with a fill slot every tenth.
void BM_TitleBlockResolveLayout(benchmark::State &state)
{
    QList<tbl::Slot> slotList;
    // Runs parallel to the slots: entry i measures slot i, so both lists must be appended to
    // together.
    QList<tbl::PartMetrics> metrics;
    for (int i = 0; i < int(state.range(0)); ++i) {
        tbl::Slot slot;
        slot.id = QStringLiteral("S%1").arg(i);
        slot.part = QStringLiteral("part");
        // Odd slots hang on the even slot just before them, so a reference always points to a slot
        // already in the list.
        if (i > 0 && i % 2 == 1) {
            slot.rule.mode = 1;
            slot.rule.anchorRef = tbl::Ref{1, QStringLiteral("S%1").arg(i - 1)};
            slot.rule.fy = 1.0;
        } else {
            slot.rule.fx = (i % 10) / 10.0;
            slot.rule.fy = (i / 10) / 10.0;
        }
        // Overrides the mode for slots 10, 20 and 30, which are even and so have just been given
        // sheet fractions. Of 40 slots, 20 are then anchored to another slot, 3 fill and 17 are
        // placed on the sheet.
        if (i > 0 && i % 10 == 0) {
            slot.rule.mode = 2;
            slot.rule.fillH = true;
            slot.rule.hStart = tbl::Ref{1, QStringLiteral("S%1").arg(i - 1)};
            slot.rule.hStartE = 2;
        }
        slotList.append(slot);
        metrics.append(tbl::PartMetrics{30, 10, 0, 0, 20, 10, true, false});
    }
    // As large as an A3 landscape sheet, 420 by 297, less 10 on each side.
    const QRectF frame(10, 10, 400, 277);
    for (auto _ : state)
        benchmark::DoNotOptimize(tbl::resolveLayout(frame, slotList, metrics));
}
BENCHMARK(BM_TitleBlockResolveLayout)->Arg(40)->Unit(benchmark::kMicrosecond);

// A tag text shown again: the cached answer (Arg 1) against a resolution
// forced by a change of the tagged object (Arg 0).
void BM_TagTextDisplay(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    auto *target = doc.addObject<TextObject>();
    auto *tag = doc.addObject<DataTagInstance>();
    tag->targetLink().setLink(target);
    auto *text = doc.addObject<TextObject>();
    // Makes the text part of the tag, so that its object tokens can be resolved through the tag's
    // target.
    tag->addChild(text);
    const QString html =
        QStringLiteral("<p>{object.@name|case=upper}</p><p>{object.@layer|empty=line}</p><p>{project.name}</p>");
    const bool cached = state.range(0) == 1;
    double stamp = 1.0;
    for (auto _ : state) {
        // A new stamp in each pass makes this a real change of the target. Writing it is inside
        // the timing, so the Arg 0 figure includes it.
        if (!cached)
            target->attributeByName(QStringLiteral("ModifiedAt"))->fromVariant(stamp += 1.0);
        benchmark::DoNotOptimize(DataTagDisplay::displayHtml(text, html));
    }
}
BENCHMARK(BM_TagTextDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 10 000 placed tags of three tokens each: every text resolved after the
// field epoch moved (cold, arg 0) or again unchanged (warm, arg 1).
void BM_TagTexts10k(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    const QString html =
        QStringLiteral("<p>{object.@name|case=upper}</p><p>{object.@layer|empty=line}</p><p>{project.name}</p>");
    std::vector<TextObject *> texts;
    for (int i = 0; i < 10000; ++i) {
        // Every tag has a target and a text of its own, so no answer can be shared between tags.
        auto *target = doc.addObject<TextObject>();
        target->setLabel(QStringLiteral("Spot %1").arg(i));
        auto *tag = doc.addObject<DataTagInstance>();
        tag->targetLink().setLink(target);
        auto *text = doc.addObject<TextObject>();
        tag->addChild(text);
        texts.push_back(text);
    }
    const bool warm = state.range(0) == 1;
    // Resolves every text once before the timing, so that even the first pass of the warm run
    // finds its answers ready.
    for (TextObject *text : texts)
        DataTagDisplay::displayHtml(text, html);
    for (auto _ : state) {
        // One move of the epoch, made once per pass, is enough to put all 10 000 texts out of
        // date.
        if (!warm)
            DataTagFields::bumpFieldEpoch(&doc);
        for (TextObject *text : texts)
            benchmark::DoNotOptimize(DataTagDisplay::displayHtml(text, html));
    }
}
BENCHMARK(BM_TagTexts10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 5 000 offset-placed tags re-anchored after all their targets moved.
void BM_TagReanchor5k(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    std::vector<RectangleObject *> targets;
    std::vector<DataTagInstance *> tags;
    for (int i = 0; i < 5000; ++i) {
        auto *target = doc.addObject<RectangleObject>();
        target->setCorner2({200, 200, 0});
        target->setLocation({i * 300.0, 0, 0});
        auto *tag = doc.addObject<DataTagInstance>();
        tag->setPlacement(int(TagPlacement::Offset));
        tag->setTagOffset({0, -500, 0});
        tag->targetLink().setLink(target);
        // Anchors the tag to its target's first position, so the timed calls deal only with the
        // moves that follow.
        tag->reanchor(1e-6);
        targets.push_back(target);
        tags.push_back(tag);
    }
    double shift = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Grows from pass to pass so that the targets really move each time: target 3 starts at x
        // 900, then stands at 1000, then at 1100.
        shift += 100.0;
        for (size_t i = 0; i < targets.size(); ++i)
            targets[i]->setLocation({i * 300.0 + shift, 0, 0});
        // Moving the targets is left out of the timing; only the re-anchoring of the tags counts.
        state.ResumeTiming();
        for (DataTagInstance *tag : tags)
            benchmark::DoNotOptimize(tag->reanchor(1e-6));
    }
}
BENCHMARK(BM_TagReanchor5k)->Unit(benchmark::kMillisecond);

// A data tag's scope question to a viewport that shows 10 000 objects (arg 1),
// beside decoding the stored ids for each question (arg 0).
void BM_ViewportScopeContains10k(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    auto *v = add<Viewport>(doc);
    Viewport::ScopeSnapshot snapshot;
    for (int i = 0; i < 10000; ++i) {
        Viewport::ScopeRecord record;
        record.objectId = UniqueId();
        snapshot.records.append(record);
    }
    v->setScopeSnapshot(snapshot);
    // The last id is the worst case for the plain list of arg 0, which has to be searched to its
    // end.
    const UniqueId last = snapshot.records.last().objectId;
    const bool kept = state.range(0) == 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(kept ? v->scopeContains(last) : v->visibleObjectIdList().contains(last));
}
BENCHMARK(BM_ViewportScopeContains10k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A viewport showing 70 000 objects: 280 x 250 squares of 400 units, 500 apart.
Viewport *scopeViewport70k(Document &doc)
{
    auto *v = add<Viewport>(doc);
    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 2;
    for (int i = 0; i < 70000; ++i) {
        Viewport::ScopeRecord record;
        record.objectId = UniqueId();
        // Record 281 is in column 1 of row 1, at (500, 500). The field ends at 139 900 by 124 900,
        // which the 140 000 by 125 000 range of the spatial query matches.
        const double x = (i % 280) * 500.0, y = (i / 280) * 500.0;
        record.footprint = {{x, y}, {x + 400, y}, {x + 400, y + 400}, {x, y + 400}};
        snapshot.records.append(record);
    }
    v->setScopeSnapshot(snapshot);
    return v;
}

// Reading the stored snapshot text of 70 000 records (arg 0), and building
// the scope index over the snapshot read (arg 1).
void BM_ViewportScopeDecodeAndIndex70k(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    Viewport *v = scopeViewport70k(doc);
    Attribute *stored = v->attributeByName(QStringLiteral("CompletedScopeSnapshot"));
    const QString text = stored->toVariant().toString();
    const bool index = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Another text in between, then a copy in a buffer of its own, so the
        // snapshot is read again and the index built anew.
        stored->fromVariant(QString());
        v->ensureScopeIndex();
        stored->fromVariant(QString(text.constData(), text.size()));
        // Reads the snapshot while the timer is still paused, so that the arg 1 run times the
        // index alone; the arg 0 run does this same reading under the timer.
        if (index)
            benchmark::DoNotOptimize(v->scopeSnapshot().records.size());
        state.ResumeTiming();
        if (index)
            v->ensureScopeIndex();
        else
            benchmark::DoNotOptimize(v->scopeSnapshot().records.size());
    }
}
BENCHMARK(BM_ViewportScopeDecodeAndIndex70k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a tag or a snap asks near a point: a 100-unit square, anywhere.
void BM_ViewportScopeSpatialQuery70k(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    Viewport *v = scopeViewport70k(doc);
    // Built ahead of the loop, so that the first query does not pay for the index.
    v->ensureScopeIndex();
    std::size_t step = 0, hits = 0;
    for (auto _ : state) {
        // The multipliers share no factor with the ranges, so the points jump about the field and
        // each coordinate takes every whole value before it repeats: step 1 asks at (7919,
        // 104729), step 2 at (15838, 84458).
        const double x = double((step * 7919) % 140000), y = double((step * 104729) % 125000);
        ++step;
        const QList<qsizetype> near = v->scopeSpatialCandidates(QRectF(x - 50, y - 50, 100, 100));
        hits += std::size_t(near.size());
        benchmark::DoNotOptimize(near.data());
    }
    // Average number of candidates for one query; the maximum keeps the division valid if no step
    // was made.
    state.counters["candidates"] = double(hits) / double(std::max<std::size_t>(step, 1));
}
BENCHMARK(BM_ViewportScopeSpatialQuery70k)->Unit(benchmark::kMicrosecond);

// A point placed on a 2D viewport of 70 000 rectangles: with the document
// unchanged since the last point (arg 0), as a hover does, and after one edit
// each time (arg 1), which reads every record's bounds again.
void BM_ViewportCapture2D70k(benchmark::State &state)
{
    registerDocumentTypes();
    Document doc;
    auto *v = add<Viewport>(doc);
    v->setSourceKind(QStringLiteral("2d"));
    v->setSourceScale(1.0);
    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 2;
    std::vector<RectangleObject *> rects;
    for (int i = 0; i < 70000; ++i) {
        auto *r = add<RectangleObject>(doc);
        r->setLocation({(i % 280) * 500.0, (i / 280) * 500.0, 0});
        r->setCorner2({400, 400, 0});
        rects.push_back(r);
        Viewport::ScopeRecord record;
        // The ids belong to real rectangles in the document and no footprint is stored, so bounds
        // have to come from the objects themselves.
        record.objectId = r->id();
        snapshot.records.append(record);
    }
    v->setScopeSnapshot(snapshot);
    const bool edit = state.range(0) == 1;
    std::size_t step = 0, hits = 0;
    for (auto _ : state) {
        // Changes a label, not a position, so both runs meet the same geometry; the edit itself is
        // inside the timing.
        if (edit)
            rects[step % rects.size()]->setLabel(QString::number(step));
        // At scale 1 around the origin a sheet point is its source point.
        const QPointF sheet(double((step * 7919) % 140000), double((step * 104729) % 125000));
        ++step;
        hits += capturePaperViewportAttachment(v, sheet, &doc).valid ? 1 : 0;
    }
    // The share of points that gave a valid attachment. The squares fill 400 by 400 of each 500 by
    // 500 cell, so about 64 % of the points lie on one.
    state.counters["hits"] = double(hits) / double(std::max<std::size_t>(step, 1));
}
BENCHMARK(BM_ViewportCapture2D70k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
