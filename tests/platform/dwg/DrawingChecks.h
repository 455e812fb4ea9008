// A model read from DXF text for tests, and what must hold for any model
// the reader returns.
#pragma once

#include "platform/dwg/dwg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace VRO::test {

// Owns the model from construction to destruction. Pointers returned by ofType and blockHeader
// lead into it and must not outlive the instance.
struct Drawing {
    Dwg_Data dwg;
    int code = 0;
    // The result is stored, not checked, so that tests can also load text that is meant to fail.
    explicit Drawing(const std::string &bytes) { code = dxf_read_memory(bytes.data(), bytes.size(), &dwg); }
    ~Drawing() { dwg_free(&dwg); }

    std::vector<Dwg_Object *> ofType(uint32_t type) const
    {
        std::vector<Dwg_Object *> out;
        for (uint32_t i = 0; i < dwg.num_objects; ++i)
            if (dwg.object[i].type == type)
                out.push_back(&dwg.object[i]);
        return out;
    }
    // Compares names exactly, case included, and returns the first match, or null when no block
    // has that name.
    Dwg_Object *blockHeader(const char *name) const
    {
        for (Dwg_Object *o : ofType(DWG_TYPE_BLOCK_HEADER))
            if (std::string(o->tio.object->tio.BLOCK_HEADER->name) == name)
                return o;
        return nullptr;
    }
    // Entities and other objects keep their owner in different members of tio, so supertype must
    // be looked at first. 0 stands for no owner, which is unambiguous because
    // expectConsistentModel requires non-zero handles.
    static uint64_t owner(const Dwg_Object *o)
    {
        const Dwg_Object_Ref *ref = o->supertype == DWG_SUPERTYPE_ENTITY ? o->tio.entity->ownerhandle
                                                                          : o->tio.object->ownerhandle;
        return ref ? ref->absolute_ref : 0;
    }
};

// What must hold for any model the reader returns, whatever the input.
inline void expectConsistentModel(const Dwg_Data &dwg)
{
    std::set<uint64_t> handles;
    auto checkRef = [&](const Dwg_Object_Ref *ref) {
        if (!ref)
            return;
        // A reference to a handle that does not exist is allowed, but then obj must be null, just
        // as the lookup is.
        EXPECT_EQ(ref->obj, dwg_resolve_handle(&dwg, ref->absolute_ref));
        if (ref->obj) {
            EXPECT_EQ(ref->obj->handle.value, ref->absolute_ref);
        }
    };
    for (uint32_t i = 0; i < dwg.num_objects; ++i) {
        const Dwg_Object &o = dwg.object[i];
        EXPECT_EQ(o.index, i);
        EXPECT_NE(o.handle.value, 0u);
        EXPECT_TRUE(handles.insert(o.handle.value).second) << "duplicate handle " << o.handle.value;
        // The lookup must give the array element itself, not an equal copy.
        EXPECT_EQ(dwg_resolve_handle(&dwg, o.handle.value), &o);
        // ASSERT leaves only this function; the calling test carries on after it.
        ASSERT_NE(o.name, nullptr);
        if (o.supertype == DWG_SUPERTYPE_ENTITY) {
            ASSERT_NE(o.tio.entity, nullptr);
            checkRef(o.tio.entity->ownerhandle);
            checkRef(o.tio.entity->layer);
            ASSERT_NE(o.tio.entity->layer, nullptr) << "every entity names a layer";
            if (o.type == DWG_TYPE_LWPOLYLINE && o.tio.entity->tio.LWPOLYLINE) {
                const Dwg_Entity_LWPOLYLINE &p = *o.tio.entity->tio.LWPOLYLINE;
                EXPECT_LE(p.num_bulges, p.num_points);
                EXPECT_LE(p.num_widths, p.num_points);
                // The pointer is null exactly when the count is zero, so code that loops over
                // num_points needs no check of its own.
                EXPECT_EQ(p.points == nullptr, p.num_points == 0);
            }
        } else {
            ASSERT_NE(o.tio.object, nullptr);
            checkRef(o.tio.object->ownerhandle);
        }
    }
}

} // namespace VRO::test
