#pragma once

#include "scene/data/document/CompositeObject.h"
#include "scene/data/paperwork/FieldResolver.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <QList>
#include <QPair>
#include <QRectF>

#include <optional>

namespace VRO {

class Asset;
class Document;
class GeneralSceneDescription;
class PaperProperties;

// A title block layout placed on one sheet: its children are copies of the
// layout's parts, laid out on the sheet's printable area with their field
// tokens filled, per-sheet overrides first.
class TitleBlockInstance : public CompositeObject
{
    Q_OBJECT

public:
    TitleBlockInstance();

    QString typeName() const override;
    QList<EditableAttribute> editableAttributes() const override;

    AttributeLink &layoutLink() { return m_layoutLink; }
    const AttributeLink &layoutLink() const { return m_layoutLink; }
    AttributeLink &sheetLink() { return m_sheetLink; }
    const AttributeLink &sheetLink() const { return m_sheetLink; }
    int renderMode() const { return m_renderMode.value(); }
    void setRenderMode(int mode) { m_renderMode.setValue(mode); }
    const std::vector<QString> &overrideTokens() const { return m_overrideTokens.value(); }
    const std::vector<QString> &overrideValues() const { return m_overrideValues.value(); }

    // One pair per stored token; a missing value reads as empty.
    QList<QPair<QString, QString>> fieldOverrides() const;
    // Tokens trimmed, empty ones dropped, values kept as given; duplicates
    // stay. Does not regenerate.
    void setFieldOverrides(const QList<QPair<QString, QString>> &overrides);
    // The first matching token's value; null when none or it has no value.
    QString overrideValue(const QString &token) const;
    // The override when not empty, else the resolver's value for this sheet.
    QString resolvedFieldValue(const QString &token, const QString &fileName) const;
    // Every token replaced by its override (the last duplicate counts) or
    // its resolved value, HTML-escaped; the text around is copied as is.
    QString resolveText(const QString &text, const FieldContext &context, FieldMode mode) const;
    QStringList usedFieldTokens() const;
    QStringList warningMessages() const;
    void clearChildren(Document *doc);

    // Rebuilds the children inside the caller's transaction; never nests.
    void regenerate(Document *doc, const QString &fileName);
    bool isRegenerating() const { return m_regenerating; }
    // What the "sheet." fields in use resolve to now, joined; empty without any.
    QString sheetFieldValues() const;
    // sheetFieldValues() as the children were last built with in this
    // session; nullopt before (children loaded with a file).
    const std::optional<QString> &builtSheetValues() const { return m_builtSheetValues; }

    static tbl::PartMetrics metricsForAsset(const Asset *part);
    // Stretches one copied content object to its slot (scene units).
    static void applyPartStretch(SceneObject *object, const Asset *part, const QRectF &slot);

protected:
    AttributeLink m_layoutLink;
    AttributeLink m_sheetLink;
    AttributeInt m_renderMode;
    AttributeStringList m_overrideTokens;
    AttributeStringList m_overrideValues;
    AttributeStringList m_warnings;
    AttributeStringList m_usedTokens;

private:
    bool m_regenerating = false;
    std::optional<QString> m_builtSheetValues;
};

// The space whose "PaperSetup" is the paper, or null.
GeneralSceneDescription *sheetSpaceFor(const Document *document, const PaperProperties *paper);

// The sheet's title block instance, or null.
TitleBlockInstance *sheetTitleBlock(const Document *document, const PaperProperties *sheet);

// Brings the sheet's title block instance in line with the sheet's layout
// link inside the caller's transaction: created in the sheet's space,
// relinked and regenerated when the sheet has a layout, removed with its
// parts when it has none. `context` is the file name the regeneration
// shows. Returns the instance, or null when there is none afterwards.
TitleBlockInstance *syncSheetTitleBlock(Document *document, PaperProperties *sheet, const QString &context);

} // namespace VRO
