import vro


class ProofTruss(vro.Tool):
    name = 'Proof Truss'
    toolset = 'Scripts'
    chord_snap = True
    chord_side = 'top'
    modes = [vro.InsertionMode('Library'), vro.InsertionMode('Straight')]
    options = [vro.NumberOption('length', 'Length', 2000.0),
               vro.BoolOption('insert_connections', 'Insert Connections', False)]


tool = ProofTruss()
tool_id = vro.register_tool(tool)
assert abs(tool.option('length') - 2000.0) < 1e-6, tool.option('length')
assert tool.option('insert_connections') is False, tool.option('insert_connections')
assert tool.option('nope') is None
assert tool.mode == 0 and tool.mode_name == 'Library', (tool.mode, tool.mode_name)
assert vro.unregister_tool(tool_id) is True
try:
    vro.ui.pick_library_item('Straight Truss')
except RuntimeError:
    pass
else:
    raise AssertionError('a library item was picked without a host')
print('proof tool support ok')
