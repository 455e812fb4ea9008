/*
 * Declares names without their definitions, which is enough for pointers and references; a source
 * file that calls a member of one of these types, needs its size or deletes an object of it has to
 * include the defining header itself.
 */
#pragma once

// The classes the canvas's headers name by pointer or reference only.

class QWheelEvent;

namespace VRO {

class Actor;
class Asset;
class BandSelection;
class CanvasGrid;
class CanvasGuides;
class Document;
class DocumentAssetStore;
class EditBanner;
class GeneralSceneDescription;
class GradientSpec;
class InlineTextEditing;
class PaperProperties;
class SceneGroup;
class SceneObject;
class SceneObject2D;
class SelectionModel;
class TextObject;
class TextViewProvider;
class Tool;
class ViewProvider;
class Viewport;
class ViewportCapture3D;
class ViewportRenderQueue;
class ViewportViewProvider;
class CanvasTextEditor;
class DataTagInstance;
struct CanvasParts;
struct ChordSnap;
struct InputHint;
struct InteractionProbe;
struct ViewportRenderRecord;

} // namespace VRO
