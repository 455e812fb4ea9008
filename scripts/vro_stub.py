"""The name skeleton of the vro module's type stub.

resources/scripting-docs/vro.pyi must name exactly what the live module
offers. This file runs inside the embedded interpreter, where `vro` can be
imported (a plain python3 has no vro): the scripting-docs suite executes it
to compare the stub with the live module, and writes the live skeleton into
its build folder as vro.pyi.live whenever they differ. To bring the stub in
step, copy that file over resources/scripting-docs/vro.pyi and keep any
hand-written lines still wanted, or run this file from Tarnwick's Python
console: exec(open('scripts/vro_stub.py').read()); write_skeleton('vro.pyi').

Submodules are written as classes (a single stub file cannot declare
submodules), so names compare as dotted paths: ops.rigging.place_truss.
"""
import ast
import inspect
import types

HEADER = '''"""Type stub for the vro module (VRO Quillet's embedded Python API).

Generated from the live module by scripts/vro_stub.py. Submodules are
written as classes; call them as modules: vro.ops.rigging.place_truss(...).
Units: mm, plan Y up, Z up, degrees counter-clockwise.
"""
from typing import Any
'''

_PLAIN = set(dir(object))


def _public(obj):
    return sorted(n for n in dir(obj) if not n.startswith('_'))


def _members(obj):
    for name in _public(obj):
        try:
            yield name, getattr(obj, name)
        except Exception:
            continue


def _ours(module):
    return isinstance(module, types.ModuleType) and module.__name__.split('.')[0] == 'vro'


def _class_members(cls):
    inherited = set()
    for base in cls.__mro__[1:]:
        if base.__module__ in ('builtins', 'pybind11_builtins'):
            inherited.update(dir(base))
    return [(n, v) for n, v in _members(cls) if n not in inherited or n in cls.__dict__]


def live_names(module):
    """Every public dotted name of the module, its submodules and classes."""
    names = set()
    seen = set()

    def walk_class(cls, path, depth):
        for name, value in _class_members(cls):
            names.add(path + '.' + name)
            if inspect.isclass(value) and depth < 2 and id(value) not in seen:
                seen.add(id(value))
                walk_class(value, path + '.' + name, depth + 1)

    def walk_module(mod, prefix):
        for name, value in _members(mod):
            if isinstance(value, types.ModuleType):
                if not _ours(value):
                    continue  # a standard module the help imports
                names.add(prefix + name)
                if id(value) not in seen:
                    seen.add(id(value))
                    walk_module(value, prefix + name + '.')
            elif inspect.isclass(value):
                names.add(prefix + name)
                walk_class(value, prefix + name, 0)
            else:
                names.add(prefix + name)

    walk_module(module, '')
    return names


def stub_names(text):
    """Every dotted name the stub defines; a class written with a base of the
    stub has the base's members too."""
    names = set()
    tree = ast.parse(text)
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}

    def inherited(node, depth=0):
        members = []
        for base in node.bases:
            if isinstance(base, ast.Name) and base.id in classes and depth < 8:
                parent = classes[base.id]
                members += parent.body + inherited(parent, depth + 1)
        return members

    def walk(body, prefix):
        for node in body:
            if isinstance(node, ast.ClassDef):
                names.add(prefix + node.name)
                walk(node.body + inherited(node), prefix + node.name + '.')
            elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
                names.add(prefix + node.name)
            elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
                names.add(prefix + node.target.id)
            elif isinstance(node, ast.Assign):
                for target in node.targets:
                    if isinstance(target, ast.Name):
                        names.add(prefix + target.id)

    walk(tree.body, '')
    return {n for n in names if not n.split('.')[-1].startswith('_')}


def _summary(value, name):
    lines = [l.strip() for l in (inspect.getdoc(value) or '').splitlines()]
    if lines and lines[0].startswith(name + '('):
        lines = lines[1:]
    lines = [l for l in lines if l]
    return lines[0] if lines else ''


def _signature(value, name, method):
    doc = (inspect.getdoc(value) or '').splitlines()
    candidates = []
    if doc and doc[0].startswith(name + '('):
        candidates.append(doc[0].strip())
    try:
        candidates.append(name + str(inspect.signature(value)))
    except (TypeError, ValueError):
        pass
    candidates.append(name + ('(self, *args: Any, **kwargs: Any) -> Any' if method else '(*args: Any, **kwargs: Any) -> Any'))
    for line in candidates:
        source = 'def ' + line + ': ...'
        try:
            ast.parse(source)
            return source
        except SyntaxError:
            continue
    return 'def ' + candidates[-1] + ': ...'


def _emit_def(out, pad, value, name, method, static):
    summary = _summary(value, name)
    if static:
        out.append(pad + '@staticmethod')
    out.append(pad + _signature(value, name, method and not static))
    if summary:
        out[-1] = out[-1][:-len(' ...')]
        out.append(pad + '    ' + repr(summary))


def _vro_base(cls):
    for base in cls.__mro__[1:]:
        if base.__module__.split('.')[0] == 'vro' and base.__name__ != cls.__name__:
            return base
    return None


def _emit_class(out, pad, cls, name, depth):
    base = _vro_base(cls) if not pad else None
    out.append(pad + 'class ' + name + ('(' + base.__name__ + ')' if base else '') + ':')
    summary = _summary(cls, name)
    if summary:
        out.append(pad + '    ' + repr(summary))
    # Members the base offers alike are written once, on the base.
    shared = {n for n, _ in _class_members(base)} if base else set()
    body = 0
    for member, value in _class_members(cls):
        if member in shared and member not in cls.__dict__:
            continue
        body += 1
        raw = inspect.getattr_static(cls, member, None)
        if isinstance(raw, property) or type(raw).__name__ == 'property':
            out.append(pad + '    ' + member + ': Any')
        elif inspect.isclass(value) and depth < 2:
            _emit_class(out, pad + '    ', value, member, depth + 1)
        elif callable(value):
            static = isinstance(raw, staticmethod) or type(raw).__name__ == 'builtin_function_or_method'
            _emit_def(out, pad + '    ', value, member, True, static)
        else:
            out.append(pad + '    ' + member + ': Any')
    if not body and not summary:
        out.append(pad + '    ...')


def _emit_module(out, pad, module, nested):
    for name, value in _members(module):
        if isinstance(value, types.ModuleType):
            if not _ours(value):
                continue
            out.append('')
            out.append(pad + 'class ' + name + ':  # submodule')
            summary = _summary(value, name)
            if summary:
                out.append(pad + '    ' + repr(summary))
            before = len(out)
            _emit_module(out, pad + '    ', value, True)
            if len(out) == before and not summary:
                out.append(pad + '    ...')
        elif inspect.isclass(value):
            out.append('')
            _emit_class(out, pad, value, name, 0)
        elif callable(value):
            if out[-1][:1].isspace() and not pad:
                out.append('')
            _emit_def(out, pad, value, name, False, nested)
        else:
            out.append(pad + name + ': ' + type(value).__name__)


def skeleton(module):
    out = [HEADER]
    _emit_module(out, '', module, False)
    return '\n'.join(out) + '\n'


def write_skeleton(path):
    import vro
    with open(path, 'w', encoding='utf-8') as f:
        f.write(skeleton(vro))
