#pragma once

#include "scene/data/drawing/SceneObject2D.h"

#include <utility>

namespace VRO {

// A block of rich text in a box extending from "TopLeft" by "Width" and
// "Height" (0 or less: automatic, following the content). Layout and drawing
// belong to the text view provider; the object keeps the stored settings and
// the box's geometry.
class TextObject : public SceneObject2D
{
    Q_OBJECT

public:
    TextObject();

    QString typeName() const override;
    QList<EditableAttribute> editableAttributes() const override;
    QRectF worldBounds() const override;
    // Only the local origin; the box corners are not key points.
    QList<QPointF> keyVertices() const override;
    QList<QPointF> extrusionFootprintLocal(int segments) const override;
    // Closed exactly when the box has a size (a NaN counts as no size).
    bool extrusionFootprintClosed() const override;
    QList<EditHandle> editHandles() const override;
    QList<QLineF> editEdgesLocal() const override;
    bool moveEditVertex(int index, const QPointF &local) override;
    bool moveEditEdge(int index, const QPointF &start, const QPointF &end) override;
    void normalizeAfterEdit() override;

    // (shift of the box's top edge from TopLeft.y, shift of the text inside
    // the box) for laid-out text of the given height, by "VerticalAnchor".
    std::pair<double, double> verticalPlacement(double contentHeight) const;
    // Both extents positive.
    bool hasBoxSize() const;

    const glm::dvec3 &topLeft() const { return m_topLeft.value(); }
    void setTopLeft(const glm::dvec3 &point) { m_topLeft.setValue(point); }
    double width() const { return m_width.value(); }
    void setWidth(double width) { m_width.setValue(width); }
    double height() const { return m_height.value(); }
    void setHeight(double height) { m_height.setValue(height); }
    const QString &richText() const { return m_richText.value(); }
    void setRichText(const QString &text) { m_richText.setValue(text); }
    double fontSize() const { return m_fontSize.value(); }
    void setFontSize(double size) { m_fontSize.setValue(size); }
    const QString &fontFamily() const { return m_fontFamily.value(); }
    void setFontFamily(const QString &family) { m_fontFamily.setValue(family); }
    bool fontBold() const { return m_fontBold.value(); }
    void setFontBold(bool on) { m_fontBold.setValue(on); }
    bool fontItalic() const { return m_fontItalic.value(); }
    void setFontItalic(bool on) { m_fontItalic.setValue(on); }
    bool fontUnderline() const { return m_fontUnderline.value(); }
    void setFontUnderline(bool on) { m_fontUnderline.setValue(on); }
    bool fontStrikethrough() const { return m_fontStrikethrough.value(); }
    void setFontStrikethrough(bool on) { m_fontStrikethrough.setValue(on); }
    int textColor() const { return m_textColor.value(); }
    void setTextColor(int argb) { m_textColor.setValue(argb); }
    int alignment() const { return m_alignment.value(); }
    void setAlignment(int alignment) { m_alignment.setValue(alignment); }
    int listType() const { return m_listType.value(); }
    void setListType(int type) { m_listType.setValue(type); }
    int verticalAnchor() const { return m_verticalAnchor.value(); }
    void setVerticalAnchor(int anchor) { m_verticalAnchor.setValue(anchor); }
    bool isDynamic() const { return m_isDynamic.value(); }
    void setDynamic(bool dynamic) { m_isDynamic.setValue(dynamic); }
    int dynamicFlags() const { return m_dynamicFlags.value(); }

protected:
    AttributeVector m_topLeft;
    AttributeFloat m_width;
    AttributeFloat m_height;
    AttributeString m_richText;
    AttributeFloat m_fontSize;
    AttributeString m_fontFamily;
    AttributeBool m_fontBold;
    AttributeBool m_fontItalic;
    AttributeBool m_fontUnderline;
    AttributeBool m_fontStrikethrough;
    AttributeInt m_textColor;
    AttributeInt m_alignment;
    AttributeInt m_listType;
    AttributeInt m_verticalAnchor;
    AttributeString m_runsMetadata;
    AttributeString m_blocksMetadata;
    AttributeBool m_isDynamic;
    AttributeString m_dynamicTag;
    AttributeString m_dynamicPrompt;
    AttributeString m_dynamicDefault;
    AttributeInt m_dynamicFlags;

private:
    // Writes a box given by two opposite corners, keeping TopLeft's z.
    void writeBox(double x0, double y0, double x1, double y1);
};

} // namespace VRO
