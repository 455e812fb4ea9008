#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace VRO {

struct ModelAabb
{
    bool valid = false;
    std::array<float, 3> min{0, 0, 0};
    std::array<float, 3> max{0, 0, 0};
};

// The box of a model's vertices in its own units and axes, node transforms
// applied.
class ModelBounds
{
public:
    ModelBounds() = delete;
    static ModelAabb compute(const QByteArray &bytes, const QString &format);
};

} // namespace VRO
