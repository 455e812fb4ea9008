#pragma once

#include <QMetaObject>

#include <functional>

class QObject;

namespace VRO {

class Document;

// Tells when a sheet viewport joins a document, whether it was added alone or
// among the many objects an import adds at once.
class ViewportArrivalWatch
{
public:
    ViewportArrivalWatch() = default;
    ViewportArrivalWatch(const ViewportArrivalWatch &) = delete;
    ViewportArrivalWatch &operator=(const ViewportArrivalWatch &) = delete;
    ~ViewportArrivalWatch();

    // Replaces what was watched before; `arrived` runs in `context`'s thread
    // for every add that brings at least one viewport.
    void watch(Document *document, QObject *context, std::function<void()> arrived);
    void stop();

private:
    QMetaObject::Connection m_single;
    QMetaObject::Connection m_bulk;
};

} // namespace VRO
