"""Writes ZIP archives and raw DEFLATE streams made by Python's own zipfile
and zlib into the folder given as the only argument, for the reader tests."""
import io
import os
import random
import sys
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def put(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


rng = random.Random(7)
text = b"".join(b"fixture %d pan tilt dimmer zoom\n" % rng.randrange(500) for _ in range(3000))
noise = bytes(rng.randrange(256) for _ in range(20000))
runs = b"A" * 70000 + b"BA" * 3000 + bytes(range(256)) * 8
payloads = {"text": text, "noise": noise, "runs": runs, "empty": b"", "one": b"x"}

# Raw streams: stored (level 0), fixed codes, dynamic codes; each with its source.
for pname, data in payloads.items():
    for kind, level, strategy in (("stored", 0, zlib.Z_DEFAULT_STRATEGY),
                                  ("fixed", 6, zlib.Z_FIXED),
                                  ("dynamic", 9, zlib.Z_DEFAULT_STRATEGY)):
        c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
        raw = c.compress(data) + c.flush()
        put("raw_%s_%s.deflate" % (kind, pname), raw)
    put("raw_%s.out" % pname, data)

# Several blocks: a full flush between parts makes a stored, empty block boundary.
c = zlib.compressobj(6, zlib.DEFLATED, -15)
multi = c.compress(text[:5000]) + c.flush(zlib.Z_FULL_FLUSH) + c.compress(runs[:9000]) + c.flush()
put("raw_multi.deflate", multi)
put("raw_multi.out", text[:5000] + runs[:9000])

# Archives.
def archive(name, entries, compression, comment=b""):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        for n, d in entries:
            z.writestr(n, d)
        z.comment = comment
    put(name, buf.getvalue())

entries = [("description.xml", text[:4000]), ("models/gltf/a.glb", noise), ("runs.bin", runs), ("empty.txt", b"")]
archive("stored.zip", entries, zipfile.ZIP_STORED)
archive("deflated.zip", entries, zipfile.ZIP_DEFLATED)
archive("comment65535.zip", entries[:1], zipfile.ZIP_DEFLATED, b"c" * 65535)


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.chunks = []

    def writable(self):
        return True

    def write(self, b):
        self.chunks.append(bytes(b))
        return len(b)


sink = Unseekable()
with zipfile.ZipFile(sink, "w", zipfile.ZIP_DEFLATED) as z:
    for n, d in entries:
        z.writestr(n, d)
put("descriptor.zip", b"".join(sink.chunks))

# 65536 entries make zipfile write the ZIP64 end records and 0xFFFF as count.
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
    for i in range(65536):
        z.writestr("e%d" % i, b"")
put("zip64.zip", buf.getvalue())
