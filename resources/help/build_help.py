#!/usr/bin/env python3
"""Builds the help project from the user guide (docs/guide): one HTML page per Markdown page,
the pictures and the style sheet, and the Qt help project brenlow.qhp with its collection
project brenlow.qhcp, which qhelpgenerator turns into brenlow.qch and brenlow.qhc.

    build_help.py GUIDE_DIR OUT_DIR

The contents follow the nested link list of index.md. A page names the windows and dialogs it
describes in a first-line comment "<!-- keys: frmHelp frmAbout=关于 -->"; each key becomes a
keyword with that identifier, which the program looks up for F1, named by the page title or by
the name after "=". The page title and every second-level
heading become index entries."""
import html
import os
import re
import shutil
import struct
import sys

import markdown

NAMESPACE = "brenlow.guide"
FOLDER = "guide"
TITLE = "Brenlow 使用手册"

LINK_ITEM = re.compile(r"^(\s*)[-*] \[([^\]]+)\]\(([^)#]+\.md)\)")
KEYS = re.compile(r"<!--\s*keys:\s*([^>]*?)\s*-->")


def fail(text):
    sys.exit("build_help.py: " + text)


def read_toc(guide):
    """[(depth, title, page)] from the nested link list of index.md."""
    toc = []
    with open(os.path.join(guide, "index.md"), encoding="utf-8") as f:
        for line in f:
            m = LINK_ITEM.match(line)
            if m:
                toc.append((len(m.group(1).expandtabs(4)) // 2, m.group(2), m.group(3)))
    return toc


def convert(guide, page):
    with open(os.path.join(guide, page), encoding="utf-8") as f:
        text = f.read()
    keys = []
    m = KEYS.search(text)
    if m:
        keys = [tuple(k.split("=", 1)) if "=" in k else (k, None) for k in m.group(1).split()]
    md = markdown.Markdown(extensions=["tables", "toc", "fenced_code", "sane_lists"],
                           extension_configs={"toc": {"slugify": slug}})
    body = md.convert(text)
    # Links between the pages point at the Markdown sources, which read well in the repository.
    body = re.sub(r'href="([^"#:]+)\.md(#[^"]*)?"', r'href="\1.html\2"', body)
    body = body.replace('href="None"', 'href=""')
    # Cell borders as attributes: the help browser draws no CSS borders around cells.
    body = body.replace("<table>", '<table border="1" cellspacing="0" cellpadding="4">')
    title = None
    headings = []
    for level, anchor, name in re.findall(r'<h([12]) id="([^"]+)">(.*?)</h\1>', body):
        name = html.unescape(re.sub(r"<[^>]+>", "", name))
        if level == "1" and title is None:
            title = name
        elif level == "2":
            headings.append((name, anchor))
    if title is None:
        fail(page + ": no title (# heading)")
    for src in re.findall(r'<img [^>]*src="([^"]+)"', body):
        if not os.path.isfile(os.path.join(guide, src)):
            # Not fatal: the pictures are taken from a build of the program.
            print("build_help.py: %s: picture %s is missing (scripts/guide-screenshots.sh)"
                  % (page, src), file=sys.stderr)
    body = re.sub(r'<img ([^>]*)src="([^"]+)"', lambda m: fit_picture(guide, m), body)
    return title, keys, headings, body


def fit_picture(guide, match):
    """A window picture wider than the help window's page is shown narrower."""
    attrs, src = match.group(1), match.group(2)
    path = os.path.join(guide, src)
    head = b""
    if os.path.isfile(path):
        with open(path, "rb") as f:
            head = f.read(24)
    width = struct.unpack(">I", head[16:20])[0] if head[:8] == b"\x89PNG\r\n\x1a\n" else 0
    size = ' width="%d"' % MAX_PICTURE if width > MAX_PICTURE else ""
    return '<img %ssrc="%s"%s' % (attrs, src, size)


MAX_PICTURE = 640


def slug(value, separator):
    # Anchors the help browser and the repository both accept: h-<n> in page order.
    slug.n += 1
    return "h-%d" % slug.n


slug.n = 0

PAGE = """<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>{title}</title>
<style>
{style}</style></head>
<body>
{body}
</body></html>
"""


def main():
    if len(sys.argv) != 3:
        fail("usage: build_help.py GUIDE_DIR OUT_DIR")
    guide, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    toc = read_toc(guide)
    pages = ["index.md"] + [p for _, _, p in toc]
    if len(set(pages)) != len(pages):
        fail("a page is listed twice in index.md")
    unlisted = sorted(set(f for f in os.listdir(guide) if f.endswith(".md")) - set(pages)
                      - {"README.md"})
    if unlisted:
        fail("pages missing from index.md: " + ", ".join(unlisted))

    files = []
    # In each page: the help browser reads no linked style sheet.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "style.css"),
              encoding="utf-8") as f:
        style = f.read()
    images = os.path.join(guide, "images")
    if os.path.isdir(images):
        os.makedirs(os.path.join(out, "images"), exist_ok=True)
        for name in sorted(os.listdir(images)):
            if name.endswith(".png"):
                shutil.copyfile(os.path.join(images, name), os.path.join(out, "images", name))
                files.append("images/" + name)

    info = {}
    seen_keys = {}
    for page in pages:
        slug.n = 0
        title, keys, headings, body = convert(guide, page)
        for key, _ in keys:
            if key in seen_keys:
                fail("key %s on %s and %s" % (key, seen_keys[key], page))
            seen_keys[key] = page
        target = page[:-3] + ".html"
        with open(os.path.join(out, target), "w", encoding="utf-8") as f:
            f.write(PAGE.format(title=html.escape(title), style=style, body=body))
        files.append(target)
        info[page] = (title, keys, headings, target)

    def attr(text):
        return html.escape(text, quote=True)

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<QtHelpProject version="1.0">',
             "  <namespace>%s</namespace>" % NAMESPACE,
             "  <virtualFolder>%s</virtualFolder>" % FOLDER,
             "  <filterSection>", "    <toc>",
             '      <section title="%s" ref="index.html">' % attr(TITLE)]
    open_depths = []
    for i, (depth, _, page) in enumerate(toc):
        title, _, _, target = info[page]
        nxt = toc[i + 1][0] if i + 1 < len(toc) else -1
        indent = "        " + "  " * depth
        if nxt > depth:
            lines.append('%s<section title="%s" ref="%s">' % (indent, attr(title), target))
            open_depths.append(depth)
        else:
            lines.append('%s<section title="%s" ref="%s"/>' % (indent, attr(title), target))
            while open_depths and open_depths[-1] >= nxt:
                d = open_depths.pop()
                lines.append("        " + "  " * d + "</section>")
    lines += ["      </section>", "    </toc>", "    <keywords>"]
    # A heading that repeats a window's keyword name would list that word twice in the index.
    named = set()
    for page in pages:
        title, keys, _, _ = info[page]
        named.update(name or (title if i == 0 else None) for i, (_, name) in enumerate(keys))
    for page in pages:
        title, keys, headings, target = info[page]
        for i, (key, name) in enumerate(keys):
            name = name or (title if i == 0 else None)
            named = ' name="%s"' % attr(name) if name else ""
            lines.append('      <keyword%s id="%s" ref="%s"/>' % (named, attr(key), target))
        if not keys:
            lines.append('      <keyword name="%s" ref="%s"/>' % (attr(title), target))
        # The first page's headings ("目录") are no words to look up.
        for name, anchor in headings if page != "index.md" else []:
            if name in named:
                continue
            lines.append('      <keyword name="%s" ref="%s#%s"/>' % (attr(name), target, anchor))
    lines += ["    </keywords>", "    <files>"]
    lines += ["      <file>%s</file>" % attr(f) for f in files]
    lines += ["    </files>", "  </filterSection>", "</QtHelpProject>", ""]
    with open(os.path.join(out, "brenlow.qhp"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    with open(os.path.join(out, "brenlow.qhcp"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<QHelpCollectionProject version="1.0">\n'
                "  <docFiles>\n    <register>\n      <file>brenlow.qch</file>\n"
                "    </register>\n  </docFiles>\n</QHelpCollectionProject>\n")


if __name__ == "__main__":
    main()
