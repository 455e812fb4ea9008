import vro

doc = vro.doc()
sheet = doc.add_sheet('T9 Sheet')
with doc.on_canvas(sheet):
    vro.ops.draw.text((20, -20), 'HELLO')
copy = sheet.duplicate('T9 Copy')
assert doc.sheet('T9 Copy') == copy
texts = lambda s: len(doc.objects(type='Text', canvas=s))
assert texts(copy) >= max(1, texts(sheet)), (texts(copy), texts(sheet))
layouts = doc.objects(type='TitleBlockLayout')
assert len(layouts) >= 1
layout = layouts[0]
block = vro.ops.paperwork.assign_title_block(layout, sheet='T9 Sheet')
assert isinstance(block, vro.TitleBlock), block
block.refresh()
parts = [layout.part(slot) for slot in layout.slots]
assert any(part is not None and part.texts for part in parts), parts
print('T9 ok')
