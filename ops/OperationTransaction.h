#pragma once

#include <QString>

#include <glm/vec3.hpp>

#include <cmath>
#include <initializer_list>

namespace VRO {
class Document;
}

namespace VRO::Ops {

// Joins the caller's open transaction, or opens one under the operation's
// label and commits it when the operation ends. A late failure undoes only a
// transaction opened here, creations included; in the caller's transaction
// what was done so far stays.
class OperationTransaction
{
public:
    OperationTransaction(Document *document, const QString &label);
    ~OperationTransaction();
    OperationTransaction(const OperationTransaction &) = delete;
    OperationTransaction &operator=(const OperationTransaction &) = delete;

    bool owned() const { return m_owned; }
    void fail();

private:
    Document *m_document;
    bool m_owned = false;
    bool m_finished = false;
};

inline bool allFinite(std::initializer_list<double> values)
{
    for (double value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

inline bool allFinite(const glm::dvec3 &v)
{
    return allFinite({v.x, v.y, v.z});
}

} // namespace VRO::Ops
