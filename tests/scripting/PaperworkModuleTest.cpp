// The vro.ops.paperwork submodule itself: where it and its class are
// registered, and the text arguments its signatures convert.
#include "InspectFixture.h"

#include <QTemporaryDir>

using namespace inspecttest;

namespace {

// The identity check on sys.modules means an import statement and attribute access yield the same
// module object. A failed assert raises in the script and so shows up as result.ok being false.
TEST(PaperworkModule, IsOneModuleUnderItsFullName)
{
    Plan p;
    const ScriptResult result = p.run(QStringLiteral(R"PY(
import sys
P = vro.ops.paperwork
assert P.__name__ == 'vro.ops.paperwork' and sys.modules['vro.ops.paperwork'] is P
assert P.__doc__.startswith('Paperwork content — data tags') and P.__doc__.endswith('Points and sizes are mm, plan Y up.')
assert isinstance(vro.ScheduleTable, type) and not hasattr(P, 'ScheduleTable')
for name in ('data_tag', 'tag_all', 'data_tag_style', 'title_block_part', 'title_block_layout', 'layout_slots',
             'set_layout_slots', 'assign_title_block', 'create_viewport', 'schedule_table'):
    assert callable(getattr(P, name)), name
assert callable(vro.library.export) and not hasattr(P, 'export')
)PY"));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
}

// A str parameter also takes bytes, read as UTF-8; anything else is refused
// before the call does anything.
TEST(PaperworkModule, TextParametersTakeStrOrUtf8Bytes)
{
    Plan p;
    p.begin();
    RectangleObject *box = p.rect(0, 0, 10, 10);
    // A second rectangle for the refused title_block_part call, since `box` has already been used
    // by the successful one.
    RectangleObject *other = p.rect(20, 0, 10, 10);
    p.end();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScriptResult result = p.run(QStringLiteral(R"PY(
P = vro.ops.paperwork
box, other, folder = doc.get(%1), doc.get(%2), '%3'
NAME = 'Fa\u00e7ade'
for given in (NAME, NAME.encode('utf-8')):
    made = (('Name', P.data_tag_style(given, attribute='Channel')),
            ('Name', P.title_block_layout(given, [])),
            ('Label', P.schedule_table(['@type'], name=given).object['ScheduleLink']))
    for key, obj in made:
        assert obj[key] == NAME, (key, given, obj[key])
assert P.title_block_part([box], NAME.encode('utf-8'))['Name'] == NAME
t = P.schedule_table(['@type'])
t.to_csv((folder + '/bytes.csv').encode('utf-8'))
head = open(folder + '/bytes.csv', encoding='utf-8').readline().strip()
assert head == 'Object Type', head
for call in (lambda: P.data_tag_style(5, attribute='Channel'), lambda: P.title_block_layout(None, []),
             lambda: P.title_block_part([other], 1.5), lambda: P.schedule_table(['@type'], name=7),
             lambda: t.to_csv(3)):
    raises(TypeError, None, call)
)PY").arg(id(box), id(other), dir.path()));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
}

// Texts read inside a call take what the text parameters take, whole: a NUL
// byte does not end them, and anything that is no text is a cast failure.
TEST(PaperworkModule, TextsReadInTheBodyAreWholeUtf8)
{
    Plan p;
    // 'A\x00B' has three characters, so a conversion that stopped at the NUL would store just 'A'
    // and fail the comparison. The escape is decoded by Python, which keeps a real NUL out of the
    // script source. Bad values raise RuntimeError here, not the TypeError of the signature
    // parameters, because the cast happens once the call is under way.
    const ScriptResult result = p.run(QStringLiteral(R"PY(
P = vro.ops.paperwork
cases = (('Lighting', 'Lighting'), (b'Fa\xc3\xa7ade', 'Fa\u00e7ade'), (bytearray(b'Rig'), 'Rig'),
         (b'A\x00B', 'A\x00B'), ('A\x00B', 'A\x00B'))
for given, stored in cases:
    style = P.data_tag_style('S', attribute=given, applies_to=given, font=given)
    assert style['TagAppliesTo'] == stored, (given, style['TagAppliesTo'])
    t = P.schedule_table(['@type'], filter=given, group=given)
    definition = t.object['ScheduleLink']
    assert definition['ScheduleFilterExpr'] == stored, (given, definition['ScheduleFilterExpr'])
    assert definition['ScheduleGroupKey'] == stored, (given, definition['ScheduleGroupKey'])
for bad in (5, 1.5, object()):
    raises(RuntimeError, None, lambda: P.data_tag_style('S', attribute='x', applies_to=bad))
    raises(RuntimeError, None, lambda: P.schedule_table(['@type'], filter=bad))
)PY"));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
}

} // namespace
