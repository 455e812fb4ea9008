import vro

lighting = vro.ops.lighting
fixtures = lighting.fixtures()
assert len(fixtures) == 3, fixtures
assert lighting.patch(1, 1)
addresses = sorted(f['address'] for f in fixtures)
assert addresses == [1, 9, 17], addresses
assert all(f['universe'] == 1 for f in fixtures), [f['universe'] for f in fixtures]
assert lighting.number_channels(1)
channels = sorted(f['channel'] for f in fixtures)
assert channels == [1, 2, 3], channels
try:
    lighting.place_fixture(('global', 'x'), (0, 0))
except RuntimeError:
    pass
else:
    raise AssertionError('a fixture was placed without a host')
decks = vro.count('StageObject')
deck = vro.ops.staging.place_deck((0, 0), width=4000, depth=2000)
assert deck.type == 'Stage', deck.type
assert vro.count('StageObject') == decks + 1
print('lighting/staging ok', addresses)
