// manifold-3d on the two spheres bench_MeshBooleanBench cuts (the same
// vertices and triangles, shared vertices indexed): prints one line per
// operation with the median time of its runs, the triangles and the volume.
// Usage: node sphere_boolean.mjs [triangles per sphere] [runs]
import Module from 'manifold-3d';

const triangles = Number(process.argv[2] ?? 10000);
const runs = Number(process.argv[3] ?? 5);
const wasm = await Module();
wasm.setup();
const { Manifold, Mesh } = wasm;

// As the C++ bench's sphere(): stacks of slices, poles shared.
function sphere(centre, r, slices) {
    const stacks = Math.floor(slices / 2);
    const verts = [];
    const index = new Map();
    const at = (i, j) => {
        const key = i === 0 ? 'n' : i === stacks ? 's' : `${i},${j % slices}`;
        let k = index.get(key);
        if (k === undefined) {
            const theta = Math.PI * i / stacks, phi = 2 * Math.PI * j / slices;
            verts.push(centre[0] + r * Math.sin(theta) * Math.cos(phi), centre[1] + r * Math.sin(theta) * Math.sin(phi),
                       centre[2] + r * Math.cos(theta));
            k = verts.length / 3 - 1;
            index.set(key, k);
        }
        return k;
    };
    const tris = [];
    for (let i = 0; i < stacks; ++i)
        for (let j = 0; j < slices; ++j) {
            const a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (i !== 0)
                tris.push(a, b, d);
            if (i !== stacks - 1)
                tris.push(b, c, d);
        }
    const mesh = new Mesh({ numProp: 3, vertProperties: new Float32Array(verts), triVerts: new Uint32Array(tris) });
    const m = new Manifold(mesh);
    if (m.status() !== 'NoError')
        throw new Error(`sphere is not a manifold: ${m.status()}`);
    return m;
}

const slices = Math.round(Math.sqrt(triangles));
const a = sphere([0, 0, 0], 1000, slices);
const b = sphere([500, 300, 200], 900, slices);
const ops = [['union', (x, y) => x.add(y)], ['intersection', (x, y) => x.intersect(y)],
             ['difference', (x, y) => x.subtract(y)]];
for (const [name, apply] of ops) {
    const times = [];
    let result = null;
    for (let i = 0; i < runs; ++i) {
        const start = process.hrtime.bigint();
        const r = apply(a, b);
        r.numTri(); // the operation is lazy: this evaluates it
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
        if (result)
            result.delete();
        result = r;
    }
    times.sort((x, y) => x - y);
    console.log(`${name} ${times[Math.floor(times.length / 2)].toFixed(2)} ms triangles ${result.numTri()} volume ${
        result.volume().toPrecision(12)} inputs ${a.numTri()} ${b.numTri()}`);
    result.delete();
}
