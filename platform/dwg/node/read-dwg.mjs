// Reads one DWG drawing with LibreDWG and writes its model as one JSON
// document on standard output. Runs as a program of its own: it shares a
// process with the GPL-3.0 library, the worker that starts it does not.
// Exit status: 0 with {"error":code,"version":...,"entityObjects":n,"model":{...}}; 2 with
// {"error":code} when the read failed critically; 3 on a bad command line.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Dwg_Object_Type, LibreDwg } from '@mlightcad/libredwg-web';

const CRITICAL = 128;

// Handles and a few counts come as BigInt, which JSON has no form for.
function bigints(key, value) {
    return typeof value === 'bigint' ? value.toString() : value;
}

function fail(status, message) {
    process.stdout.write(JSON.stringify({ error: -1, message }) + '\n');
    process.exit(status);
}

// The text of a multileader in a drawing before release 2007: the library's
// model reads its 8-bit text as UTF-16, so it is read here from the record,
// in the drawing's code page. Null where there is none.
function multileaderText(entity) {
    const ctx = entity + libredwg.dwg_dynapi_entity_field_offset(entity, 'ctx');
    // The content is a text or a block in one place: only a text is read.
    if (!libredwg.dwg_dynapi_subclass_data(ctx, 'MLEADER_AnnotContext', 'has_content_txt'))
        return null;
    const content = ctx + libredwg.dwg_dynapi_subclass_field_offset('MLEADER_AnnotContext', 'content');
    const slot = content + libredwg.dwg_dynapi_subclass_field_offset('MLEADER_Content_MText', 'default_text');
    const heap = libredwg.HEAPU8;
    if (slot <= 0 || slot + 4 > heap.length)
        return null;
    const start = libredwg.HEAPU32[slot >> 2];
    if (start <= 0 || start >= heap.length)
        return null;
    let end = start;
    while (end < heap.length && heap[end] !== 0)
        end++;
    return libredwg.decoder.decode(heap.subarray(start, end));
}

// Fields the worker reads that the library's model leaves out or misreads,
// by entity handle (as the model writes handles: upper-case hexadecimal).
// How many entities the library read, so that a model with none of them
// (a conversion that dropped them all) is not taken for an empty drawing.
// Every block, an empty one too, has its BLOCK and ENDBLK markers.
function entityObjects(data) {
    const markers = [Dwg_Object_Type.DWG_TYPE_BLOCK, Dwg_Object_Type.DWG_TYPE_ENDBLK, Dwg_Object_Type.DWG_TYPE_SEQEND];
    let entities = 0;
    const count = libredwg.dwg_get_num_objects(data);
    for (let i = 0; i < count; i++) {
        const object = libredwg.dwg_get_object(data, i);
        if (object && libredwg.dwg_object_to_entity_tio(object) &&
            !markers.includes(libredwg.dwg_object_get_fixedtype(object)))
            entities++;
    }
    return entities;
}

function fieldsTheModelLeavesOut(data, eightBitText) {
    const additions = new Map();
    const count = libredwg.dwg_get_num_objects(data);
    for (let i = 0; i < count; i++) {
        const object = libredwg.dwg_get_object(data, i);
        if (!object)
            continue;
        const type = libredwg.dwg_object_get_fixedtype(object);
        const linearDimension = type === Dwg_Object_Type.DWG_TYPE_DIMENSION_LINEAR;
        const oldMultileader = eightBitText && type === Dwg_Object_Type.DWG_TYPE_MULTILEADER;
        if (!linearDimension && !oldMultileader)
            continue;
        const entity = libredwg.dwg_object_to_entity_tio(object);
        const handle = libredwg.dwg_object_get_handle_object(object);
        if (!entity || !handle)
            continue;
        const key = handle.value.toString(16).toUpperCase();
        if (linearDimension) {
            additions.set(key, { dimRotation: libredwg.dwg_dynapi_entity_data(entity, 'dim_rotation') });
        } else {
            const text = multileaderText(entity);
            if (text !== null)
                additions.set(key, { textContent: text });
        }
    }
    return additions;
}

if (process.argv.length !== 3)
    fail(3, 'usage: read-dwg.mjs <file.dwg>');

const here = dirname(fileURLToPath(import.meta.url));
const bytes = readFileSync(process.argv[2]);
const libredwg = await LibreDwg.create(join(here, 'node_modules/@mlightcad/libredwg-web/wasm/'));
libredwg.FS.writeFile('/input.dwg', new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length));
const result = libredwg.dwg_read_file('/input.dwg');
libredwg.FS.unlink('/input.dwg');
if (result.error >= CRITICAL) {
    if (result.data)
        libredwg.dwg_free(result.data);
    process.stdout.write(JSON.stringify({ error: result.error }) + '\n');
    process.exit(2);
}
const version = libredwg.dwg_get_version_type(result.data);
const model = libredwg.convert(result.data);
const additions = fieldsTheModelLeavesOut(result.data, version.hdr < 'AC1021');
const entities = entityObjects(result.data);
libredwg.dwg_free(result.data);
for (const block of model.tables?.BLOCK_RECORD?.entries ?? [])
    for (const entity of block.entities ?? [])
        if (additions.has(entity.handle))
            Object.assign(entity, additions.get(entity.handle));
// The worker reads entities through their block records; the flat list,
// the preview picture, the class list and the application records would
// only multiply the output.
delete model.entities;
delete model.thumbnailImage;
delete model.classes;
if (model.objects)
    delete model.objects.XRECORD;
process.stdout.write(JSON.stringify({ error: result.error, version, entityObjects: entities, model }, bigints));
process.stdout.write('\n');
