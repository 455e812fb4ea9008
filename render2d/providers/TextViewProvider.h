#pragma once

#include "render2d/providers/InPlaceTextEditor.h"
#include "render2d/providers/SceneObject2DViewProvider.h"

#include <QMetaObject>

#include <utility>

class QTextDocument;

namespace VRO {

class TextObject;

// Draws a text object as its box filled with a texture into which the rich
// text is laid out; the renderer asks for the texture when it draws, at the
// zoom of the moment, so the glyphs stay sharp without repainting on every
// change. Also the canvas's handle for editing the text in place.
class TextViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    TextViewProvider(TextObject *text, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~TextViewProvider() override;

    void doUpdate2DRepresentation() override;
    bool pairProjectionKeepsInk() const override;
    void applyTheme() override;

    // The texture request: scale in device pixels per scene unit (0 or less
    // when no zoom applies).
    void buildGlyphTexture(double scale);
    // The same picture painted for a view that keeps its own copy, the
    // record's texture left as it is; null where the record's serves.
    QImage pictureAt(double scale);

    void setEditor(InPlaceTextEditor *editor) { m_editor = editor; }
    InPlaceTextEditor *editor() const { return m_editor; }
    bool isEditing() const { return m_editing; }
    bool isGreeked() const { return m_greeked; }
    double lastTexturePx() const { return m_lastTexturePx; }
    double canvasFactor() const { return m_canvasFactor; }
    QTextDocument *layoutDocument() const { return m_layoutDocument; }

    void beginEditing(const QPointF &worldPoint);
    void beginEditing();
    void applySelectionCharFormat(const QTextCharFormat &format);
    void applyCharFormatToAll(const QTextCharFormat &format);
    std::pair<int, int> saveSelection() const;
    void restoreSelection(int anchor, int position);

    static bool s_disableGreeking;

public Q_SLOTS:
    void onEditorFinished();

Q_SIGNALS:
    void editingStarted();
    void editingFinished();
    void selectionFormatChanged(const VRO::TextSelectionFormat &format);

protected:
    TextObject *text() const;
    void buildBoxGeometry();
    QColor boxFillColor() const;
    double buildDocument(double pt);
    void applyRunsMetadata();
    void applyBlocksMetadata();
    void estimateContentBoxSu(double fontSu, double &width, double &height) const;
    QTransform worldMap() const;
    double fontSu() const;
    double fontPxAt(double scale) const;
    static double paintedFontPx(double px, double scale);
    QImage paintGlyphs(double px, QRectF &box, bool &filled);

    QTextDocument *m_layoutDocument = nullptr;
    double m_canvasFactor = 1.0;
    double m_lastTexturePx = 0.0;
    bool m_lastTextureAtBase = false;
    bool m_autoBox = false;
    bool m_greeked = false;
    bool m_editing = false;
    InPlaceTextEditor *m_editor = nullptr;
    QMetaObject::Connection m_selectionFormatConnection;
    QMetaObject::Connection m_finishedConnection;

private:
    void greek();
};

} // namespace VRO
