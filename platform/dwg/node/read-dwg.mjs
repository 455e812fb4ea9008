// Reads one DWG drawing with LibreDWG and writes its model as one JSON
// document on standard output. Runs as a program of its own: it shares a
// process with the GPL-3.0 library, the worker that starts it does not.
// Exit status: 0 with {"error":code,"version":...,"model":{...}}; 2 with
// {"error":code} when the read failed critically; 3 on a bad command line.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { LibreDwg } from '@mlightcad/libredwg-web';

const CRITICAL = 128;

// Handles and a few counts come as BigInt, which JSON has no form for.
function bigints(key, value) {
    return typeof value === 'bigint' ? value.toString() : value;
}

function fail(status, message) {
    process.stdout.write(JSON.stringify({ error: -1, message }) + '\n');
    process.exit(status);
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
libredwg.dwg_free(result.data);
// The worker reads entities through their block records; the flat list,
// the preview picture, the class list and the application records would
// only multiply the output.
delete model.entities;
delete model.thumbnailImage;
delete model.classes;
if (model.objects)
    delete model.objects.XRECORD;
process.stdout.write(JSON.stringify({ error: result.error, version, model }, bigints));
process.stdout.write('\n');
