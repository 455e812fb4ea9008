// Drawings built object by object, for records the DXF reader never makes
// (absent records, short lists, handle 0).
#pragma once

#include "platform/dwg/dwg.h"
#include "workers/plotsift/EntityConversion.h"

#include <memory>
#include <string>
#include <vector>

namespace VRO::test {

// Each object points into heap records held by kept_, so everything taken from a drawing is valid
// only while the drawing lives. Record pointers returned by entity() stay good when more objects
// are added; references to the Dwg_Object itself do not.
class FakeDrawing {
public:
    // An entity of `type` with a record of R (or none when `withRecord` is false).
    template <class R = char>
    R *entity(uint32_t type, const char *name, uint64_t layer = 0, bool withRecord = true, uint64_t owner = 0)
    {
        auto part = keep(std::make_shared<Dwg_Object_Entity>());
        R *record = nullptr;
        if (withRecord) {
            // The record is value-initialised, so tests set only the fields they care about. With
            // the default R it is a single zero byte, fit only for kinds whose record is not read.
            record = keep(std::make_shared<R>());
            part->tio.any = record;
        }
        // A layer of 0 leaves the reference null instead of pointing at handle 0.
        if (layer)
            part->layer = ref(layer);
        if (owner)
            part->ownerhandle = ref(owner);
        Dwg_Object o;
        o.type = o.fixedtype = type;
        o.name = name;
        o.supertype = DWG_SUPERTYPE_ENTITY;
        o.tio.entity = part;
        o.handle.value = nextHandle_++;
        objects_.push_back(o);
        return record;
    }

    void nonGraphical(uint32_t type, const char *name)
    {
        auto part = keep(std::make_shared<Dwg_Object_Object>());
        Dwg_Object o;
        o.type = o.fixedtype = type;
        o.name = name;
        o.supertype = DWG_SUPERTYPE_OBJECT;
        o.tio.object = part;
        o.handle.value = nextHandle_++;
        objects_.push_back(o);
    }

    // Adding another object may move the vector's storage, so this reference must not be kept
    // across entity() or nonGraphical().
    Dwg_Object &last() { return objects_.back(); }
    Dwg_Object &at(size_t i) { return objects_.at(i); }

    // Links are set anew on each call, because adding objects may have moved them since the last
    // one. Call it again after any addition.
    Dwg_Data &data()
    {
        for (size_t i = 0; i < objects_.size(); ++i) {
            objects_[i].index = static_cast<uint32_t>(i);
            objects_[i].parent = &dwg_;
            if (objects_[i].supertype == DWG_SUPERTYPE_ENTITY)
                objects_[i].tio.entity->objid = &objects_[i];
        }
        dwg_.object = objects_.data();
        dwg_.num_objects = static_cast<uint32_t>(objects_.size());
        return dwg_;
    }

    // emitEntity on object `i` with empty tables except the layer names.
    std::string convert(size_t i, const worker::HandleTextTable &layerNames = {})
    {
        counts.clear();
        warnings.clear();
        // The leftover text shows that emitEntity clears its output even when it writes nothing.
        std::string result = "stale";
        const Dwg_Data &dwg = data();
        worker::emitEntity(result, dwg.object[i], dwg, {}, layerNames, {}, {}, {}, {}, {}, false, warnings, counts);
        return result;
    }

    worker::WarningList warnings;
    worker::SkippedTypeCounts counts;

private:
    // shared_ptr<void> holds records of different types together and still destroys each one as
    // its real type.
    std::vector<std::shared_ptr<void>> kept_;
    std::vector<Dwg_Object> objects_;
    Dwg_Data dwg_;
    // Handles start at 1, so no object gets 0 by itself.
    uint64_t nextHandle_ = 1;

    template <class T> T *keep(std::shared_ptr<T> p)
    {
        kept_.push_back(p);
        return p.get();
    }
    Dwg_Object_Ref *ref(uint64_t value)
    {
        auto r = keep(std::make_shared<Dwg_Object_Ref>());
        r->absolute_ref = value;
        r->handleref.value = value;
        return r;
    }
};

} // namespace VRO::test
