/*
 * Declares one provider class per drawing primitive, all built alike: a constructor that runs the
 * first update, doUpdate2DRepresentation for the geometry, and applyTheme for the look, which each
 * update calls too. Their results go into the record held by the base class, so the classes add no
 * data fields of their own. They differ in the outline they build, in whether they stroke, fill or
 * do both, and in the snap data they set.
 */
#pragma once

#include "render2d/providers/SceneObject2DViewProvider.h"

namespace VRO {

// Forward declarations are enough for the pointers below; the casts in the .cpp need the full
// types.
class ArcObject;
class CircleObject;
class ConstructionLineObject;
class EllipseObject;
class HatchObject;
class LineObject;
class PointObject;
class PolylineObject;
class RectangleObject;
class SplineObject;

// The providers of the drawing primitives: each builds the shape's outline
// in the object's frame, maps it to the plan and applies the appearance.

class LineViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    LineViewProvider(LineObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// Stroke and fill, with snaps at the first and last point.
class PolylineViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    PolylineViewProvider(PolylineObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// Like the polyline, but its end snaps come from the fit points.
class SplineViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    SplineViewProvider(SplineObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// Adds a centre and, for a closed arc with fill mode 0, a pie-shaped fill.
class ArcViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    ArcViewProvider(ArcObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// Sets its centre whatever the radius, unlike the arc.
class CircleViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    CircleViewProvider(CircleObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// Stroke, fill and a centre at the object's origin.
class EllipseViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    EllipseViewProvider(EllipseObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// Stroke and fill; sets no snap data of its own.
class RectangleViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    RectangleViewProvider(RectangleObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// A stroked marker with its centre at the object's origin; no fill.
class PointViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    PointViewProvider(PointObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// Strokes a line or ray cut to a fixed world square, so the clip is worked out again on each
// update.
class ConstructionLineViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    ConstructionLineViewProvider(ConstructionLineObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

// The one provider here that applies a fill without a stroke.
class HatchViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    HatchViewProvider(HatchObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
};

} // namespace VRO
