/*
 * Declares tool classes whose only behaviour of their own is a fixed true from inDevelopment().
 * Code holding a plain Tool pointer can therefore tell them from working tools without a cast to
 * the concrete class. Nearly all derive straight from Tool; LedScreenTool and SpeakerTool derive
 * from EquipmentPlacementTool and so also inherit its placement handling. No class refers to
 * another and none adds data members, so one can be changed or taken out without touching its
 * neighbours here. Each carries Q_OBJECT, which means moc has to process this header and every
 * class gets its own meta-object.
 */
#pragma once

#include "tools/DrawingTool.h"

namespace VRO {

// Tools announced in the catalogue whose behaviour is not there yet: they
// carry their identity only, and tool sets leave them out.
class AutoNumberPositionsTool : public Tool
{
    Q_OBJECT

public:
    // Being explicit, the constructor keeps a bare QObject pointer from turning silently into a
    // tool, for instance in a function argument. The same holds for the other classes below.
    explicit AutoNumberPositionsTool(QObject *parent = nullptr);
    // The answer is a constant and depends on no document, mode or option, so it can be asked
    // before the tool is ever activated. The override keyword makes the build fail if the base
    // signature changes, rather than leaving a function that nobody calls through Tool.
    bool inDevelopment() const override { return true; }
};

class CableRunTool : public Tool
{
    Q_OBJECT

public:
    explicit CableRunTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class CameraTool : public Tool
{
    Q_OBJECT

public:
    explicit CameraTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class ConvertShapeTool : public Tool
{
    Q_OBJECT

public:
    explicit ConvertShapeTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class DetailCalloutTool : public Tool
{
    Q_OBJECT

public:
    explicit DetailCalloutTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class DmxPatchTool : public Tool
{
    Q_OBJECT

public:
    explicit DmxPatchTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class GdtfMappingTool : public Tool
{
    Q_OBJECT

public:
    explicit GdtfMappingTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class GroupTool : public Tool
{
    Q_OBJECT

public:
    explicit GroupTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class HoistOriginTool : public Tool
{
    Q_OBJECT

public:
    explicit HoistOriginTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class HouseRiggingPointTool : public Tool
{
    Q_OBJECT

public:
    explicit HouseRiggingPointTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class ImageFillTool : public Tool
{
    Q_OBJECT

public:
    explicit ImageFillTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class InsertConnectionTool : public Tool
{
    Q_OBJECT

public:
    explicit InsertConnectionTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class InsertDropTool : public Tool
{
    Q_OBJECT

public:
    explicit InsertDropTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

// Derives from EquipmentPlacementTool, so code that picks out placement tools by that type meets
// this class as well; inDevelopment() is what tells it apart. It overrides none of the mouse or
// placement handlers, so the inherited ones apply unchanged.
class LedScreenTool : public EquipmentPlacementTool
{
    Q_OBJECT

public:
    explicit LedScreenTool(QObject *parent = nullptr);
    // Behaviour and flag belong together: as long as this returns true, tool sets leave the tool
    // out, even if placement code is added to the class.
    bool inDevelopment() const override { return true; }
};

class LightingAccessoryTool : public Tool
{
    Q_OBJECT

public:
    explicit LightingAccessoryTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class LightingLadderTool : public Tool
{
    Q_OBJECT

public:
    explicit LightingLadderTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class LightwrightExchangeTool : public Tool
{
    Q_OBJECT

public:
    explicit LightwrightExchangeTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class LineStyleTool : public Tool
{
    Q_OBJECT

public:
    explicit LineStyleTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class LineWeightTool : public Tool
{
    Q_OBJECT

public:
    explicit LineWeightTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class ProjectorTool : public Tool
{
    Q_OBJECT

public:
    explicit ProjectorTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class ReplaceLightingDevicesTool : public Tool
{
    Q_OBJECT

public:
    explicit ReplaceLightingDevicesTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class SchematicViewsTool : public Tool
{
    Q_OBJECT

public:
    explicit SchematicViewsTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class SeatingAisleTool : public Tool
{
    Q_OBJECT

public:
    explicit SeatingAisleTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class SeatingSectionTool : public Tool
{
    Q_OBJECT

public:
    explicit SeatingSectionTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class SmartGuidesTool : public Tool
{
    Q_OBJECT

public:
    explicit SmartGuidesTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class SnappingTool : public Tool
{
    Q_OBJECT

public:
    explicit SnappingTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class SolidFillTool : public Tool
{
    Q_OBJECT

public:
    explicit SolidFillTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

// Not related to SpeakerTool by type: this one is a plain Tool, so a cast to
// EquipmentPlacementTool gives null here but succeeds for SpeakerTool.
class SpeakerArrayTool : public Tool
{
    Q_OBJECT

public:
    explicit SpeakerArrayTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class SpeakerTool : public EquipmentPlacementTool
{
    Q_OBJECT

public:
    explicit SpeakerTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

// Stands outside the alphabetical run of the other classes, which has no effect because no
// declaration here depends on an earlier one. It shares no code with AutoNumberPositionsTool.
class InstrumentNumberingTool : public Tool
{
    Q_OBJECT

public:
    explicit InstrumentNumberingTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class StageRampTool : public Tool
{
    Q_OBJECT

public:
    explicit StageRampTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class StageStepsTool : public Tool
{
    Q_OBJECT

public:
    explicit StageStepsTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

class TrussCornerTool : public Tool
{
    Q_OBJECT

public:
    explicit TrussCornerTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

// Derives directly from Tool, unlike LedScreenTool, so it has no equipment placement handling to
// inherit.
class VideoScreenTool : public Tool
{
    Q_OBJECT

public:
    explicit VideoScreenTool(QObject *parent = nullptr);
    bool inDevelopment() const override { return true; }
};

} // namespace VRO
