#pragma once

#include <QMetaObject>
#include <QObject>

#include <array>
#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

namespace VRO {

// Which of a few classes an object is, as one bit per class in the order
// given, worked out once per class met: a walk over a whole drawing meets
// the same few classes again and again, and each qobject_cast walks the
// class chain of an object whose memory is cold. The class is told by the
// object's C++ type, read from the object itself; its meta object lives in
// its private data, one more cold read per object. A meta object made at
// run time only adds classes below the C++ one, so it answers the same.
template <std::size_t N>
class ClassKinds
{
    static_assert(N <= 32, "one bit per class");

public:
    explicit ClassKinds(const std::array<const QMetaObject *, N> &classes)
        : m_classes(classes)
    {
    }

    unsigned of(const QObject *object)
    {
        if (!object)
            return 0;
        const std::type_info *type = &typeid(*object);
        for (const auto &[known, kinds] : m_known)
            if (known == type)
                return kinds;
        const QMetaObject *meta = object->metaObject();
        unsigned kinds = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (meta->inherits(m_classes[i]))
                kinds |= 1u << i;
        m_known.emplace_back(type, kinds);
        return kinds;
    }

    static constexpr unsigned bit(std::size_t index) { return 1u << index; }

    // The object as the class its kinds named: what qobject_cast gives then.
    template <typename T>
    static T *as(QObject *object)
    {
        return static_cast<T *>(object);
    }

private:
    std::array<const QMetaObject *, N> m_classes;
    std::vector<std::pair<const std::type_info *, unsigned>> m_known;
};

} // namespace VRO
