import vro

X = 500000  # far from everything the earlier runs drew
draw, inspect = vro.ops.draw, vro.inspect
first = draw.line((X, X), (X + 100, X))
second = draw.line((X + 1000, X + 1000), (X + 1100, X + 1050))
title = draw.text((X + 10, X + 8), 'TITLE')
other = draw.text((X + 1000, X + 1060), 'SECOND')
for text in (title, other):
    text['FontSize'] = 0.1
items = [first, second, title, other]

clusters = inspect.clusters(of=items)
assert len(clusters) == 2, clusters
assert clusters[0]['texts'] == ['SECOND'] and clusters[1]['texts'] == ['TITLE'], clusters
texts = inspect.texts(of=items)
assert [t['text'] for t in texts] == ['SECOND', 'TITLE'], texts
assert abs(texts[1]['height'] - 2.54) <= 0.01, texts[1]
shape = inspect.geometry(of=[first])[0]
assert shape['kind'] == 'line' and tuple(map(tuple, shape['points'])) == ((X, X), (X + 100, X)), shape
xmin, ymin, xmax, ymax = inspect.extent(title)
assert xmax > X + 10 and ymin < X + 8, (xmin, ymin, xmax, ymax)
found = inspect.find(clusters[0]['bounds'], inside=True)
assert len(found) == 2, found
assert 'canvases' in inspect.overview()
print('inspect ok', len(clusters))
