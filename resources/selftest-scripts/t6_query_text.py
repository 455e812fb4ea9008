doc = vro.doc()
a = vro.ops.draw.rectangle((0, 0), (100, 100))
a.name = 'Box Corner A'
b = vro.ops.draw.rectangle((200, 0), (300, 100))
b.name = 'Box Corner B'
s = vro.ops.draw.circle((0, 500), 50)
s.name = 'Spacer 1'
assert set(doc.objects(name='Box Corner*')) == {a, b}
assert set(doc.objects(name='Box Corner*', type='Rectangle')) == {a, b}
assert list(doc.objects(name='Spacer*')) == [s]
assert vro.ops.draw.text((0, 0), 'PLAN', size_mm=200) is not None
print('T6 ok')
