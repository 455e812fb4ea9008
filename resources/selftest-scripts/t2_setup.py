import vro

doc = vro.doc()
t2_layer = doc.add_layer('T2 Base')
t2_rect = vro.ops.draw.rectangle((0, 0), (1000, 1000))
t2_rect.layer = t2_layer
