#!/usr/bin/env python3
"""A list bound to an SQLite statement, from outside: hxhost serves a page whose list is bound to
a declared statement, and each request of a table (a sort on each column in both orders, the
first, a middle and the last page, a page past the end, hostile LVSort, LVOrder and LVPage) must
show exactly the rows that the same query gives through Python's sqlite3 module. The Next and
Previous links, which carry the boundary row, must show the pages that LVPage alone shows.

    bound_list_test.py HXHOST
"""
import html.parser
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

PAGE_SIZE = 10
COLUMNS = ["name", "version", "size", "id"]  # as bound; the first three are declared sortable
SORTABLE = 3

SQL = "SELECT id, name, version, size FROM packages WHERE section = ?"
STATEMENTS = """return {t = {list = {
  sql = "%s",
  sort = {"name", "version", "size"},
  key = "id"}}}
""" % SQL

PAGE = """
local list = Server.CreateObject("HXLIST.ASPListView")
list.EncodeTexts = true
list.View = 3
list.Markup = 0
list.AllowSorting = true
list.AllowPaging = true
list.PageSize = %d
list.Bind(Server.Database("t"):Run("list", "s"), {
  {Field = "name", Text = "Name"}, {Field = "version", Text = "Version"},
  {Field = "size", Text = "Size"}, {Field = "id", Text = "Id"}})
list.Show()
""" % PAGE_SIZE


def make_database(path):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE packages (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
               " version TEXT NOT NULL, size INTEGER NOT NULL, section TEXT NOT NULL)")
    rows = []
    for i in range(1, 138):
        # Repeated sizes and versions, so the key decides; names that markup must encode.
        name = ["pkg-%03d" % ((i * 37) % 211), "a<b>&%d" % i, "q\"'%d" % i, "Zed%d" % i][i % 4]
        rows.append((name, "1.%d" % (i % 7), (i * 13) % 17, "s" if i % 9 else "other"))
    db.executemany("INSERT INTO packages (name, version, size, section) VALUES (?, ?, ?, ?)", rows)
    db.execute("CREATE INDEX packages_size ON packages (section, size)")
    db.commit()
    return db


class Cells(html.parser.HTMLParser):
    """The list's body rows (the texts of each <TR>'s cells after the header row) and the
    pager's links by their words."""

    def __init__(self):
        super().__init__()
        self.rows, self.links = [], {}
        self.row, self.cell, self.href, self.link_text = None, None, None, None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            # The header row has a colour of its own; the rows of items have none.
            self.row = None if dict(attrs).get("bgcolor") else []
        elif tag == "td" and self.row is not None:
            self.cell = ""
        elif tag == "a":
            self.href, self.link_text = dict(attrs).get("href"), ""

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.row.append(self.cell.replace("\xa0", " ").strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            if len(self.row) == len(COLUMNS):
                self.rows.append(self.row)
            self.row = None
        elif tag == "a" and self.href is not None:
            self.links[self.link_text.strip()] = self.href
            self.href = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        if self.href is not None:
            self.link_text += data


def expected_rows(db, sort, order, page):
    """The rows the request should show, by the list's rules and Python's sqlite3."""
    column = int(sort) if sort.isdigit() and len(sort) <= 9 else None
    descending = {"": False, "A": False, "D": True}.get(order)
    if column is None or column >= SORTABLE or descending is None:
        column, descending = None, False
    total = db.execute("SELECT count(*) FROM (%s)" % SQL, ("s",)).fetchone()[0]
    pages = max(1, -(-total // PAGE_SIZE))
    shown = min(max(int(page[:12]), 1), pages) if page.isdigit() else 1
    offset = (shown - 1) * PAGE_SIZE
    if column is None:
        rows = db.execute(SQL, ("s",)).fetchall()[offset:offset + PAGE_SIZE]
    else:
        direction = "DESC" if descending else "ASC"
        rows = db.execute("SELECT * FROM (%s) ORDER BY %s %s, id %s LIMIT ? OFFSET ?" %
                          (SQL, COLUMNS[column], direction, direction),
                          ("s", PAGE_SIZE, offset)).fetchall()
    return [[str(r[1]), str(r[2]), str(r[3]), str(r[0])] for r in rows], pages


def main():
    host = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="hx-bound-list-")
    process = None
    failures = []
    try:
        db = make_database(os.path.join(folder, "t.db"))
        site = os.path.join(folder, "site")
        os.mkdir(site)
        with open(os.path.join(site, "_sql.lua"), "w") as f:
            f.write(STATEMENTS)
        with open(os.path.join(site, "list.lua"), "w") as f:
            f.write(PAGE)
        out = open(os.path.join(folder, "out"), "w+")
        process = subprocess.Popen([host, "--port", "0", "--site", site, "--show-errors",
                                    "--database", "t=sqlite:" + os.path.join(folder, "t.db")],
                                   stdout=out, stderr=subprocess.STDOUT)
        base = None
        for _ in range(200):
            out.seek(0)
            found = re.search(r"serving (http://127\.0\.0\.1:\d+/)", out.read())
            if found:
                base = found.group(1)
                break
            time.sleep(0.05)
        if not base:
            out.seek(0)
            sys.exit("FAIL: hxhost did not start:\n" + out.read())

        def get(query):
            with urllib.request.urlopen(base + "list?" + query) as answer:
                parsed = Cells()
                parsed.feed(answer.read().decode("utf-8"))
                return parsed

        total = db.execute("SELECT count(*) FROM (%s)" % SQL, ("s",)).fetchone()[0]
        last = str(-(-total // PAGE_SIZE))
        middle = str(int(last) // 2)
        cases = []
        for sort in ["0", "1", "2"]:
            for order in ["A", "D"]:
                for page in ["1", middle, last, "999"]:
                    cases.append((sort, order, page))
        cases += [("", "", "1"), ("", "", middle), ("3", "A", "2"),  # id is not sortable
                  ("1;DROP TABLE packages", "A", "2"), ("0", "name--", "2"), ("'", "'", "'"),
                  ("0", "D", "-1"), ("0", "A", "0"), ("2", "D", "99999999999999999999"),
                  ("0 ", "A", "2"), ("0", "a", "2"), ("99", "D", "3"), ("2", "D", "2 OR 1=1")]
        for sort, order, page in cases:
            query = urllib.parse.urlencode({"LVSort": sort, "LVOrder": order, "LVPage": page})
            rows, _ = expected_rows(db, sort, order, page)
            shown = get(query).rows
            if shown != rows:
                failures.append("%s: shows %s, sqlite3 gives %s" % (query, shown, rows))

        # Next from each page, and Previous back, as LVPage alone gives them.
        for sort, order in [("0", "A"), ("2", "D"), ("1", "A")]:
            query = urllib.parse.urlencode({"LVSort": sort, "LVOrder": order, "LVPage": middle})
            parsed = get(query)
            for word, step in [("Next", 1), ("Previous", -1)]:
                href = parsed.links.get(word)
                if not href:
                    failures.append("%s: no %s link among %s" % (query, word, parsed.links))
                    continue
                turned = get(urllib.parse.urlsplit(href).query).rows
                rows, _ = expected_rows(db, sort, order, str(int(middle) + step))
                if turned != rows:
                    failures.append("%s then %s (%s): shows %s, sqlite3 gives %s" %
                                    (query, word, href, turned, rows))
        # A boundary that is not one the source wrote for this sort is no boundary: LVPage gives
        # the page.
        foreign = urllib.parse.parse_qs(urllib.parse.urlsplit(get(urllib.parse.urlencode(
            {"LVSort": "0", "LVOrder": "A", "LVPage": "2"})).links["Next"]).query)["LVAfter"][0]
        for after in [foreign, "1;DROP TABLE packages", "2.d.i99.i999999",
                      "0.a.t" + "41" * 400 + ".i1", "'", ""]:
            for key in ["LVAfter", "LVBefore"]:
                query = urllib.parse.urlencode({"LVSort": "2", "LVOrder": "A", "LVPage": "3",
                                                key: after})
                rows, _ = expected_rows(db, "2", "A", "3")
                shown = get(query).rows
                if shown != rows:
                    failures.append("%s: shows %s, sqlite3 gives %s" % (query[:200], shown, rows))
        tables = db.execute("SELECT count(*) FROM packages").fetchone()[0]
        if tables != 137:
            failures.append("the table holds %d rows after the requests" % tables)
    finally:
        if process:
            process.terminate()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("ok: every request shows the rows sqlite3 gives")


if __name__ == "__main__":
    main()
