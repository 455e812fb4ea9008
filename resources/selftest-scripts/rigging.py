import vro

doc = vro.doc()
start = len(doc.objects(type='RigMember'))
members = lambda: vro.count('RigMemberObject')
before = members()
truss = vro.ops.rigging.place_truss((0, 0), length=2000, connect=False)
assert truss.type == 'RigMember', truss.type
assert members() == before + 1, (members(), before)
faces = vro.snap.connection_faces()
assert len(faces) == 2, faces
face = vro.snap.truss_face(faces[0]['point'])
assert face is not None and face['member'] == truss, face
second = vro.ops.rigging.place_truss(faces[0]['point'], length=2000, connect=True)
assert second.type == 'RigMember', second.type
assert members() == before + 2, (members(), before)
hoist = vro.ops.rigging.place_hoist((0, 0), insert_height=6000)
assert hoist.type == 'Hoist', hoist.type
try:
    vro.library.search('x')
except RuntimeError:
    pass
else:
    raise AssertionError('library search ran without a host')
print('rigging ok', members() - before, vro.count('HoistObject'))
