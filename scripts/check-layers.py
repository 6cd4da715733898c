#!/usr/bin/env python3
"""Fails when a dependency runs against the link graph. Reads the graph a configured build wrote
(link-graph.json, see ambro_write_link_graph in cmake/Ambro.cmake) and checks that:
- links follow the layers libs <- platform <- skelda <- src, and only tests and benchmarks link the
  test helpers (tools/, and what tests/ and fuzz/ folders build);
- the links form no cycle: inside a layer, they are the order of the targets;
- a test links nothing built on its own folder: tests count as part of their folder;
- every include names a header of the including target or of one it links (or that one passes on),
  so the link graph states the real dependency. Tests may also use the test helpers of the folders
  they build on. Targets that share a folder (the kit's rooms) own the public headers below the
  folder they name ("headers"), and the private headers beside their sources; an include written
  relative to the including file or to its folder's src/ counts as well.

Usage: check-layers.py [source dir] [build dir, default <source dir>/build/asan]"""
import json, os, re, sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
build = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'build', 'asan'))
graph_path = os.path.join(build, 'link-graph.json')
if not os.path.isfile(graph_path):
    sys.exit(f'{graph_path} is missing: configure the build first (cmake --preset asan)')
with open(graph_path, encoding='utf-8') as f:
    graph = json.load(f)
os.chdir(root)
# Without the tests a build leaves out the targets that own half the files.
if 'ambro_test_main' not in graph:
    sys.exit(f'{graph_path} is of a build without the tests: configure the test build (cmake --preset asan)')

LAYERS = {'libs': 0, 'platform': 1, 'skelda': 2, 'src': 3}
SCANNED = ('libs', 'platform', 'skelda', 'src', 'tools')

by_folder = {}
for name, target in graph.items():
    by_folder.setdefault(target['folder'], set()).add(name)


def is_test_path(path):
    parts = path.split('/')
    return parts[0] in ('tools', 'bench') or 'tests' in parts or 'fuzz' in parts


def is_test_side(name):
    target = graph[name]
    if target['folder'].split('/')[0] in ('tools', 'bench'):
        return True
    return bool(target['sources']) and all(is_test_path(s) for s in target['sources'])


def layer(name):
    return LAYERS.get(graph[name]['folder'].split('/')[0])


def closure(start, edges):
    """`start` and every target reached from it over `edges` ('links' or 'public')."""
    seen, stack = set(), list(start)
    while stack:
        name = stack.pop()
        if name not in seen:
            seen.add(name)
            stack.extend(graph[name][edges])
    return seen


def reach(name):
    return closure(graph[name]['links'], 'links')


def production_targets(folder):
    return {n for n in by_folder.get(folder, ()) if not is_test_side(n)}


def folder_of(path):
    """The nearest folder of `path` that defines targets."""
    folder = os.path.dirname(path)
    while folder and folder not in by_folder:
        folder = os.path.dirname(folder)
    return folder


bad = []

# Links.
for name, target in sorted(graph.items()):
    own, test = layer(name), is_test_side(name)
    home = production_targets(target['folder'])
    for dep in target['links']:
        dep_layer = layer(dep)
        if is_test_side(dep) and not test:
            bad.append(f'{name} links the test helper {dep}')
        elif own is not None and dep_layer is not None and dep_layer > own:
            bad.append(f'{name} ({target["folder"]}) links {dep} ({graph[dep]["folder"]}): that runs back up the layers')
        elif test and dep_layer == own and not is_test_side(dep) and dep not in home and reach(dep) & home:
            bad.append(f'{name} links {dep}, which is built on {target["folder"]}: that runs back up the layers')

# Cycles.
state = {}


def visit(name, path):
    state[name] = 'open'
    for dep in graph[name]['links']:
        if state.get(dep) == 'open':
            bad.append('link cycle: ' + ' -> '.join(path[path.index(dep):] + [dep]))
        elif dep not in state:
            visit(dep, path + [dep])
    state[name] = 'done'


sys.setrecursionlimit(10000)
for name in sorted(graph):
    if name not in state:
        visit(name, [name])

# Includes. A source belongs to the targets that compile it; a header to those that compile a
# source beside it, else to the targets of the nearest folder that defines some.
compiled = {}
for name, target in graph.items():
    for source in target['sources']:
        compiled.setdefault(source, set()).add(name)
beside = {}
for source, names in compiled.items():
    beside.setdefault(os.path.dirname(source), set()).update(names)


header_homes = {target['headers']: name for name, target in graph.items() if target.get('headers')}


def owners(path):
    if path in compiled:
        return compiled[path]
    home = os.path.dirname(path)
    while home:
        if home in header_homes:
            return {header_homes[home]}
        home = os.path.dirname(home)
    if os.path.dirname(path) in beside:
        return beside[os.path.dirname(path)]
    # Files of targets this build leaves out (the benchmarks in the test build) are not checked.
    if not path.endswith(('.hpp', '.h')):
        return set()
    folder = folder_of(path)
    names = by_folder.get(folder, set()) if folder else set()
    matching = {n for n in names if is_test_side(n) == is_test_path(path)}
    return matching or names


visible_cache = {}


def visible(name):
    if name not in visible_cache:
        visible_cache[name] = {name} | closure(graph[name]['links'], 'public')
    return visible_cache[name]


def shares_test_helper(user, header):
    if not (is_test_side(user) and is_test_path(header)):
        return False
    below = production_targets(folder_of(header))
    return bool(below & (reach(user) | production_targets(graph[user]['folder'])))


# Where each include root lives: src/<root>/, skelda/include/<root>/ or <group>/<name>/include/<root>/.
include_bases = {}
for group in ('libs', 'platform', 'tools', 'skelda'):
    bases = [os.path.join(group, 'include')] if group == 'skelda' else \
        [os.path.join(group, n, 'include') for n in sorted(os.listdir(group))]
    for base in bases:
        if os.path.isdir(base):
            for top in os.listdir(base):
                include_bases.setdefault(top, []).append(base)
for top in os.listdir('src'):
    if os.path.isdir(os.path.join('src', top)):
        include_bases.setdefault(top, []).append('src')

include = re.compile(r'#\s*include\s*["<](([A-Za-z0-9_]+)/[^">]+)[">]')
relative_include = re.compile(r'#\s*include\s*"([^"]+)"')


def resolve(path, line):
    """The header of the tree an include line names, or None for system and third-party headers."""
    m = relative_include.match(line)
    if m:
        # Beside the including file, or below its folder's src/ (a target's private include root).
        folder = folder_of(path)
        for base in (os.path.dirname(path), os.path.join(folder, 'src') if folder else None):
            if base and os.path.isfile(os.path.join(base, m.group(1))):
                return os.path.normpath(os.path.join(base, m.group(1)))
    m = include.match(line)
    if not m:
        return None
    return next((os.path.join(b, m.group(1)) for b in include_bases.get(m.group(2), [])
                 if os.path.isfile(os.path.join(b, m.group(1)))), None)

for base in SCANNED:
    for dirpath, _, files in os.walk(base):
        if 'node_modules' in dirpath:
            continue
        for file_name in sorted(files):
            if not file_name.endswith(('.cpp', '.hpp', '.h')):
                continue
            path = os.path.join(dirpath, file_name)
            users = owners(path)
            if not users:
                continue
            # A header is fine when one of its users sees the include; a source needs all of them.
            is_header = path not in compiled
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    header = resolve(path, line.strip())
                    if header is None:
                        continue  # system and third-party headers
                    providers = owners(header)
                    seeing = [u for u in users if providers & visible(u) or shares_test_helper(u, header)]
                    if (is_header and seeing) or (not is_header and len(seeing) == len(users)):
                        continue
                    blind = sorted(set(users) - set(seeing))
                    bad.append(f'{path}:{number}: {line.strip()}: {", ".join(blind)} link(s) none of '
                               f'{", ".join(sorted(providers))}')

for line in bad:
    print(line)
if bad:
    print(f'{len(bad)} dependenc(ies) run against the link graph')
    sys.exit(1)
