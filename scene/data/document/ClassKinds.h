#pragma once

#include <QMetaObject>
#include <QObject>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace VRO {

// Which of a few classes an object is, as one bit per class in the order
// given, worked out once per class met: a walk over a whole drawing meets
// the same few classes again and again, and each qobject_cast walks the
// class chain of an object whose memory is cold.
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
        const QMetaObject *meta = object->metaObject();
        for (const auto &[known, kinds] : m_known)
            if (known == meta)
                return kinds;
        unsigned kinds = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (meta->inherits(m_classes[i]))
                kinds |= 1u << i;
        m_known.emplace_back(meta, kinds);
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
    std::vector<std::pair<const QMetaObject *, unsigned>> m_known;
};

} // namespace VRO
