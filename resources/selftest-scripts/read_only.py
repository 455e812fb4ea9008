import vro

lines = [o for o in vro.doc().objects() if isinstance(o, vro.Line)]
for line in lines:
    line.bounds
if lines:
    first = lines[0]
    before = first['StrokeColor']
    first['StrokeColor'] = '#123456'
    first['StrokeColor'] = before
