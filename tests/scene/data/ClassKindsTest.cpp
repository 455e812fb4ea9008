#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/DesignLayer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// A C++ class of its own that shares its base's meta object.
class PlainLine : public LineObject
{
};

} // namespace

// The kinds agree with qobject_cast for each class, met first or again.
TEST(ClassKinds, AgreeWithTheCastsForEveryClassMetAndAgain)
{
    ClassKinds<3> kinds({&SceneObject::staticMetaObject, &SceneObject2D::staticMetaObject,
                         &DesignLayer::staticMetaObject});
    std::vector<std::unique_ptr<QObject>> objects;
    objects.push_back(std::make_unique<LineObject>());
    objects.push_back(std::make_unique<SceneGroup>());
    objects.push_back(std::make_unique<DesignLayer>());
    objects.push_back(std::make_unique<GeneralSceneDescription>());
    objects.push_back(std::make_unique<QObject>());
    objects.push_back(std::make_unique<LineObject>());
    objects.push_back(std::make_unique<PlainLine>());
    for (int round = 0; round < 2; ++round) {
        for (const auto &object : objects) {
            SCOPED_TRACE(std::string(object->metaObject()->className()) + (round ? " again" : ""));
            unsigned expected = 0;
            if (qobject_cast<SceneObject *>(object.get()))
                expected |= ClassKinds<3>::bit(0);
            if (qobject_cast<SceneObject2D *>(object.get()))
                expected |= ClassKinds<3>::bit(1);
            if (qobject_cast<DesignLayer *>(object.get()))
                expected |= ClassKinds<3>::bit(2);
            EXPECT_EQ(kinds.of(object.get()), expected);
        }
    }
    // The line is both a scene object and a 2D one, and casts as one.
    EXPECT_EQ(kinds.of(objects[0].get()), ClassKinds<3>::bit(0) | ClassKinds<3>::bit(1));
    EXPECT_EQ(ClassKinds<3>::as<SceneObject2D>(objects[0].get()), qobject_cast<SceneObject2D *>(objects[0].get()));
    EXPECT_EQ(kinds.of(nullptr), 0u);
}
