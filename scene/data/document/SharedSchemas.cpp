/*
 * Hands out one shared parse per distinct schema text, found in a process-wide table keyed by that
 * text. Callers own the parses and the table only watches them, so entries can outlive their parse
 * until a sweep removes them.
 */
#include "scene/data/document/SharedSchemas.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace VRO::SharedSchemas {

namespace {

using Definitions = std::vector<AttributeDefinition>;

// The mutex guards both the map and the sweep threshold.
struct Table
{
    QMutex mutex;
    // Held weakly: a schema goes with the last object that uses it.
    QHash<QString, std::weak_ptr<const Definitions>> byText;
    qsizetype sweepAt = 64;
};

Table &table()
{
    static Table t;
    return t;
}

// The caller must hold the mutex. The next sweep waits until the table doubles: 100 entries left
// means 200, and small tables wait for 64.
void sweepExpired(Table &t)
{
    for (auto it = t.byText.begin(); it != t.byText.end();) {
        if (it.value().expired())
            it = t.byText.erase(it);
        else
            ++it;
    }
    t.sweepAt = std::max<qsizetype>(64, 2 * t.byText.size());
}

} // namespace

std::shared_ptr<const Definitions> fromJson(const QString &json, QString *text)
{
    Table &t = table();
    {
        QMutexLocker lock(&t.mutex);
        if (const auto it = t.byText.constFind(json); it != t.byText.cend()) {
            if (auto held = it.value().lock()) {
                if (text)
                    *text = it.key();
                return held;
            }
        }
    }
    // Parsed unlocked: two threads meeting a new text both parse it, and
    // the first one in is kept.
    std::shared_ptr<const Definitions> parsed = std::make_shared<const Definitions>(AttributeDefinition::fromJson(json));
    QMutexLocker lock(&t.mutex);
    // Looked up again because the table may have changed while unlocked. An expired entry keeps
    // its key and takes the new parse.
    auto it = t.byText.find(json);
    if (it == t.byText.end())
        it = t.byText.insert(json, parsed);
    else if (auto held = it.value().lock())
        parsed = std::move(held);
    else
        it.value() = parsed;
    if (text)
        *text = it.key();
    if (t.byText.size() >= t.sweepAt)
        sweepExpired(t);
    return parsed;
}

int liveCount()
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    int n = 0;
    // Expired entries may still await a sweep, so the table's size would count too many.
    for (const auto &held : std::as_const(t.byText))
        n += held.expired() ? 0 : 1;
    return n;
}

} // namespace VRO::SharedSchemas
