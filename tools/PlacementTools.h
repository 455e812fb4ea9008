#pragma once

#include "tools/DrawingTool.h"

namespace VRO {

// Equipment and staging placement; placing lands with the equipment tools.
class LightingDeviceTool : public EquipmentPlacementTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    explicit LightingDeviceTool(QObject *parent = nullptr);
    bool wantsPlacementHover() const override { return false; }
    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }
    // Empty while no fixture is chosen.
    QString fixtureName() const { return m_fixtureName; }

signals:
    void fixturePickerRequested();
    void fixtureChanged();
    void ghostRequested();
    void ghostDiscardRequested();
    void fixturePlacementRequested(const QPointF &worldPos, const QString &sourceId, const QString &itemId);

protected:
    QString m_fixtureName;

private:
    std::optional<ChordSnap> m_chordSnap;
};

class HoistTool : public EquipmentPlacementTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    explicit HoistTool(QObject *parent = nullptr);
    bool needsMouseTracking() const override { return true; }
    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }

private:
    std::optional<ChordSnap> m_chordSnap;
};

class StageDeckTool : public EquipmentPlacementTool
{
    Q_OBJECT

public:
    explicit StageDeckTool(QObject *parent = nullptr);
};

class TrussTool : public LinearMemberPlacementTool
{
    Q_OBJECT

public:
    explicit TrussTool(QObject *parent = nullptr);
    // Rotating a placement belongs to the straight mode, and not while a payload moves.
    bool supportsPlacementRotation() const override { return insertionMode() == 0 && !movingPayload; }

    // Empty while no profile is chosen.
    QString profileName() const { return m_profileName; }

    bool movingPayload = false;

signals:
    void trussPickerRequested();
    void trussProfileChanged();

protected:
    QString m_profileName;
};

class LightingPipeTool : public LinearMemberPlacementTool
{
    Q_OBJECT

public:
    explicit LightingPipeTool(QObject *parent = nullptr);
};

class SoftGoodsTool : public DrawingTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    explicit SoftGoodsTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    QLineF previewLine() const override { return QLineF(); }
    bool needsMouseTracking() const override { return true; }
    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }

private:
    std::optional<ChordSnap> m_chordSnap;
};

class StagePlugTool : public DrawingTool, public HoverHighlightProvider
{
    Q_OBJECT

public:
    explicit StagePlugTool(QObject *parent = nullptr);
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath() const override { return QPainterPath(); }
    bool needsMouseTracking() const override { return true; }
    QPainterPath hoverHighlightPath() const override { return QPainterPath(); }
    void setHoverObject(DocumentObject *) override {}
};

} // namespace VRO
