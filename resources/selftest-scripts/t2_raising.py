import vro

doc = vro.doc()
t2_rect.layer = doc.add_layer('T2 Temp')
vro.ops.draw.rectangle((2000, 0), (3000, 1000))
raise ValueError('T2 boom')
