// The write side of our drawing model: a new, empty drawing, layers and
// model-space entities added one call at a time, and the whole drawing written
// as an ASCII DXF file. Records created here know their object: the generic
// lookups below work on them (and only on them).
#pragma once

#include "platform/dwg/dwg.h"

#include <cstdio>

// An output channel: the open file the writer puts the DXF text into, and the
// release to write.
struct Bit_Chain {
    unsigned char *chain = nullptr;
    size_t size = 0;
    size_t byte = 0;
    unsigned char bit = 0;
    unsigned char opts = 0;
    DWG_VERSION_TYPE version = R_INVALID;
    DWG_VERSION_TYPE from_version = R_INVALID;
    std::FILE *fh = nullptr;
    int codepage = 0;
};

// A new drawing of the given release holding layer "0" and the model space;
// release it with dwg_free and then delete. Null when the release is not one
// the writer knows.
Dwg_Data *dwg_new_Document(DWG_VERSION_TYPE version, int imperial, int loglevel);
// The model space's block record object of a drawing made by dwg_new_Document.
Dwg_Object *dwg_model_space_object(Dwg_Data *dwg);

// A new layer, switched on, colour 7, default lineweight. Null for an empty name.
Dwg_Object_LAYER *dwg_add_LAYER(Dwg_Data *dwg, const char *name);

// Entities, added to the block record (the model space) at the end of its list.
Dwg_Entity_LINE *dwg_add_LINE(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *start, const dwg_point_3d *end);
Dwg_Entity_CIRCLE *dwg_add_CIRCLE(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *center, double radius);
Dwg_Entity_ARC *dwg_add_ARC(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *center, double radius,
                            double start_angle, double end_angle);
Dwg_Entity_LWPOLYLINE *dwg_add_LWPOLYLINE(Dwg_Object_BLOCK_HEADER *blkhdr, int num_pts2d, const dwg_point_2d *pts2d);
Dwg_Entity_ELLIPSE *dwg_add_ELLIPSE(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *center, double major_axis,
                                    double axis_ratio);
Dwg_Entity_POINT *dwg_add_POINT(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *pt);
Dwg_Entity_TEXT *dwg_add_TEXT(Dwg_Object_BLOCK_HEADER *blkhdr, const char *text_value, const dwg_point_3d *ins_pt,
                              double height);
Dwg_Entity_SOLID *dwg_add_SOLID(Dwg_Object_BLOCK_HEADER *blkhdr, const dwg_point_3d *pt1, const dwg_point_2d *pt2,
                                const dwg_point_2d *pt3, const dwg_point_2d *pt4);
// A hatch with one closed polyline path per boundary object (lightweight
// polylines made here); other objects are passed over. Only solid fills.
Dwg_Entity_HATCH *dwg_add_HATCH(Dwg_Object_BLOCK_HEADER *blkhdr, int pattern_type, const char *name,
                                bool is_associative, unsigned num_paths, Dwg_Object **pathobjs);

// A raster image placed at `ins_pt`, with a new image definition object
// naming `file_path`; the writer lists every definition in the drawing's
// image dictionary as "VRO_IMAGE_1", "VRO_IMAGE_2", ... in the order made.
Dwg_Entity_IMAGE *dwg_add_IMAGE(Dwg_Object_BLOCK_HEADER *blkhdr, const char *file_path, const dwg_point_3d *ins_pt,
                                double scale_f, double rotation);

// The object of a record made by this API; null (error 1) for null.
Dwg_Object *dwg_obj_generic_to_object(const void *obj, int *error);
// The common entity record of a typed entity made by this API.
Dwg_Object_Entity *dwg_ent_generic_parent(const void *ent, int *error);

// A reference to the entry of a table ("LAYER") named `name` (ASCII case
// ignored), or null.
Dwg_Object_Ref *dwg_find_tablehandle(Dwg_Data *dwg, const char *name, const char *table);
// A new reference owned by the drawing.
Dwg_Object_Ref *dwg_add_handleref(Dwg_Data *dwg, uint8_t code, uint64_t absref, const Dwg_Object *obj);

// Writes the drawing as ASCII DXF into dat->fh at dat->version. 0 on success;
// DWG_ERR_IOERROR when the file cannot take the text; DWG_ERR_INVALIDDWG for a
// drawing this API did not make.
int dwg_write_dxf(Bit_Chain *dat, Dwg_Data *dwg);
