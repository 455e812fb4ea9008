/*
 * Checks the CPU-side state of a single record with no graphics device. Each test builds fresh
 * records, lowers dirty flags where it needs to see them raised, calls a setter or clearer, then
 * reads the public fields back. Bounds, close point and flags are linked, so the order of calls
 * within a test matters.
 */
#include "render2d/Renderable2D.h"

#include <gtest/gtest.h>

using VRO::Renderable2D;
using VRO::UniqueId;

TEST(Renderable2D, NewRecordDefaults)
{
    Renderable2D r(UniqueId{});
    EXPECT_TRUE(r.visible);
    EXPECT_DOUBLE_EQ(r.opacity, 1.0);
    EXPECT_DOUBLE_EQ(r.opacityScale, 1.0);
    EXPECT_DOUBLE_EQ(r.strokeWidthPx, 1.0);
    EXPECT_EQ(r.fillKind, Renderable2D::FillNone);
    EXPECT_FALSE(r.hasStroke);
    EXPECT_TRUE(r.textTransform.isIdentity());
    EXPECT_TRUE(r.geometryDirty);
    EXPECT_FALSE(r.hitOwnerId.isNull());
    EXPECT_EQ(r.tileKey, Renderable2D::kUntiledKey);
}

TEST(Renderable2D, WorldPathAndClosePointKeepBounds)
{
    Renderable2D r(UniqueId{});
    r.setWorldPath(QPainterPath());
    EXPECT_EQ(r.worldBounds, QRectF(0, 0, 0, 0));

    // Close points on empty bounds grow from the corner at the origin.
    Renderable2D a(UniqueId{});
    a.setFillClosePoint({50, 20});
    EXPECT_EQ(a.worldBounds, QRectF(0, 0, 50, 20));
    // Left and top move to -10 while right and bottom stay at 50 and 20, giving 60 by 30.
    a.setFillClosePoint({-10, -10});
    EXPECT_EQ(a.worldBounds, QRectF(-10, -10, 60, 30));
    Renderable2D b(UniqueId{});
    b.setFillClosePoint({-10, -10});
    EXPECT_EQ(b.worldBounds, QRectF(-10, -10, 10, 10));

    QPainterPath path;
    path.addRect(0, 0, 100, 50);
    r.setWorldPath(path);
    r.setFillClosePoint({50, 25});
    EXPECT_EQ(r.worldBounds, QRectF(0, 0, 100, 50));
    r.setFillClosePoint({200, 25});
    EXPECT_EQ(r.worldBounds, QRectF(0, 0, 200, 50));
    // Setting a path drops the close point and takes bounds from the path alone, so the width of
    // 200 does not persist.
    r.setWorldPath(path);
    EXPECT_FALSE(r.hasFillClosePoint);
    EXPECT_EQ(r.worldBounds, QRectF(0, 0, 100, 50));
}

TEST(Renderable2D, ClearClosePointOnlyWhenSet)
{
    Renderable2D r(UniqueId{});
    // A new record starts with geometryDirty true, so without this reset the no-op check would
    // fail.
    r.geometryDirty = false;
    r.buffersDirty = false;
    r.clearFillClosePoint();
    EXPECT_FALSE(r.geometryDirty);
    EXPECT_FALSE(r.buffersDirty);
    r.setFillClosePoint({1, 1});
    r.geometryDirty = false;
    r.clearFillClosePoint();
    EXPECT_TRUE(r.geometryDirty);
    EXPECT_EQ(r.fillClosePoint, QPointF(0, 0));
}

TEST(Renderable2D, TextureImageIsRgba8888)
{
    Renderable2D r(UniqueId{});
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    r.textureDirty = false;
    r.setTextureImage(img);
    EXPECT_EQ(r.textureImage.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(r.textureImage.size(), QSize(7, 5));
    EXPECT_TRUE(r.textureDirty);
    r.setTextureImage(QImage());
    EXPECT_TRUE(r.textureImage.isNull());

    r.buffersDirty = false;
    r.releaseBuffers();
    // The second call has nothing left to release and must still be harmless.
    r.releaseBuffers();
    EXPECT_TRUE(r.buffersDirty);
    EXPECT_EQ(r.texture, nullptr);
    EXPECT_EQ(r.fillVertexBuffer, nullptr);
}
