import inspect
import vro

MODULES = ['', 'app', 'ops.draw', 'ops.rigging', 'ops.lighting', 'ops.staging', 'ops.transform', 'ops.align',
           'ops.dimension', 'ops.boolean', 'ops.pushpull', 'snap', 'library', 'ui']


def documented(name, doc):
    lines = (doc or '').strip().splitlines()
    if lines and lines[0].startswith(name.split('.')[-1] + '('):
        lines = lines[1:]
    return bool('\n'.join(lines).strip())


missing = []
for path in MODULES:
    module = vro
    for part in filter(None, path.split('.')):
        module = getattr(module, part)
    prefix = 'vro.' + path + '.' if path else 'vro.'
    for name in dir(module):
        if name.startswith('_'):
            continue
        value = getattr(module, name)
        if inspect.ismodule(value):
            continue
        if inspect.isclass(value):
            if not documented(name, value.__doc__):
                missing.append(prefix + name)
            if issubclass(value, BaseException):
                continue
            for member in dir(value):
                if member.startswith('_'):
                    continue
                attribute = inspect.getattr_static(value, member, None)
                doc = attribute.__doc__ if isinstance(attribute, property) else getattr(value, member, None).__doc__
                if not documented(member, doc):
                    missing.append(prefix + name + '.' + member)
        elif callable(value) and not documented(name, value.__doc__):
            missing.append(prefix + name)
print('undocumented:', ', '.join(missing) if missing else 'none')
assert not missing
