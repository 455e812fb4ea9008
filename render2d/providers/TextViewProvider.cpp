#include "render2d/providers/TextViewProvider.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "render2d/providers/TextLayout.h"
#include "scene/data/geometry/WholeNumber.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/drawing/Appearance2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagDisplay.h"
#include "scene/data/paperwork/DrawnBounds.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QFontMetricsF>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// A texture holds the glyphs at about the size they cover on screen: a
// sheet's hundreds of cells at the font of a 192 px heading held a show's
// memory past a gigabyte. Small text is painted at twice its size, up to
// that base, and at least at a dozen pixels, so its strokes are sampled down
// as evenly as they were from the base size.
constexpr double kMinScreenFontPx = 12.0;
constexpr double kSmallTextOversample = 2.0;
// Without a zoom (the 3D scene's view of the plan) a text paints at the base
// size, which reads from near and far.
constexpr double kBaseFontPx = 192.0;
constexpr double kMaxFontPx = 1536.0;
constexpr double kMaxTextureSide = 4096.0;
constexpr double kRepaintStep = 1.25;
constexpr double kShrinkBelow = 4.0;
constexpr double kSharedFinerBy = 2.0;
constexpr double kGreekBelowPx = 2.0;

const Qt::Alignment k_alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};

const QHash<QString, Qt::Alignment> &alignMap()
{
    static const QHash<QString, Qt::Alignment> k_alignMap{{QStringLiteral("l"), Qt::AlignLeft},
                                                          {QStringLiteral("c"), Qt::AlignHCenter},
                                                          {QStringLiteral("r"), Qt::AlignRight},
                                                          {QStringLiteral("j"), Qt::AlignJustify}};
    return k_alignMap;
}

// The array of a metadata text; empty when it does not parse as one.
QJsonArray metadataArray(const QString &json)
{
    if (json.isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

QString stringAttribute(const TextObject *t, const char *name)
{
    const Attribute *attribute = t->attributeByName(QLatin1String(name));
    return attribute ? attribute->toVariant().toString() : QString();
}

void setQuad(Renderable2D &r, const QTransform &map, const QRectF &box)
{
    r.hasTextureQuad = true;
    r.textureQuad[0] = map.map(box.topLeft());
    r.textureQuad[1] = map.map(box.topRight());
    r.textureQuad[2] = map.map(box.bottomLeft());
    r.textureQuad[3] = map.map(box.bottomRight());
}

QPainterPath rectPath(const QTransform &map, const QRectF &box)
{
    QPainterPath path;
    path.addRect(box);
    return map.map(path);
}

} // namespace

bool TextViewProvider::s_disableGreeking = false;

TextViewProvider::TextViewProvider(TextObject *text, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(text, renderer, parent)
{
    m_layoutDocument = new UnlinkedTextDocument();
    m_layoutDocument->setDocumentMargin(0.0);
    m_layoutDocument->setUseDesignMetrics(true);
    update2DRepresentation();
}

TextViewProvider::~TextViewProvider()
{
    // A pending texture request must not reach a destroyed provider. The
    // canvas clears its renderer before it deletes its providers, so the
    // record is only touched while the renderer still holds it.
    if (m_primaryRecord && m_renderer && m_renderer->records.value(m_objectId) == m_primaryRecord) {
        m_primaryRecord->rasterCallback = nullptr;
        m_primaryRecord->pictureCallback = nullptr;
    }
    delete m_layoutDocument;
    m_layoutDocument = nullptr;
    disconnect(m_selectionFormatConnection);
    disconnect(m_finishedConnection);
}

TextObject *TextViewProvider::text() const
{
    return qobject_cast<TextObject *>(m_object.data());
}

bool TextViewProvider::pairProjectionKeepsInk() const
{
    return true;
}

void TextViewProvider::applyTheme()
{
    applyStroke(text());
}

QTransform TextViewProvider::worldMap() const
{
    const TextObject *t = text();
    return t ? planTransformOf(t->worldTransform()) : QTransform();
}

double TextViewProvider::fontSu() const
{
    const TextObject *t = text();
    const double size = t && t->fontSize() > 0.0 ? TextLayout::kUnitsPerPoint * t->fontSize() : 3048.0;
    return size * m_canvasFactor;
}

void TextViewProvider::doUpdate2DRepresentation()
{
    TextObject *t = text();
    if (!t)
        return;
    m_canvasFactor = TextLayout::textCanvasFactor(t);
    buildBoxGeometry();
    m_lastTexturePx = 0.0;
    m_greeked = false;
    if (Renderable2D *r = m_primaryRecord) {
        r->textDocument = nullptr;
        r->textEditing = false;
        r->setTextureImage(QImage());
        r->rasterPending = true;
        r->rasterEveryPass = true;
        r->rasterCallback = [this](double scale) { buildGlyphTexture(scale); };
        r->pictureCallback = [this](double scale) { return pictureAt(scale); };
    }
    applyTheme();
}

void TextViewProvider::buildBoxGeometry()
{
    const TextObject *t = text();
    if (!t)
        return;
    const double su = fontSu();
    const double width = t->width();
    const double height = t->height();
    double w = width;
    double h = height;
    m_autoBox = !(width > 0.0) || !(height > 0.0);
    if (m_autoBox) {
        // Until the glyphs are laid out, an automatic side is the text's
        // estimated extent: a selection or a pick meets what will be drawn,
        // not a box many font sizes wide.
        double ew = 0.0;
        double eh = 0.0;
        estimateContentBoxSu(su, ew, eh);
        if (!(width > 0.0))
            w = ew;
        if (!(height > 0.0))
            h = eh;
    }
    const double boxShift = t->verticalPlacement(h).first;
    const QRectF box(t->topLeft().x, t->topLeft().y + boxShift, std::max(1.0, w), std::max(1.0, h));
    if (Renderable2D *r = m_primaryRecord) {
        const QTransform map = worldMap();
        r->setWorldPath(rectPath(map, box));
        r->fillKind = Renderable2D::FillTexture;
        setQuad(*r, map, box);
        r->fillOpacity = 1.0;
        r->textureIsInk = true;
    }
}

QColor TextViewProvider::boxFillColor() const
{
    const TextObject *t = text();
    if (!t)
        return QColor();
    const Appearance2D &a = t->appearance();
    if (!a.isClosed.value() || a.fillType.value() != Appearance2D::Solid)
        return QColor();
    QColor colour = resolveFillColor(t);
    colour.setAlphaF(float(colour.alphaF() * std::clamp(a.fillOpacity.value(), 0.0, 1.0)));
    return colour.alpha() > 0 ? colour : QColor();
}

double TextViewProvider::fontPxAt(double scale) const
{
    const double su = fontSu();
    const glm::dvec3 sc = text()->worldTransform().scale;
    double linear = std::sqrt(std::abs(sc.x * sc.y));
    if (!(linear > 1e-9))
        linear = 1.0;
    return su * linear * scale;
}

double TextViewProvider::paintedFontPx(double px, double scale)
{
    if (!(scale > 0.0))
        return kBaseFontPx;
    const double sampled = std::max(px, std::min(kSmallTextOversample * px, kBaseFontPx));
    return std::clamp(sampled, kMinScreenFontPx, kMaxFontPx);
}

void TextViewProvider::buildGlyphTexture(double scale)
{
    Renderable2D *r = m_primaryRecord;
    const TextObject *t = text();
    if (!r || !t)
        return;
    double px = fontPxAt(scale);
    if (scale > 0.0 && px < kGreekBelowPx && !s_disableGreeking) {
        greek();
        return;
    }
    m_greeked = false;
    const bool forScreen = scale > 0.0;
    px = paintedFontPx(px, scale);
    // A view on screen holds no texture far finer than it shows: one painted
    // for a deep zoom or an export is painted again once the view is well
    // out, and the base size painted for the 3D scene, which keeps its own
    // copy, at once.
    const bool heldTooFine = forScreen
        && (m_lastTextureAtBase ? px < m_lastTexturePx : kShrinkBelow * px < m_lastTexturePx);
    if (m_lastTexturePx > 0.0 && !r->textureImage.isNull() && px <= kRepaintStep * m_lastTexturePx && !heldTooFine)
        return;

    QRectF box;
    bool filled = false;
    const QImage image = paintGlyphs(px, box, filled);
    const QRectF boundsBefore = r->worldBounds;
    const QTransform map = worldMap();
    r->setWorldPath(rectPath(map, box));
    r->fillKind = Renderable2D::FillTexture;
    r->setTextureImage(image);
    r->fillOpacity = 1.0;
    r->textureIsInk = !filled;
    setQuad(*r, map, box);
    m_lastTexturePx = px;
    m_lastTextureAtBase = !forScreen;
    applyTheme();
    // A box that follows its text, or a fixed one grown for wrapped lines,
    // takes its drawn size only now.
    if (m_autoBox || r->worldBounds != boundsBefore) {
        m_autoBox = false;
        if (m_renderer && m_object)
            m_renderer->touch(m_objectId);
    }
}

QImage TextViewProvider::pictureAt(double scale)
{
    Renderable2D *r = m_primaryRecord;
    if (!r || !text())
        return QImage();
    const double px = paintedFontPx(fontPxAt(scale), scale);
    // Null when the record's own texture is as fine, or when it is a greeked
    // block over a fill (the caller reads the record's as ink): the caller
    // then has the record painted as ever. A view that names its scale gets
    // no texture much finer than that: it keeps what it takes.
    const bool heldTooFine = scale > 0.0 && m_lastTexturePx > kSharedFinerBy * px;
    if (m_greeked ? boxFillColor().isValid()
                  : m_lastTexturePx > 0.0 && !r->textureImage.isNull() && px <= kRepaintStep * m_lastTexturePx
                        && !heldTooFine)
        return QImage();
    QRectF box;
    bool filled = false;
    return paintGlyphs(px, box, filled);
}

namespace {

int laidLineCount(const QTextDocument &document)
{
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}

} // namespace

QImage TextViewProvider::paintGlyphs(double px, QRectF &box, bool &filled)
{
    const TextObject *t = text();
    const double pt = TextLayout::effectivePointSize(*t);
    const double su = fontSu();
    const double contentH = buildDocument(pt);
    const double laidWidth = m_canvasFactor * m_layoutDocument->size().width();
    double w = t->width() > 0.0 ? t->width() : laidWidth;
    double h = t->height() > 0.0 ? t->height() : contentH;
    auto [boxShift, contentShift] = t->verticalPlacement(contentH);
    double left = t->topLeft().x;
    // A field laid out unwrapped is wider than its box: the box grows about
    // the text's alignment, and about its anchor where the text is taller.
    if (t->width() > 0.0 && m_layoutDocument->textWidth() < 0.0) {
        static constexpr double kAlignShare[3] = {0.0, 0.5, 1.0};
        const double grow = std::max(0.0, laidWidth - w);
        left -= grow * kAlignShare[std::clamp(t->alignment(), 0, 2)];
        w += grow;
    }
    // Lines that wrap past a box of fixed height are drawn, the box growing
    // about its anchor: a cut text would hide what the object holds. A single
    // line taller than its box is only its leading and stays as it is.
    if (t->height() > 0.0 && contentH > h && laidLineCount(*m_layoutDocument) > 1) {
        boxShift += contentShift;
        contentShift = 0.0;
        h = contentH;
    }
    box = QRectF(left, t->topLeft().y + boxShift, std::max(1.0, w), std::max(1.0, h));

    // The glyphs at the font size asked for, however few scene units the
    // text is tall: a bound per scene unit left a text 0.35 mm tall a blur
    // at every zoom. The side limit bounds the memory.
    double k = px / su;
    if (box.width() * k > kMaxTextureSide)
        k = kMaxTextureSide / box.width();
    if (box.height() * k > kMaxTextureSide)
        k = kMaxTextureSide / box.height();
    const int iw = wholeNumber<int>(box.width() * k, Rounding::Up, 1, int(kMaxTextureSide), 1);
    const int ih = wholeNumber<int>(box.height() * k, Rounding::Up, 1, int(kMaxTextureSide), 1);
    QImage image(iw, ih, QImage::Format_RGBA8888);
    const QColor fill = boxFillColor();
    filled = fill.isValid();
    image.fill(filled ? fill : QColor(Qt::transparent));
    TextLayout::paintIntoImage(image, *m_layoutDocument, k, contentShift, m_canvasFactor,
                               QColor::fromRgba(QRgb(quint32(t->textColor()))));
    return image;
}

void TextViewProvider::greek()
{
    if (m_greeked)
        return;
    Renderable2D *r = m_primaryRecord;
    const TextObject *t = text();
    m_lastTexturePx = 0.0;
    m_greeked = true;
    r->textDocument = nullptr;
    r->textEditing = false;
    if (m_autoBox) {
        double ew = 0.0;
        double eh = 0.0;
        estimateContentBoxSu(fontSu(), ew, eh);
        const double w = t->width() > 0.0 ? t->width() : ew;
        const double h = t->height() > 0.0 ? t->height() : eh;
        const double boxShift = t->verticalPlacement(h).first;
        setQuad(*r, worldMap(), QRectF(t->topLeft().x, t->topLeft().y + boxShift, std::max(1.0, w), std::max(1.0, h)));
        // The quad is uploaded with the buffers, which may already hold the
        // provisional box when the request was deferred to a later frame.
        r->buffersDirty = true;
    }
    QColor colour = boxFillColor();
    if (!colour.isValid()) {
        colour = QColor::fromRgba(QRgb(quint32(t->textColor())));
        colour.setAlphaF(colour.alphaF() * 0.35f);
    }
    QImage pixel(1, 1, QImage::Format_RGBA8888);
    pixel.fill(colour);
    r->fillKind = Renderable2D::FillTexture;
    r->setTextureImage(pixel);
    r->fillOpacity = 1.0;
    r->textureIsInk = true;
}

double TextViewProvider::buildDocument(double pt)
{
    const TextObject *t = text();
    QTextDocument &doc = *m_layoutDocument;
    doc.setDefaultFont(TextLayout::objectFont(*t, pt));
    doc.setIndentWidth(2.0 * TextLayout::kUnitsPerPoint * pt);
    const Qt::Alignment alignment = k_alignments[std::clamp(t->alignment(), 0, 2)];
    QTextOption option = doc.defaultTextOption();
    option.setAlignment(alignment);
    TextLayout::setTabStep(option, pt);
    doc.setDefaultTextOption(option);
    doc.setHtml(DataTagDisplay::displayHtml(t, t->richText()));
    doc.setTextWidth(t->width() > 0.0 ? t->width() / m_canvasFactor : -1.0);
    TextLayout::mergeObjectCharFormat(doc, *t);

    QTextCharFormat blockChar = TextLayout::objectCharFormat(*t);
    blockChar.setProperty(QTextFormat::FontPixelSize, TextLayout::scenePixelSize(pt));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(alignment);
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(blockChar);
    }
    TextLayout::applyScenePixelSizes(doc, pt);

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (QTextList *list = block.textList())
            list->remove(block);
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    }
    if (t->listType() != 0) {
        QTextList *list = nullptr;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            QTextCursor cursor(block);
            if (!list) {
                QTextListFormat format;
                format.setStyle(t->listType() == 1 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
                list = cursor.createList(format);
            } else {
                list->add(block);
            }
        }
    }
    applyRunsMetadata();
    applyBlocksMetadata();
    // A tag's fields show their whole text at the style's size: laid out
    // unwrapped when their box is too narrow for it.
    if (t->width() > 0.0 && DataTagDisplay::isFieldText(t)) {
        doc.setTextWidth(-1.0);
        if (!(m_canvasFactor * doc.idealWidth() > t->width()))
            doc.setTextWidth(t->width() / m_canvasFactor);
    }
    return m_canvasFactor * doc.size().height();
}

void TextViewProvider::applyRunsMetadata()
{
    const TextObject *t = text();
    const QJsonArray runs = metadataArray(stringAttribute(t, "RunsMetadata"));
    for (const QJsonValue &value : runs) {
        const QJsonObject run = value.toObject();
        const int start = run.value(QStringLiteral("start")).toInt(0);
        const int length = run.value(QStringLiteral("length")).toInt(0);
        if (length < 1 || start < 0)
            continue;
        QTextCharFormat format;
        bool applied = false;
        const int stretch = run.value(QStringLiteral("stretch")).toInt(0);
        if (stretch >= 1) {
            format.setFontStretch(std::clamp(stretch, 50, 200));
            applied = true;
        }
        const int tracking = run.value(QStringLiteral("tracking")).toInt(0);
        if (tracking != 0) {
            format.setFontLetterSpacingType(QFont::PercentageSpacing);
            format.setFontLetterSpacing(tracking);
            applied = true;
        }
        if (run.value(QStringLiteral("fixedPitch")).toBool(false)) {
            format.setFontFixedPitch(true);
            applied = true;
        }
        if (!applied)
            continue;
        // Runs past the end are cut at it rather than moving the cursor out of the document.
        const int end = m_layoutDocument->characterCount() - 1;
        if (start >= end)
            continue;
        QTextCursor cursor(m_layoutDocument);
        cursor.setPosition(start);
        cursor.setPosition(int(std::min<qint64>(end, qint64(start) + length)), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
}

void TextViewProvider::applyBlocksMetadata()
{
    const TextObject *t = text();
    const QJsonArray blocks = metadataArray(stringAttribute(t, "BlocksMetadata"));
    for (const QJsonValue &value : blocks) {
        const QJsonObject entry = value.toObject();
        const QTextBlock block = m_layoutDocument->findBlockByNumber(entry.value(QStringLiteral("index")).toInt(0));
        if (!block.isValid())
            continue;
        QTextBlockFormat format = block.blockFormat();
        bool changed = false;
        const QString code = entry.value(QStringLiteral("alignment")).toString();
        if (!code.isEmpty() && alignMap().contains(code)) {
            format.setAlignment(alignMap().value(code));
            changed = true;
        }
        if (entry.contains(QStringLiteral("textIndent"))) {
            format.setTextIndent(entry.value(QStringLiteral("textIndent")).toDouble());
            changed = true;
        }
        if (entry.contains(QStringLiteral("leftMargin"))) {
            format.setLeftMargin(entry.value(QStringLiteral("leftMargin")).toDouble());
            changed = true;
        }
        if (entry.contains(QStringLiteral("rightMargin"))) {
            format.setRightMargin(entry.value(QStringLiteral("rightMargin")).toDouble());
            changed = true;
        }
        bool tabsSet = false;
        const QJsonArray stops = entry.value(QStringLiteral("tabStops")).toArray();
        if (!stops.isEmpty()) {
            QList<QTextOption::Tab> tabs;
            for (const QJsonValue &stop : stops)
                tabs.append(QTextOption::Tab(stop.toDouble(), QTextOption::LeftTab));
            format.setTabPositions(tabs);
            tabsSet = true;
        }
        if (changed || tabsSet)
            QTextCursor(block).setBlockFormat(format);
    }
}

void TextViewProvider::estimateContentBoxSu(double su, double &width, double &height) const
{
    const QSizeF laid = DrawnBounds::estimatedTextSize(*text(), su);
    width = laid.width();
    height = laid.height();
}

void TextViewProvider::beginEditing()
{
    beginEditing(QPointF(0.0, 0.0));
}

void TextViewProvider::beginEditing(const QPointF &worldPoint)
{
    if (!m_editor)
        return;
    TextObject *t = text();
    if (m_editor->editedObject() && m_editor->editedObject() != t)
        m_editor->finish(true);
    m_editing = true;
    setVisibilityOverride(0.0);
    // Baked tiles keep drawing a record until it is touched: the stored text
    // would show through under the editor.
    if (m_renderer) {
        m_renderer->touch(m_objectId);
        for (const UniqueId &id : extraRecordIds())
            m_renderer->touch(id);
    }
    m_selectionFormatConnection = connect(m_editor, &InPlaceTextEditor::selectionFormatChanged, this,
                                          &TextViewProvider::selectionFormatChanged, Qt::UniqueConnection);
    m_finishedConnection =
        connect(m_editor, &InPlaceTextEditor::finished, this, &TextViewProvider::onEditorFinished, Qt::UniqueConnection);
    m_editor->begin(t, worldPoint);
    Q_EMIT editingStarted();
}

void TextViewProvider::onEditorFinished()
{
    if (!m_editing)
        return;
    m_editing = false;
    disconnect(m_selectionFormatConnection);
    disconnect(m_finishedConnection);
    setVisibilityOverride(-1.0);
    update2DRepresentation();
    Q_EMIT editingFinished();
}

void TextViewProvider::applySelectionCharFormat(const QTextCharFormat &format)
{
    if (m_editor && m_editing)
        m_editor->applySelectionCharFormat(format);
}

void TextViewProvider::applyCharFormatToAll(const QTextCharFormat &format)
{
    if (m_editor && m_editing)
        m_editor->applyCharFormatToAll(format);
}

std::pair<int, int> TextViewProvider::saveSelection() const
{
    return m_editor && m_editing ? m_editor->saveSelection() : std::pair<int, int>{0, 0};
}

void TextViewProvider::restoreSelection(int anchor, int position)
{
    if (m_editor && m_editing)
        m_editor->restoreSelection(anchor, position);
}

} // namespace VRO
