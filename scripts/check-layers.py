#!/usr/bin/env python3
"""Fails when an include runs back up the layers: libs <- platform <- skelda <- src, and inside src
core <- widgets, backend, sync <- api, screens <- app <- probes <- main. Tests count as their folder;
test helpers under tools/ may be used by any test."""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
os.chdir(root)

# Rank of every include root; a file may include only what ranks strictly lower, or its own group.
ranks = {}
for group, base, rank in (('libs', 'libs', 0), ('platform', 'platform', 1), ('tools', 'tools', 1)):
    for name in os.listdir(base):
        inc = os.path.join(base, name, 'include')
        if os.path.isdir(inc):
            for top in os.listdir(inc):
                ranks[top] = (group, rank)
ranks['skelda'] = ('skelda', 2)
src_ranks = {'library': 0, 'actions': 0, 'stores': 0, 'search': 0, 'widgets': 1, 'backend': 1, 'sync': 1,
             'api': 2, 'screens': 2, 'app': 3, 'probes': 4, 'main': 5}
core = {'library', 'actions', 'stores', 'search'}


def owner(path):
    parts = path.split(os.sep)
    if parts[0] == 'src' and len(parts) > 2:
        return ('src', parts[1])
    if parts[0] in ('libs', 'platform'):
        return (parts[0], None)
    if parts[0] == 'skelda':
        return ('skelda', None)
    return (None, None)


def allowed(frm_path, frm, top):
    layer, folder = frm
    if top in src_ranks:
        if layer != 'src':
            return False
        if top == folder or (top in core and folder in core):
            return True
        return src_ranks[top] < src_ranks[folder]
    group, rank = ranks.get(top, (None, None))
    if group is None:
        return True  # system and third-party headers
    own = {'libs': 0, 'platform': 1, 'skelda': 2, 'src': 3}[layer]
    if group == 'tools':
        return True if '/tests/' in frm_path or frm_path.startswith(('tools/', 'bench/')) else False
    return rank < own or (group == layer)


include = re.compile(r'#\s*include\s*["<]([A-Za-z0-9_]+)/')
bad = []
for base in ('libs', 'platform', 'skelda', 'src'):
    for dirpath, _, files in os.walk(base):
        if 'node_modules' in dirpath:
            continue
        for name in files:
            if not name.endswith(('.cpp', '.hpp', '.h')):
                continue
            frm_path = os.path.join(dirpath, name)
            frm = owner(frm_path)
            if frm[0] is None:
                continue
            with open(frm_path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line.strip())
                    if m and not allowed(frm_path, frm, m.group(1)):
                        bad.append(f'{frm_path}:{number}: {line.strip()}')
for line in bad:
    print(line)
if bad:
    print(f'{len(bad)} include(s) run back up the layers')
    sys.exit(1)
