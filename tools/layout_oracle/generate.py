#!/usr/bin/env python3
"""Lays the layout fixture trees out in headless Chromium and writes the expected rectangles.

Usage: generate.py [trees.txt] [expected.txt]   (defaults: beside this script)
Needs Debian's `chromium`; only for regenerating, the tests read the committed output.
"""
import html
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

ALIGN = {"start": "flex-start", "center": "center", "end": "flex-end", "stretch": "stretch"}
JUSTIFY = {"start": "flex-start", "center": "center", "end": "flex-end", "between": "space-between"}
DISPLAY = {"flex", "block", "grid", "none"}


class Node:
    def __init__(self, display, props, depth):
        self.display = display
        self.props = props
        self.depth = depth
        self.children = []


def parse(path):
    """Returns [(name, width, height, root)] from the shared tree description."""
    trees = []
    stack = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            tokens = line.split()
            if tokens[0] == "tree":
                trees.append([tokens[1], float(tokens[2]), float(tokens[3]), None])
                stack = []
                continue
            indent = len(line) - len(line.lstrip(" "))
            if indent % 2 or tokens[0] not in DISPLAY:
                sys.exit(f"{path}:{number}: bad node line")
            depth = indent // 2
            props = {}
            for token in tokens[1:]:
                key, _, value = token.partition("=")
                props[key] = value
            node = Node(tokens[0], props, depth)
            while stack and stack[-1].depth >= depth:
                stack.pop()
            if stack:
                stack[-1].children.append(node)
            elif trees[-1][3] is None:
                trees[-1][3] = node
            else:
                sys.exit(f"{path}:{number}: second root")
            stack.append(node)
    return trees


def length(value):
    if value == "auto":
        return "auto"
    if value.endswith("%"):
        return value
    return f"{float(value)}px"


def css(node):
    p = node.props
    out = ["box-sizing:border-box", "margin:0", "position:relative"]
    words = "words" in p
    out.append(f"display:{'flex' if words else node.display}")
    if words:
        out += ["flex-wrap:wrap", "align-content:flex-start"]
    if "dir" in p:
        out.append(f"flex-direction:{p['dir']}")
    if "wrap" in p:
        out.append("flex-wrap:wrap")
    for key, prop in (("grow", "flex-grow"), ("shrink", "flex-shrink")):
        if key in p:
            out.append(f"{prop}:{float(p[key])}")
    for key, prop in (("basis", "flex-basis"), ("w", "width"), ("h", "height"), ("minw", "min-width"),
                      ("minh", "min-height"), ("maxw", "max-width"), ("maxh", "max-height"),
                      ("left", "left"), ("top", "top"), ("right", "right"), ("bottom", "bottom")):
        if key in p:
            out.append(f"{prop}:{length(p[key])}")
    if "pad" in p:
        parts = [float(v) for v in p["pad"].split(",")]
        if len(parts) == 1:
            parts *= 4
        elif len(parts) == 2:
            parts = [parts[0], parts[1], parts[0], parts[1]]
        left, top, right, bottom = parts
        out.append(f"padding:{top}px {right}px {bottom}px {left}px")
    if "gap" in p:
        out.append(f"gap:{float(p['gap'])}px")
    if "cgap" in p:
        out.append(f"column-gap:{float(p['cgap'])}px")
    if "rgap" in p:
        out.append(f"row-gap:{float(p['rgap'])}px")
    if "align" in p:
        out.append(f"align-items:{ALIGN[p['align']]}")
    if "self" in p:
        out.append(f"align-self:{ALIGN[p['self']]}")
    if "justify" in p:
        out.append(f"justify-content:{JUSTIFY[p['justify']]}")
    if "abs" in p:
        out.append("position:absolute")
    if "inset" in p:
        v = length(p["inset"])
        out.append(f"top:{v};right:{v};bottom:{v};left:{v}")
    if "overflow" in p:
        out.append(f"overflow:{p['overflow']}")
    if "cols" in p:
        out.append(f"grid-template-columns:repeat(auto-fill,minmax({float(p['cols'])}px,1fr))")
    return ";".join(out)


def render(node, counter, tree_name):
    index = counter[0]
    counter[0] += 1
    attrs = f'data-t="{html.escape(tree_name)}" data-i="{index}"'
    if "content" in node.props:
        attrs += ' data-c="1"'
    inner = ""
    if "words" in node.props:
        line = float(node.props.get("line", "20"))
        for w in node.props["words"].split(","):
            inner += f'<span style="display:block;flex:none;width:{float(w)}px;height:{line}px"></span>'
    for child in node.children:
        inner += render(child, counter, tree_name)
    return f'<div {attrs} style="{css(node)}">{inner}</div>'


SCRIPT = """
<script>
const lines = [];
for (const el of document.querySelectorAll('[data-t]')) {
  const f = v => v.toFixed(4);
  if (el.getClientRects().length === 0) {  // display: none, or inside it
    lines.push(`${el.dataset.t} ${el.dataset.i} 0 0 0 0`);
    continue;
  }
  const r = el.getBoundingClientRect();
  const p = el.parentElement.getBoundingClientRect();
  lines.push(`${el.dataset.t} ${el.dataset.i} ${f(r.left - p.left)} ${f(r.top - p.top)} ${f(r.width)} ${f(r.height)}`);
  if (el.dataset.c) lines.push(`${el.dataset.t} ${el.dataset.i} content ${el.scrollWidth} ${el.scrollHeight}`);
}
document.getElementById('out').textContent = '\\n' + lines.join('\\n') + '\\n';
</script>
"""


def page(trees):
    body = []
    for name, width, height, root in trees:
        body.append(f'<div style="display:flow-root;position:relative;width:{width}px;height:{height}px">'
                    f'{render(root, [0], name)}</div>')
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
            "<body style='margin:0'>" + "".join(body) + "<pre id='out'></pre>" + SCRIPT + "</body></html>")


def main():
    trees_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "trees.txt")
    out_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "expected.txt")
    trees = parse(trees_path)
    with tempfile.TemporaryDirectory() as tmp:
        page_path = os.path.join(tmp, "trees.html")
        with open(page_path, "w", encoding="utf-8") as f:
            f.write(page(trees))
        dom = subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--window-size=2000,2000", f"--user-data-dir={os.path.join(tmp, 'profile')}",
             "--dump-dom", "file://" + page_path],
            check=True, capture_output=True, text=True, timeout=120).stdout
    match = re.search(r"<pre id=\"out\">(.*?)</pre>", dom, re.S)
    if not match or not match.group(1).strip():
        sys.exit("no measurements in the dumped page")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("# Generated by generate.py from trees.txt with headless Chromium; do not edit.\n")
        f.write("# tree node x y width height   (node = pre-order index, x/y relative to the parent)\n")
        f.write("# tree node content width height   (scrollWidth/scrollHeight)\n")
        f.write(html.unescape(match.group(1).strip()) + "\n")


if __name__ == "__main__":
    main()
