/*
 * Builds a drawing in memory and writes it out as DXF text. dwg_new_Document sets up the storage,
 * a model-space block record and layer "0"; the dwg_add_ functions then append objects to the
 * storage's created list, drawing handles from the shared HANDSEED counter. Callers hold pointers
 * to bare records, and a small header placed in front of each record leads back to its object and
 * document. dwg_write_dxf hands the document to Writer, which walks the created list once or more
 * per section and collects the whole text before a byte reaches the file.
 */
#include "platform/dwg/dwg_api.h"

#include "platform/dwg/DwgStorage.h"
#include "platform/dwg/DxfGroupWriter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every record the write side makes sits behind this header, so the generic
// lookups find its object without a table.
constexpr uint64_t kRecordMagic = 0x5652'4F57'5249'5445ull;
// The size is pinned at 16 bytes because headerOf finds the header by stepping back exactly
// sizeof(RecordHeader) from a record. A new field here would change that distance and trip the
// assertion below.
struct alignas(16) RecordHeader {
    uint64_t magic;
    Dwg_Object *object;
};
static_assert(sizeof(RecordHeader) == 16);

// Keeps header and record in one allocation, with the record directly after the header. This holds
// for record types whose alignment is 16 or less; a stricter one would put padding between them
// and headerOf would miss the header.
template <class T> struct Slot {
    RecordHeader head;
    T record;
};

const RecordHeader *headerOf(const void *record)
{
    if (!record)
        return nullptr;
    // Reads the 16 bytes in front of the record, so the pointer has to be the start of a record
    // that has such memory before it, not a pointer into the middle of one.
    const auto *head = reinterpret_cast<const RecordHeader *>(static_cast<const char *>(record) - sizeof(RecordHeader));
    return head->magic == kRecordMagic ? head : nullptr;
}

// The first handle the added objects get; the fixed table objects the writer
// adds itself use the numbers below it.
constexpr uint64_t kFirstHandle = 0x40;
// These handles go straight into the text and have no Dwg_Object behind them. They all have to
// stay below kFirstHandle, or they would collide with handles given out by newRecord. Model space
// has no constant here because its block record is a created object.
constexpr uint64_t kBlockRecordTable = 1, kLayerTable = 2, kStyleTable = 3, kLtypeTable = 5, kAppidTable = 9,
                   kRootDictionary = 0xC, kGroupDictionary = 0xD, kImageDictionary = 0xE, kStandardStyle = 0x11, kAcadAppid = 0x12,
                   kByBlock = 0x14, kByLayer = 0x15, kContinuous = 0x16, kPaperSpaceRecord = 0x1E,
                   kModelBlock = 0x20, kModelEndBlock = 0x21, kPaperBlock = 0x22, kPaperEndBlock = 0x23;

// Makes the object and its record, ties them together through the slot header and registers the
// object. The caller still has to fill obj->tio, since the writer reaches the record through it. T
// and type must agree, because later code picks the tio member from fixedtype alone.
template <class T> T *newRecord(Dwg_Data *dwg, DWG_OBJECT_TYPE type, const char *name, Dwg_Object **objOut = nullptr)
{
    Dwg_Storage &st = *dwg->storage;
    auto *obj = st.make<Dwg_Object>();
    auto *slot = st.make<Slot<T>>();
    slot->head = {kRecordMagic, obj};
    // The index is taken before the push_back below, so it equals the object's position in
    // created. byHandle stores the same number, and createdObject uses it as a subscript; removing
    // or reordering entries in created would break those lookups.
    obj->index = static_cast<uint32_t>(st.created.size());
    obj->type = obj->fixedtype = type;
    obj->name = name;
    obj->parent = dwg;
    // Post-increment leaves HANDSEED at the next unused handle, which is the value header()
    // writes. In a new document the first record gets 0x40 and the next 0x41.
    obj->handle = {0, dwg->header_vars.HANDSEED++};
    obj->supertype = DWG_SUPERTYPE_OBJECT;
    st.byHandle[obj->handle.value] = obj->index;
    st.created.push_back(obj);
    if (objOut)
        *objOut = obj;
    return &slot->record;
}

// Adds the non-entity common part to a new record. Image definitions are made this way too,
// although they end up in the OBJECTS section and not in a table.
template <class T> T *newTableRecord(Dwg_Data *dwg, DWG_OBJECT_TYPE type, const char *name)
{
    Dwg_Object *obj = nullptr;
    T *rec = newRecord<T>(dwg, type, name, &obj);
    auto *common = dwg->storage->make<Dwg_Object_Object>();
    common->objid = obj;
    common->tio.any = rec;
    obj->tio.object = common;
    // Only layers are listed for lookup by name, which is the one table dwg_find_tablehandle
    // answers for.
    if (type == DWG_TYPE_LAYER)
        dwg->storage->createdTableEntries.push_back(obj);
    return rec;
}

// Goes from the block record to its object and on to the parent document, so the adders need no
// document argument. Null comes back for a null pointer or a record without the expected magic.
Dwg_Data *documentOf(const Dwg_Object_BLOCK_HEADER *blkhdr)
{
    const RecordHeader *head = headerOf(blkhdr);
    return head && head->object ? head->object->parent : nullptr;
}

// Creates an entity owned by the given block and fills in the defaults shared by all entity kinds.
// Null means the block did not lead to a document with storage, and nothing has been added in that
// case.
template <class T> T *newEntity(Dwg_Object_BLOCK_HEADER *blkhdr, DWG_OBJECT_TYPE type, const char *name)
{
    Dwg_Data *dwg = documentOf(blkhdr);
    if (!dwg || !dwg->storage)
        return nullptr;
    Dwg_Object *obj = nullptr;
    T *rec = newRecord<T>(dwg, type, name, &obj);
    obj->supertype = DWG_SUPERTYPE_ENTITY;
    auto *ent = dwg->storage->make<Dwg_Object_Entity>();
    ent->objid = obj;
    ent->tio.any = rec;
    // With these defaults common() writes neither a line weight nor a colour: it leaves out 370
    // when linewt is 29, and colour index 256 lies outside the 0 to 255 range it writes as group
    // 62.
    ent->entmode = 2;
    ent->linewt = 29;
    ent->color.index = 256;
    const RecordHeader *owner = headerOf(blkhdr);
    ent->ownerhandle = dwg_add_handleref(dwg, 4, owner->object->handle.value, owner->object);
    // New entities start on layer "0". If no such layer is found the reference stays unset, and
    // common() then writes the name "0" anyway.
    if (Dwg_Object_Ref *zero = dwg_find_tablehandle(dwg, "0", "LAYER"))
        ent->layer = dwg_add_handleref(dwg, 5, zero->absolute_ref, zero->obj);
    obj->tio.entity = ent;
    return rec;
}

// A drawing made here has no read object list, so its handle index points
// into the created list instead.
const Dwg_Object *createdObject(const Dwg_Data *dwg, uint64_t handle)
{
    // An unknown handle gives null. The fixed handles of the writer are unknown here as well,
    // since they never enter byHandle.
    const auto it = dwg->storage->byHandle.find(handle);
    return it == dwg->storage->byHandle.end() ? nullptr : dwg->storage->created[it->second];
}

using VRO::DwgModel::equalsIgnoringAsciiCase;

// Only releases from 2000 on are written.
const char *releaseName(DWG_VERSION_TYPE v) { return v >= R_2000 ? VRO::DwgModel::releaseNameOf(v) : nullptr; }

// Turns one document into DXF text by appending group code and value pairs to w_. It only reads
// the document and allocates no handles, so the seed written in the header still holds at the end.
// The document must outlive the writer, which keeps a reference to it.
class Writer {
public:
    Writer(Dwg_Data &dwg, DWG_VERSION_TYPE version)
        : dwg_(dwg), release_(releaseName(version)), w_(version >= R_2007)
    {
    }

    // Has to be checked before run(), because header() passes release_ on without testing it.
    bool knownRelease() const { return release_ != nullptr; }

    std::string run()
    {
        header();
        tables();
        blocks();
        entities();
        objects();
        w_.group(0, "EOF");
        // Moves the buffer out of the group writer, so a Writer serves for a single run.
        return std::move(w_.out);
    }

private:
    Dwg_Data &dwg_;
    const char *release_;
    VRO::DwgModel::DxfGroupWriter w_;

    void hex(int code, uint64_t h) { w_.handle(code, static_cast<unsigned long long>(h)); }
    // A null string is written as an empty value; building a string_view from a null pointer would
    // be undefined.
    void str(int code, const char *s) { w_.text(code, std::string_view(s ? s : "")); }

    // Searches by name on each call. The zero result does not arise through dwg_write_dxf, which
    // refuses a document without model space.
    uint64_t modelSpaceHandle() const
    {
        Dwg_Object *ms = dwg_model_space_object(&dwg_);
        return ms ? ms->handle.value : 0;
    }

    void header()
    {
        w_.group(0, "SECTION");
        w_.group(2, "HEADER");
        w_.group(9, "$ACADVER");
        w_.group(1, release_);
        w_.group(9, "$DWGCODEPAGE");
        w_.group(3, "ANSI_1252");
        w_.group(9, "$INSUNITS");
        w_.integer(70, dwg_.header_vars.INSUNITS);
        w_.group(9, "$HANDSEED");
        // The seed must be above every handle in use. It is, because created objects took their
        // handles from this counter and the fixed ones lie below its starting value.
        hex(5, dwg_.header_vars.HANDSEED);
        w_.group(0, "ENDSEC");
    }

    // Opens a table; the caller writes the records and the closing ENDTAB. The count comes ahead
    // of the records, so it has to be known beforehand.
    void tableStart(const char *name, uint64_t handle, int count)
    {
        w_.group(0, "TABLE");
        w_.group(2, name);
        hex(5, handle);
        w_.group(330, "0");
        w_.group(100, "AcDbSymbolTable");
        w_.integer(70, count);
    }
    // Writes the part shared by all table records, with group 330 naming the owning table. The
    // handle passed as table must be the one given to tableStart for the same table.
    void recordStart(const char *type, uint64_t handle, uint64_t table, const char *subclass)
    {
        w_.group(0, type);
        hex(5, handle);
        hex(330, table);
        w_.group(100, "AcDbSymbolTableRecord");
        w_.group(100, subclass);
    }
    void ltype(uint64_t handle, const char *name, const char *description)
    {
        recordStart("LTYPE", handle, kLtypeTable, "AcDbLinetypeTableRecord");
        w_.group(2, name);
        w_.integer(70, 0);
        w_.group(3, description);
        // No dash elements and a pattern length of 0 make all three line types plain continuous
        // lines.
        w_.integer(72, 65);
        w_.integer(73, 0);
        w_.real(40, 0);
    }

    void tables()
    {
        w_.group(0, "SECTION");
        w_.group(2, "TABLES");

        tableStart("LTYPE", kLtypeTable, 3);
        ltype(kByBlock, "ByBlock", "");
        ltype(kByLayer, "ByLayer", "");
        ltype(kContinuous, "Continuous", "Solid line");
        w_.group(0, "ENDTAB");

        // Layers are counted in a pass of their own because tableStart needs the number first.
        // Both loops must use the same test, or the count and the records would disagree.
        int layers = 0;
        for (Dwg_Object *o : dwg_.storage->created)
            layers += o->fixedtype == DWG_TYPE_LAYER;
        tableStart("LAYER", kLayerTable, layers);
        for (Dwg_Object *o : dwg_.storage->created)
            if (o->fixedtype == DWG_TYPE_LAYER)
                layer(*o->tio.object->tio.LAYER, o->handle.value);
        w_.group(0, "ENDTAB");

        // One text style is enough, since entity() writes "Standard" as the style of each TEXT.
        tableStart("STYLE", kStyleTable, 1);
        recordStart("STYLE", kStandardStyle, kStyleTable, "AcDbTextStyleTableRecord");
        w_.group(2, "Standard");
        w_.integer(70, 0);
        w_.real(40, 0);
        w_.real(41, 1);
        w_.real(50, 0);
        w_.integer(71, 0);
        w_.real(42, 2.5);
        w_.group(3, "txt");
        w_.group(4, "");
        w_.group(0, "ENDTAB");

        tableStart("APPID", kAppidTable, 1);
        recordStart("APPID", kAcadAppid, kAppidTable, "AcDbRegAppTableRecord");
        w_.group(2, "ACAD");
        w_.integer(70, 0);
        w_.group(0, "ENDTAB");

        tableStart("BLOCK_RECORD", kBlockRecordTable, 2);
        // Uses the handle of the created block record, so that entities whose owner is that record
        // point at an entry that exists in this table. Paper space is purely a fixed entry and
        // holds no entities.
        recordStart("BLOCK_RECORD", modelSpaceHandle(), kBlockRecordTable, "AcDbBlockTableRecord");
        w_.group(2, "*Model_Space");
        recordStart("BLOCK_RECORD", kPaperSpaceRecord, kBlockRecordTable, "AcDbBlockTableRecord");
        w_.group(2, "*Paper_Space");
        w_.group(0, "ENDTAB");

        w_.group(0, "ENDSEC");
    }

    void layer(const Dwg_Object_LAYER &l, uint64_t handle)
    {
        recordStart("LAYER", handle, kLayerTable, "AcDbLayerTableRecord");
        str(2, l.name);
        // Only the bits a DXF layer record carries: frozen, locked and the
        // external-reference bits.
        w_.integer(70, (l.flag & (1 | 4 | 16 | 32 | 64)) | (l.frozen ? 1 : 0) | (l.locked ? 4 : 0));
        // The sign of group 62 carries the on/off state, so the index must be a nonzero colour
        // number. Index 256 becomes 7; index 3 on a layer that is off is written as -3.
        int index = l.color.index >= 1 && l.color.index <= 255 ? l.color.index : 7;
        w_.integer(62, l.off ? -index : index);
        // The true colour is written in addition to the index above, unlike in common(), where one
        // replaces the other.
        if (l.color.flag & 0x80)
            w_.integer(420, l.color.rgb & 0xFFFFFF);
        w_.group(6, "Continuous");
        w_.integer(370, dxf_cvt_lweight(l.linewt));
        w_.group(390, "0");
    }

    // Writes an empty block: its start and end, both owned by the block record. The record handle
    // has to match the one in the BLOCK_RECORD table. Model-space entities are written in the
    // ENTITIES section instead of between these two.
    void blockPair(const char *name, uint64_t record, uint64_t begin, uint64_t end)
    {
        w_.group(0, "BLOCK");
        hex(5, begin);
        hex(330, record);
        w_.group(100, "AcDbEntity");
        w_.group(8, "0");
        w_.group(100, "AcDbBlockBegin");
        w_.group(2, name);
        w_.integer(70, 0);
        w_.real(10, 0);
        w_.real(20, 0);
        w_.real(30, 0);
        w_.group(3, name);
        w_.group(1, "");
        w_.group(0, "ENDBLK");
        hex(5, end);
        hex(330, record);
        w_.group(100, "AcDbEntity");
        w_.group(8, "0");
        w_.group(100, "AcDbBlockEnd");
    }

    void blocks()
    {
        w_.group(0, "SECTION");
        w_.group(2, "BLOCKS");
        blockPair("*Model_Space", modelSpaceHandle(), kModelBlock, kModelEndBlock);
        blockPair("*Paper_Space", kPaperSpaceRecord, kPaperBlock, kPaperEndBlock);
        w_.group(0, "ENDSEC");
    }

    // Writes the leading groups that each entity type shares. It must run before the type's own
    // subclass marker and data, as it starts the entity with group 0.
    void common(const Dwg_Object &o, const char *type)
    {
        const Dwg_Object_Entity &e = *o.tio.entity;
        w_.group(0, type);
        hex(5, o.handle.value);
        // An entity without an owner reference is placed in model space.
        hex(330, e.ownerhandle ? e.ownerhandle->absolute_ref : modelSpaceHandle());
        w_.group(100, "AcDbEntity");
        // The layer is resolved through its handle, and "0" remains if the handle is unknown,
        // belongs to something other than a layer, or the layer has no name.
        const char *layerName = "0";
        if (e.layer)
            if (const Dwg_Object *l = createdObject(&dwg_, e.layer->absolute_ref))
                if (l->fixedtype == DWG_TYPE_LAYER && l->tio.object->tio.LAYER->name)
                    layerName = l->tio.object->tio.LAYER->name;
        str(8, layerName);
        const Dwg_Color &c = e.color;
        // Either a true colour or an index is written, never both. Index 256 without the
        // true-colour marks matches neither branch, and an entity with no colour group takes the
        // colour of its layer.
        if (c.index == 257 || (c.flag & 0x80) || c.method == 0xC2) {
            w_.integer(420, c.rgb & 0xFFFFFF);
        } else if (c.index >= 0 && c.index <= 255) {
            w_.integer(62, c.index);
        }
        if (e.linewt != 29)
            w_.integer(370, dxf_cvt_lweight(e.linewt));
        if (c.flag & 0x20) {
            // The model holds a transparency (type 3) or an opacity (type 2);
            // DXF stores the opacity.
            const uint32_t opacity = c.alpha_type == 3 ? 255u - c.alpha : c.alpha;
            // For example, alpha 55 with type 3 gives opacity 255 - 55 = 200, written as
            // 0x02000000 + 200 = 33554632. The mask keeps the opacity from spilling into the
            // higher bits.
            w_.integer(440, 0x02000000 | (opacity & 0xFF));
        }
    }

    // Picks the record type from fixedtype and writes its geometry after the common groups. A type
    // without a case here writes nothing at all, so a new entity kind needs both an adder and a
    // case.
    void entity(const Dwg_Object &o)
    {
        const Dwg_Object_Entity &e = *o.tio.entity;
        switch (o.fixedtype) {
        case DWG_TYPE_LINE: {
            const auto &r = *e.tio.LINE;
            common(o, "LINE");
            w_.group(100, "AcDbLine");
            point3(10, r.start);
            point3(11, r.end);
            break;
        }
        case DWG_TYPE_CIRCLE: {
            const auto &r = *e.tio.CIRCLE;
            common(o, "CIRCLE");
            w_.group(100, "AcDbCircle");
            point3(10, r.center);
            w_.real(40, r.radius);
            break;
        }
        case DWG_TYPE_ARC: {
            const auto &r = *e.tio.ARC;
            common(o, "ARC");
            // An arc is written as a circle part followed by an arc part, so centre and radius go
            // under the circle marker and only the angles under AcDbArc.
            w_.group(100, "AcDbCircle");
            point3(10, r.center);
            w_.real(40, r.radius);
            w_.group(100, "AcDbArc");
            // The model holds radians while DXF arcs use degrees: a start angle of pi/2 is written
            // as 90.
            w_.real(50, r.start_angle * VRO::DwgModel::kDegreesPerRadian);
            w_.real(51, r.end_angle * VRO::DwgModel::kDegreesPerRadian);
            break;
        }
        case DWG_TYPE_ELLIPSE: {
            const auto &r = *e.tio.ELLIPSE;
            common(o, "ELLIPSE");
            w_.group(100, "AcDbEllipse");
            point3(10, r.center);
            // This is the end of the major axis relative to the centre, not a point in the
            // drawing. The two angles below are ellipse parameters and stay in radians.
            point3(11, r.sm_axis);
            w_.real(40, r.axis_ratio);
            w_.real(41, r.start_angle);
            w_.real(42, r.end_angle);
            break;
        }
        case DWG_TYPE_POINT: {
            const auto &r = *e.tio.POINT;
            common(o, "POINT");
            w_.group(100, "AcDbPoint");
            point3(10, dwg_point_3d{r.x, r.y, r.z});
            break;
        }
        case DWG_TYPE_LWPOLYLINE: {
            const auto &r = *e.tio.LWPOLYLINE;
            common(o, "LWPOLYLINE");
            w_.group(100, "AcDbPolyline");
            w_.integer(90, r.num_points);
            // The closed state is bit 0x200 in the model but bit 1 in DXF, so the flag cannot be
            // copied across.
            w_.integer(70, (r.flag & 0x200) ? 1 : 0);
            for (uint32_t i = 0; i < r.num_points; ++i) {
                w_.real(10, r.points[i].x);
                w_.real(20, r.points[i].y);
                // A bulge belongs to the vertex written just before it. It needs flag 0x10 and an
                // entry in the array, which may be shorter than the point list; zero is left out
                // because it means a straight segment.
                if ((r.flag & 0x10) && r.bulges && i < r.num_bulges && r.bulges[i] != 0)
                    w_.real(42, r.bulges[i]);
            }
            break;
        }
        case DWG_TYPE_TEXT: {
            const auto &r = *e.tio.TEXT;
            common(o, "TEXT");
            w_.group(100, "AcDbText");
            w_.real(10, r.ins_pt.x);
            w_.real(20, r.ins_pt.y);
            // The insertion point is stored in two dimensions, so the height above the plane is
            // always written as 0.
            w_.real(30, 0);
            w_.real(40, r.height);
            str(1, r.text_value);
            if (r.rotation != 0)
                w_.real(50, r.rotation * VRO::DwgModel::kDegreesPerRadian);
            w_.group(7, "Standard");
            // DXF expects the text marker a second time, ahead of the vertical alignment data,
            // even when none follows.
            w_.group(100, "AcDbText");
            break;
        }
        case DWG_TYPE_SOLID: {
            const auto &r = *e.tio.SOLID;
            common(o, "SOLID");
            w_.group(100, "AcDbTrace");
            const dwg_point_2d *c[4] = {&r.corner1, &r.corner2, &r.corner3, &r.corner4};
            // Corner i uses codes 10+i, 20+i and 30+i, so the third corner goes out as 12, 22 and
            // 32. All four corners share the single elevation.
            for (int i = 0; i < 4; ++i) {
                w_.real(10 + i, c[i]->x);
                w_.real(20 + i, c[i]->y);
                w_.real(30 + i, r.elevation);
            }
            break;
        }
        case DWG_TYPE_HATCH: {
            const auto &r = *e.tio.HATCH;
            common(o, "HATCH");
            w_.group(100, "AcDbHatch");
            // A hatch lies in the plane z = 0 with its normal along +Z, and is always written as a
            // solid fill.
            w_.real(10, 0);
            w_.real(20, 0);
            w_.real(30, 0);
            w_.real(210, 0);
            w_.real(220, 0);
            w_.real(230, 1);
            w_.group(2, "SOLID");
            w_.integer(70, 1);
            w_.integer(71, 0);
            w_.integer(91, r.num_paths);
            for (uint32_t p = 0; p < r.num_paths; ++p) {
                const Dwg_HATCH_Path &path = r.paths[p];
                w_.integer(92, path.flag);
                w_.integer(72, path.bulges_present);
                w_.integer(73, path.closed);
                w_.integer(93, path.num_segs_or_paths);
                // Each path is written as a polyline boundary whatever its flag says, so
                // polyline_paths must hold num_segs_or_paths entries.
                for (uint32_t k = 0; k < path.num_segs_or_paths; ++k) {
                    w_.real(10, path.polyline_paths[k].point.x);
                    w_.real(20, path.polyline_paths[k].point.y);
                    // Once a path is marked as having bulges, each vertex must carry one, zeros
                    // included. This differs from LWPOLYLINE above, where zeros are skipped.
                    if (path.bulges_present)
                        w_.real(42, path.polyline_paths[k].bulge);
                }
                // No source objects are listed, so the hatch stands alone and does not refer to
                // the polylines it was made from.
                w_.integer(97, 0);
            }
            w_.integer(75, 0);
            w_.integer(76, 1);
            w_.integer(98, 0);
            break;
        }
        case DWG_TYPE_IMAGE: {
            const auto &r = *e.tio.IMAGE;
            common(o, "IMAGE");
            w_.group(100, "AcDbRasterImage");
            w_.integer(90, 0);
            point3(10, r.pt0);
            point3(11, r.uvec);
            point3(12, r.vvec);
            w_.real(13, r.image_size.x);
            w_.real(23, r.image_size.y);
            // Links the image to its definition, which imageDef() writes later under the same
            // handle.
            if (r.imagedef)
                hex(340, r.imagedef->absolute_ref);
            w_.integer(70, r.display_props);
            w_.integer(280, 0);   // clipping off
            w_.integer(281, 50);  // brightness
            w_.integer(282, 50);  // contrast
            w_.integer(283, 0);   // fade
            w_.integer(71, 1);    // rectangular clip boundary
            w_.integer(91, r.num_clip_verts);
            for (uint32_t i = 0; i < r.num_clip_verts; ++i) {
                w_.real(14, r.clip_verts[i].x);
                w_.real(24, r.clip_verts[i].y);
            }
            break;
        }
        default:
            break;
        }
    }

    // Y and Z use the X code plus 10 and plus 20, so code 11 gives 11, 21 and 31.
    void point3(int code, const dwg_point_3d &p)
    {
        w_.real(code, p.x);
        w_.real(code + 10, p.y);
        w_.real(code + 20, p.z);
    }

    void entities()
    {
        w_.group(0, "SECTION");
        w_.group(2, "ENTITIES");
        // Entities keep the order in which they were added. The pointer tests matter because
        // entity() and common() dereference both without checking.
        for (Dwg_Object *o : dwg_.storage->created)
            if (o->supertype == DWG_SUPERTYPE_ENTITY && o->tio.entity && o->tio.entity->tio.any)
                entity(*o);
        w_.group(0, "ENDSEC");
    }

    void imageDef(const Dwg_Object &o)
    {
        const Dwg_Object_IMAGEDEF &def = *o.tio.object->tio.IMAGEDEF;
        // The size comes from the image that uses the definition.
        dwg_point_2d size{1, 1};
        for (const Dwg_Object *e : dwg_.storage->created)
            if (e->fixedtype == DWG_TYPE_IMAGE && e->tio.entity->tio.IMAGE->imagedef
                && e->tio.entity->tio.IMAGE->imagedef->absolute_ref == o.handle.value)
                size = e->tio.entity->tio.IMAGE->image_size;
        w_.group(0, "IMAGEDEF");
        hex(5, o.handle.value);
        hex(330, kImageDictionary);
        w_.group(100, "AcDbRasterImageDef");
        w_.integer(90, 0);
        str(1, def.file_path);
        w_.real(10, size.x);
        w_.real(20, size.y);
        w_.real(11, 1);
        w_.real(21, 1);
        w_.integer(280, 1);
        w_.integer(281, 0);
    }

    // Writes the root dictionary first, then the dictionaries it names, then the image
    // definitions. Each name in group 3 is followed by the handle of its entry in group 350.
    void objects()
    {
        w_.group(0, "SECTION");
        w_.group(2, "OBJECTS");
        w_.group(0, "DICTIONARY");
        hex(5, kRootDictionary);
        w_.group(330, "0");
        w_.group(100, "AcDbDictionary");
        w_.integer(281, 1);
        std::vector<const Dwg_Object *> imageDefs;
        // Collected up front because the root dictionary must know whether an image dictionary
        // will follow. Both empty() tests have to stay in step, or the root would name a
        // dictionary that is not there.
        for (const Dwg_Object *o : dwg_.storage->created)
            if (o->fixedtype == DWG_TYPE_IMAGEDEF)
                imageDefs.push_back(o);
        w_.group(3, "ACAD_GROUP");
        hex(350, kGroupDictionary);
        if (!imageDefs.empty()) {
            w_.group(3, "ACAD_IMAGE_DICT");
            hex(350, kImageDictionary);
        }
        w_.group(0, "DICTIONARY");
        hex(5, kGroupDictionary);
        hex(330, kRootDictionary);
        w_.group(100, "AcDbDictionary");
        w_.integer(281, 1);
        if (!imageDefs.empty()) {
            w_.group(0, "DICTIONARY");
            hex(5, kImageDictionary);
            hex(330, kRootDictionary);
            w_.group(100, "AcDbDictionary");
            w_.integer(281, 1);
            for (size_t i = 0; i < imageDefs.size(); ++i) {
                // Keys are numbered from VRO_IMAGE_1, which keeps them distinct even when two
                // definitions share a file path.
                w_.group(3, "VRO_IMAGE_" + std::to_string(i + 1));
                hex(350, imageDefs[i]->handle.value);
            }
            for (const Dwg_Object *o : imageDefs)
                imageDef(*o);
        }
        w_.group(0, "ENDSEC");
    }
};

} // namespace

// Returns null for a release that cannot be written. The version stored here does not decide the
// output format; dwg_write_dxf takes that from the Bit_Chain.
Dwg_Data *dwg_new_Document(DWG_VERSION_TYPE version, int imperial, int loglevel)
{
    (void)loglevel;
    if (!releaseName(version))
        return nullptr;
    auto *dwg = new Dwg_Data;
    dwg->storage = new Dwg_Storage;
    dwg->header.version = version;
    dwg->header.from_version = version;
    dwg->header_vars.INSUNITS = imperial ? 1 : 4;
    // Must be set before the first record is made, since newRecord takes its handle from here.
    // Model space then gets 0x40 and layer "0" gets 0x41.
    dwg->header_vars.HANDSEED = kFirstHandle;
    auto *ms = newTableRecord<Dwg_Object_BLOCK_HEADER>(dwg, DWG_TYPE_BLOCK_HEADER, "BLOCK_HEADER");
    ms->name = dwg->storage->copyString("*Model_Space");
    dwg_add_LAYER(dwg, "0");
    return dwg;
}

// Returns the first block record with the model-space name, ignoring ASCII case. The BLOCK_HEADER
// record under this object is what the entity adders take as blkhdr.
Dwg_Object *dwg_model_space_object(Dwg_Data *dwg)
{
    if (!dwg || !dwg->storage)
        return nullptr;
    for (Dwg_Object *o : dwg->storage->created)
        if (o->fixedtype == DWG_TYPE_BLOCK_HEADER && equalsIgnoringAsciiCase(o->tio.object->tio.BLOCK_HEADER->name, "*Model_Space"))
            return o;
    return nullptr;
}

// An empty name is refused like a null one. The name is copied into the document's storage, so the
// caller's string may go away afterwards.
Dwg_Object_LAYER *dwg_add_LAYER(Dwg_Data *dwg, const char *name)
{
    if (!dwg || !dwg->storage || !name || !*name)
        return nullptr;
    auto *layer = newTableRecord<Dwg_Object_LAYER>(dwg, DWG_TYPE_LAYER, "LAYER");
    layer->name = dwg->storage->copyString(name);
    layer->color.index = 7;
    layer->linewt = 29;
    return layer;
}

Dwg_Entity_LINE *dwg_add_LINE(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *start, const dwg_point_3d *end)
{
    // Arguments are tested before newEntity, because that call already puts the entity in the
    // created list and a later failure would leave an unfilled one to be written. The other adders
    // follow the same order.
    if (!start || !end)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_LINE>(blkhdr, DWG_TYPE_LINE, "LINE");
    if (e) {
        e->start = *start;
        e->end = *end;
    }
    return e;
}

Dwg_Entity_CIRCLE *dwg_add_CIRCLE(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *center, double radius)
{
    if (!center)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_CIRCLE>(blkhdr, DWG_TYPE_CIRCLE, "CIRCLE");
    if (e) {
        e->center = *center;
        e->radius = radius;
    }
    return e;
}

// Angles are in radians; the writer converts them to degrees.
Dwg_Entity_ARC *dwg_add_ARC(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *center, double radius,
                            double start_angle, double end_angle)
{
    if (!center)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_ARC>(blkhdr, DWG_TYPE_ARC, "ARC");
    if (e) {
        e->center = *center;
        e->radius = radius;
        e->start_angle = start_angle;
        e->end_angle = end_angle;
    }
    return e;
}

Dwg_Entity_LWPOLYLINE *dwg_add_LWPOLYLINE(Dwg_Object_BLOCK_HEADER *blkhdr, int num_pts2d, const dwg_point_2d *pts2d)
{
    if (num_pts2d < 1 || !pts2d)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_LWPOLYLINE>(blkhdr, DWG_TYPE_LWPOLYLINE, "LWPOLYLINE");
    if (e) {
        // documentOf cannot fail here, since newEntity went through the same lookup and succeeded.
        // The points are copied into storage, so the caller keeps its own array. Flags and bulges
        // are left for the caller to set on the returned record.
        Dwg_Storage &st = *documentOf(blkhdr)->storage;
        e->num_points = static_cast<uint32_t>(num_pts2d);
        e->points = st.makeArray<dwg_point_2d>(e->num_points);
        std::memcpy(e->points, pts2d, sizeof(dwg_point_2d) * e->num_points);
    }
    return e;
}

Dwg_Entity_ELLIPSE *dwg_add_ELLIPSE(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *center, double major_axis,
                                    double axis_ratio)
{
    if (!center)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_ELLIPSE>(blkhdr, DWG_TYPE_ELLIPSE, "ELLIPSE");
    if (e) {
        e->center = *center;
        // major_axis is the distance from the centre to the end of the axis, laid along X: 5 gives
        // the vector (5, 0, 0). The angles below make a full ellipse from 0 to 2 pi.
        e->sm_axis = {major_axis, 0, 0};
        e->axis_ratio = axis_ratio;
        e->start_angle = 0;
        e->end_angle = 6.283185307179586;
    }
    return e;
}

Dwg_Entity_POINT *dwg_add_POINT(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *pt)
{
    if (!pt)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_POINT>(blkhdr, DWG_TYPE_POINT, "POINT");
    if (e) {
        e->x = pt->x;
        e->y = pt->y;
        e->z = pt->z;
    }
    return e;
}

Dwg_Entity_TEXT *dwg_add_TEXT(Dwg_Object_BLOCK_HEADER *blkhdr, const char *text_value, const dwg_point_3d *ins_pt,
                              double height)
{
    if (!ins_pt)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_TEXT>(blkhdr, DWG_TYPE_TEXT, "TEXT");
    if (e) {
        // Null text is accepted and stored as an empty string, while a missing insertion point
        // makes the call fail. The Z of that point is dropped.
        e->text_value = documentOf(blkhdr)->storage->copyString(text_value ? text_value : "");
        e->ins_pt = {ins_pt->x, ins_pt->y};
        e->alignment_pt = e->ins_pt;
        e->height = height;
    }
    return e;
}

Dwg_Entity_SOLID *dwg_add_SOLID(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *pt1, const dwg_point_2d *pt2,
                                const dwg_point_2d *pt3, const dwg_point_2d *pt4)
{
    if (!pt1 || !pt2 || !pt3 || !pt4)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_SOLID>(blkhdr, DWG_TYPE_SOLID, "SOLID");
    if (e) {
        // Only the first corner has a Z, and it becomes the elevation of the whole solid.
        e->elevation = pt1->z;
        e->corner1 = {pt1->x, pt1->y};
        e->corner2 = *pt2;
        e->corner3 = *pt3;
        e->corner4 = *pt4;
    }
    return e;
}

// Builds a solid hatch from the outlines of existing LWPOLYLINE objects. Any name other than
// exactly "SOLID" is refused; the pattern type and the associative flag have no effect.
Dwg_Entity_HATCH *dwg_add_HATCH(Dwg_Object_BLOCK_HEADER *blkhdr, int pattern_type, const char *name,
                                bool is_associative, unsigned num_paths, Dwg_Object **pathobjs)
{
    (void)pattern_type;
    (void)is_associative;
    if (!name || std::strcmp(name, "SOLID") != 0 || num_paths == 0 || !pathobjs)
        return nullptr;
    Dwg_Data *dwg = documentOf(blkhdr);
    if (!dwg)
        return nullptr;
    auto *e = newEntity<Dwg_Entity_HATCH>(blkhdr, DWG_TYPE_HATCH, "HATCH");
    if (!e)
        return nullptr;
    Dwg_Storage &st = *dwg->storage;
    e->is_solid_fill = 1;
    // Sized for all requested paths, while num_paths counts only those accepted. With a polyline,
    // a line and a polyline as input, the line is skipped and the two outlines fill entries 0 and
    // 1 without a gap.
    e->paths = st.makeArray<Dwg_HATCH_Path>(num_paths);
    for (unsigned i = 0; i < num_paths; ++i) {
        const Dwg_Object *src = pathobjs[i];
        if (!src || src->fixedtype != DWG_TYPE_LWPOLYLINE || !src->tio.entity || !src->tio.entity->tio.LWPOLYLINE)
            continue;
        const Dwg_Entity_LWPOLYLINE &pl = *src->tio.entity->tio.LWPOLYLINE;
        Dwg_HATCH_Path &path = e->paths[e->num_paths++];
        path.flag = 1 | 2; // external, polyline
        // The boundary is closed even if the source polyline is not flagged as closed.
        path.closed = 1;
        path.num_segs_or_paths = pl.num_points;
        path.polyline_paths = st.makeArray<Dwg_HATCH_PolylinePath>(pl.num_points);
        for (uint32_t k = 0; k < pl.num_points; ++k) {
            // The outline is copied, so later edits to the polyline do not reach the hatch. Bulges
            // therefore have to be set on the polyline before this call.
            path.polyline_paths[k].point = pl.points[k];
            if ((pl.flag & 0x10) && pl.bulges && k < pl.num_bulges) {
                path.polyline_paths[k].bulge = pl.bulges[k];
                // Set only when some bulge is nonzero, so an outline of straight segments is
                // written without bulge groups.
                path.bulges_present |= pl.bulges[k] != 0;
            }
        }
    }
    return e;
}

// Adds two objects, a definition holding the file path and the image that refers to it. The image
// size and clip vertices are not filled in here; the caller sets them on the returned record, and
// imageDef() reads the size from there too.
Dwg_Entity_IMAGE *dwg_add_IMAGE(Dwg_Object_BLOCK_HEADER *blkhdr, const char *file_path, const dwg_point_3d *ins_pt,
                                double scale_f, double rotation)
{
    Dwg_Data *dwg = documentOf(blkhdr);
    if (!dwg || !ins_pt || !file_path)
        return nullptr;
    // The definition comes first because the image needs its handle for the reference below.
    auto *def = newTableRecord<Dwg_Object_IMAGEDEF>(dwg, DWG_TYPE_IMAGEDEF, "IMAGEDEF");
    def->file_path = dwg->storage->copyString(file_path);
    Dwg_Object *defObject = dwg_obj_generic_to_object(def, nullptr);
    auto *e = newEntity<Dwg_Entity_IMAGE>(blkhdr, DWG_TYPE_IMAGE, "IMAGE");
    if (!e)
        return nullptr;
    e->pt0 = *ins_pt;
    // The rotation is in radians. The second vector is the first turned by a quarter circle: scale
    // 2 with rotation pi/2 gives about (0, 2, 0) and (-2, 0, 0).
    e->uvec = {scale_f * std::cos(rotation), scale_f * std::sin(rotation), 0};
    e->vvec = {-scale_f * std::sin(rotation), scale_f * std::cos(rotation), 0};
    e->display_props = 1;
    e->imagedef = dwg_add_handleref(dwg, 5, defObject->handle.value, defObject);
    return e;
}

// Works for any record made by newRecord, entity or not. error is optional and receives 0 on
// success and 1 on failure.
Dwg_Object *dwg_obj_generic_to_object(const void *obj, int *error)
{
    const RecordHeader *head = headerOf(obj);
    if (error)
        *error = head ? 0 : 1;
    return head ? head->object : nullptr;
}

Dwg_Object_Entity *dwg_ent_generic_parent(const void *ent, int *error)
{
    Dwg_Object *obj = dwg_obj_generic_to_object(ent, error);
    if (!obj || obj->supertype != DWG_SUPERTYPE_ENTITY) {
        // The lookup above reports success for a layer or block record as well, so the error value
        // has to be overwritten when the object is not an entity.
        if (error)
            *error = 1;
        return nullptr;
    }
    return obj->tio.entity;
}

Dwg_Object_Ref *dwg_find_tablehandle(Dwg_Data *dwg, const char *name, const char *table)
{
    if (!dwg || !dwg->storage || !name || !table || std::strcmp(table, "LAYER") != 0)
        return nullptr;
    // Compares names without regard to ASCII case and takes the first match in order of creation.
    // Each successful call allocates a new reference in the document's storage.
    for (Dwg_Object *o : dwg->storage->createdTableEntries)
        if (o->fixedtype == DWG_TYPE_LAYER && equalsIgnoringAsciiCase(o->tio.object->tio.LAYER->name, name))
            return dwg_add_handleref(dwg, 5, o->handle.value, o);
    return nullptr;
}

Dwg_Object_Ref *dwg_add_handleref(Dwg_Data *dwg, uint8_t code, uint64_t absref, const Dwg_Object *obj)
{
    if (!dwg || !dwg->storage)
        return nullptr;
    auto *ref = dwg->storage->make<Dwg_Object_Ref>();
    ref->handleref = {code, absref};
    ref->absolute_ref = absref;
    // Without an object the handle is looked up among the created ones; if it is unknown, the
    // reference keeps its number and obj stays null.
    ref->obj = const_cast<Dwg_Object *>(obj ? obj : createdObject(dwg, absref));
    return ref;
}

// The output release comes from dat->version. The file must already be open for writing and stays
// open for the caller to close.
int dwg_write_dxf(Bit_Chain *dat, Dwg_Data *dwg)
{
    if (!dat || !dat->fh || !dwg || !dwg->storage || !dwg_model_space_object(dwg))
        return DWG_ERR_INVALIDDWG;
    Writer writer(*dwg, dat->version);
    if (!writer.knownRelease())
        return DWG_ERR_NOTYETSUPPORTED | DWG_ERR_INVALIDDWG;
    // The text is complete before writing starts, so an unsupported release leaves the file
    // untouched. The flush makes errors held back by buffering show up in the return value.
    const std::string text = writer.run();
    if (std::fwrite(text.data(), 1, text.size(), dat->fh) != text.size() || std::fflush(dat->fh) != 0)
        return DWG_ERR_IOERROR;
    return 0;
}
