/*
 * Declares types without their headers, which keeps the including header light; code that creates,
 * dereferences or deletes one of them must include its definition.
 */
#pragma once

// The names the 3D view's facade uses only by pointer or reference.

class QAbstractItemModel;
class QKeyEvent;
class QMouseEvent;
class QTextEdit;
class QQuickView;
class QQuickItem;

namespace VRO {

class AssetInstanceTable;
class BakeChanges;
class Canvas2DView;
class Document;
class DocumentAssetStore;
class DocumentObject;
class FirstFrameHold;
class SceneGroup;
class SceneObject;
class SceneObject2D;
class SceneObject3D;
class SoftGoodsObject;
class TextObject;
class Tool;
struct GlbMeshData;
struct MeshPickBox;
struct ModelAabb;
struct ProcPickAabb;
struct Renderable2D;
struct Viewport3DBakeEntry;
struct Viewport3DHlAssetArt;
struct Viewport3DHlEdgeSource;
struct View3DParts;
struct Viewport3DPortSet;

namespace MeshLineArt {
// Nested types are declared inside their own namespace, or the name would denote a different type.
struct Options;
}
namespace v3d_detail {
struct EdgeQuadAccum;
}

} // namespace VRO
