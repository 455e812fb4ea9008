#pragma once

#include <functional>

class QWidget;

namespace ads {
class CDockAreaWidget;
class CDockManager;
}

namespace VRO {

class AttributesPanel;
class Canvas2DView;
class DmxPatchPanel;
class DocumentControlsPanel;
class HelpFaqPanel;
class LibraryPanel;
class ObjectAttributesPanel;
class ObjectOrganizationPanel;
class ObjectStackFollower;
class ObjectStackPanel;
class SchedulePanel;
class SheetsPanel;
class ToolboxPanel;
class ToolSelectionPanel;
class UndoRedoPanel;

// The window's side panels: made once, named, and docked around the centre
// area in their default places (tools and attributes on the left, object
// attributes, sheets and stack on the right, the library below, the
// document controls above; the schedule closed). DMX patch and help are
// made when first needed (asked for here or by name, listed, or placed by a
// restored layout), closed and in no area, as the default layout leaves
// them. What they show and whom they tell is the window's wiring. The
// panels are the window's children; this keeps no more than where they are.
class DockPanels
{
public:
    // Each panel made in its place in the tree of `docks`, for `window`;
    // the Stack panel follows the canvas `activeCanvas` answers. The
    // panels are made in two runs, with `betweenRuns` (when set) run
    // between them.
    void build(QWidget *window, ads::CDockManager *docks, std::function<Canvas2DView *()> activeCanvas,
               const std::function<void()> &betweenRuns = {});

    LibraryPanel *library() const { return libraryPanel; }
    DocumentControlsPanel *documentControls() const { return controls; }
    ToolSelectionPanel *basicTools() const { return basic; }
    ToolSelectionPanel *drawingTools() const { return drawing; }
    ToolboxPanel *toolbox() const { return toolboxPanel; }
    AttributesPanel *attributes() const { return attributesPanel; }
    UndoRedoPanel *undoRedo() const { return undoRedoPanel; }
    ObjectAttributesPanel *objectAttributes() const { return objectAttributesPanel; }
    ObjectOrganizationPanel *objectOrganization() const { return organization; }
    ObjectStackPanel *objectStack() const { return stack; }
    ObjectStackFollower *stackFollower() const { return follower; }
    SheetsPanel *sheets() const { return sheetsPanel; }
    SchedulePanel *schedule() const { return schedulePanel; }
    // The panels made when first needed, made on the first call.
    DmxPatchPanel *dmxPatch() const;
    HelpFaqPanel *faq() const;
    // The DMX patch, or null while not made yet.
    DmxPatchPanel *dmxPatchIfMade() const { return dmx; }

    // A text edited in place in the view is formatted from the Object
    // Attributes panel; once per view.
    void connectTextEditing(Canvas2DView *view) const;

private:
    LibraryPanel *libraryPanel = nullptr;
    DocumentControlsPanel *controls = nullptr;
    ToolSelectionPanel *basic = nullptr;
    ToolSelectionPanel *drawing = nullptr;
    ToolboxPanel *toolboxPanel = nullptr;
    AttributesPanel *attributesPanel = nullptr;
    UndoRedoPanel *undoRedoPanel = nullptr;
    ObjectAttributesPanel *objectAttributesPanel = nullptr;
    ObjectOrganizationPanel *organization = nullptr;
    ObjectStackPanel *stack = nullptr;
    ObjectStackFollower *follower = nullptr;
    SheetsPanel *sheetsPanel = nullptr;
    ads::CDockManager *manager = nullptr;
    DmxPatchPanel *dmx = nullptr;
    SchedulePanel *schedulePanel = nullptr;
    HelpFaqPanel *faqPanel = nullptr;
};

} // namespace VRO
