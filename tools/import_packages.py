#!/usr/bin/env python3
"""Builds the demo's package database: the package index apt keeps for the archive
(/var/lib/apt/lists/*_Packages*, public data on the distribution's packages, not what this
machine has installed) imported into SQLite, or a small generated table when apt has no lists.

    python3 tools/import_packages.py OUT.db [LISTS_FOLDER]

The Packages page (site/packages.lua) reads it through the statements of site/_sql.lua. A
compressed list is read through apt-helper cat-file, which knows every compression apt uses.
"""
import glob
import os
import sqlite3
import subprocess
import sys

SCHEMA = """
CREATE TABLE packages (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  version TEXT NOT NULL,
  section TEXT NOT NULL,
  size INTEGER NOT NULL,          -- installed size, KiB
  architecture TEXT NOT NULL,
  priority TEXT NOT NULL,
  maintainer TEXT NOT NULL,
  homepage TEXT NOT NULL,
  depends TEXT NOT NULL,
  summary TEXT NOT NULL,
  description TEXT NOT NULL
);
-- Each sortable column of a section's list leads an index after the section, so a page turned
-- by its boundary row starts where the index does (every SQLite index ends in the rowid).
CREATE INDEX packages_section_name ON packages (section, name);
CREATE INDEX packages_section_version ON packages (section, version);
CREATE INDEX packages_section_size ON packages (section, size);
CREATE TABLE sections (
  name TEXT PRIMARY KEY,
  component TEXT NOT NULL,
  packages INTEGER NOT NULL
);
"""


def list_files(folder):
    return sorted(f for f in glob.glob(os.path.join(folder, "*_Packages*"))
                  if not f.endswith(".diff_Index"))


def read_list(path):
    if path.endswith("_Packages"):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    done = subprocess.run(["/usr/lib/apt/apt-helper", "cat-file", path],
                          capture_output=True, check=True)
    return done.stdout.decode("utf-8", errors="replace")


def stanzas(text):
    """Each package's fields; a continuation line (a leading blank) joins its field."""
    fields, last = {}, None
    for line in text.split("\n"):
        if not line.strip():
            if fields:
                yield fields
            fields, last = {}, None
        elif line[0] in " \t" and last:
            fields[last] += "\n" + (line[1:] if line[1:] != "." else "")
        elif ":" in line:
            last, _, value = line.partition(":")
            fields[last] = value.strip()
    if fields:
        yield fields


def row_of(fields):
    summary, _, description = fields.get("Description", "").partition("\n")
    try:
        size = int(fields.get("Installed-Size", "0"))
    except ValueError:
        size = 0
    return (fields["Package"], fields.get("Version", ""), fields.get("Section", "misc"), size,
            fields.get("Architecture", ""), fields.get("Priority", ""),
            fields.get("Maintainer", ""), fields.get("Homepage", ""), fields.get("Depends", ""),
            summary, description)


def generated_rows():
    """A small table of made-up packages, for a machine whose apt has no lists."""
    sections = ["admin", "devel", "doc", "games", "libs", "net", "contrib/utils"]
    for i in range(420):
        section = sections[i % len(sections)]
        yield ("demo-package-%03d" % i, "1.%d-%d" % (i % 13, i % 3 + 1), section,
               (i * 7919) % 50000 + 4, "amd64" if i % 4 else "all", "optional",
               "Demo Maintainers <demo@example.org>", "https://example.org/%d" % i,
               "libc6 (>= 2.36)" if i % 2 else "", "Generated package number %d" % i,
               "A package made up for the demo when apt has no lists.\n<b>Not</b> real.")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else "/var/lib/apt/lists"
    packages = {}
    for path in list_files(folder):
        try:
            text = read_list(path)
        except (OSError, subprocess.CalledProcessError) as failure:
            print("import_packages: %s left out: %s" % (path, failure), file=sys.stderr)
            continue
        # Files sort bookworm before bookworm-security and -updates, whose versions win.
        for fields in stanzas(text):
            if "Package" in fields:
                packages[fields["Package"]] = row_of(fields)
    rows = list(packages.values()) or list(generated_rows())
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    partial = out + ".partial"
    if os.path.exists(partial):
        os.remove(partial)
    db = sqlite3.connect(partial)
    db.executescript(SCHEMA)
    db.executemany("INSERT INTO packages (name, version, section, size, architecture, priority,"
                   " maintainer, homepage, depends, summary, description)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", sorted(rows))
    db.execute("INSERT INTO sections (name, component, packages)"
               " SELECT section, CASE WHEN instr(section, '/') > 0"
               " THEN substr(section, 1, instr(section, '/') - 1) ELSE 'main' END, count(*)"
               " FROM packages GROUP BY section")
    db.commit()
    db.close()
    os.replace(partial, out)
    print("import_packages: %d packages into %s%s" %
          (len(rows), out, "" if packages else " (generated: apt has no lists)"))


if __name__ == "__main__":
    main()
