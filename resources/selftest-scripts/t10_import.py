import vro

doc = vro.doc()
r = vro.ops.draw.rectangle((0, 0), (10, 10))
assert r.source_file is None, r.source_file
try:
    doc.import_file('nonexistent.3ds')
    raise AssertionError('a headless import was accepted')
except (RuntimeError, ValueError, OSError):
    pass
print('T10 ok')
