#!/usr/bin/python3
"""Reads the CSV export back as a spreadsheet user would: every cell with Python's csv module,
every number with float(), the 56-bit figures against the journal's exact text, and (with
--spreadsheet) every number as Gnumeric's ssconvert reads it. Prints each fault; exits 1 on any.

usage: read_back_csv.py EXPORT_DIR JOURNAL [--spreadsheet]
"""
import csv
import gzip
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from fractions import Fraction

FILES = ["sessions.csv", "rolls.csv", "draws.csv", "bets.csv", "outcomes.csv"]
# Columns of words; every other column holds numbers only.
TEXT = {"table", "at", "started_at", "ended_at", "ended_how", "shooter", "kind", "name",
        "spot_name", "spots", "numbers"}
PLAIN = re.compile(r"-?[0-9]+(\.[0-9]+)?\Z")


def hex_fraction(text):
    """The exact value of a C hexadecimal float text ("0x8.8p+1")."""
    m = re.fullmatch(r"(-?)0x([0-9a-f]*)\.?([0-9a-f]*)p([+-]?[0-9]+)", text, re.I)
    digits = m.group(2) + m.group(3)
    value = Fraction(int(digits, 16)) * Fraction(2) ** (int(m.group(4)) - 4 * len(m.group(3)))
    return -value if m.group(1) else value


def main():
    folder, journal = sys.argv[1], sys.argv[2]
    spreadsheet = "--spreadsheet" in sys.argv[3:]
    faults = []
    numbers = 0
    tables = {}
    for name in FILES:
        with open(os.path.join(folder, name), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        header, body = rows[0], rows[1:]
        tables[name] = (header, body)
        for r, row in enumerate(body, 2):
            if len(row) != len(header):
                faults.append(f"{name} line {r}: {len(row)} fields, header has {len(header)}")
                continue
            for column, cell in zip(header, row):
                if cell == "":
                    continue
                if column in TEXT:
                    if cell != cell.strip():
                        faults.append(f"{name} line {r} {column}: untrimmed {cell!r}")
                elif not PLAIN.match(cell):
                    faults.append(f"{name} line {r} {column}: not a plain decimal {cell!r}")
                else:
                    float(cell)
                    numbers += 1
            record = dict(zip(header, row))
            if record.get("spot", "") not in ("",) and record.get("spot_name", None) == "":
                faults.append(f"{name} line {r}: spot {record['spot']} without a spot_name")

    # The 56-bit figures: the decimal is the exact value, and each REAL the same double.
    db = sqlite3.connect(f"file:{journal}?mode=ro", uri=True)
    checks = [
        ("rolls.csv", "SELECT house_profit_to_date_exact, total_bet_to_date_exact,"
         " rolls_to_date_exact, house_pl_today, rolls_today FROM roll ORDER BY id",
         ["house_profit_to_date", "total_bet_to_date", "rolls_to_date", "house_pl_today",
          "rolls_today"]),
        ("draws.csv", "SELECT games_today_exact, games_to_date_exact, house_pl_today_exact,"
         " house_profit_to_date_exact, total_bet_to_date_exact FROM draw ORDER BY id",
         ["games_today", "games_to_date", "house_pl_today", "house_profit_to_date",
          "total_bet_to_date"]),
    ]
    for name, sql, columns in checks:
        header, body = tables[name]
        stored = db.execute(sql).fetchall()
        if len(stored) != len(body):
            faults.append(f"{name}: {len(body)} records, the journal has {len(stored)}")
        for r, (row, values) in enumerate(zip(body, stored), 2):
            record = dict(zip(header, row))
            for column, value in zip(columns, values):
                cell = record[column]
                if isinstance(value, str):
                    if Fraction(cell) != hex_fraction(value):
                        faults.append(f"{name} line {r} {column}: {cell} is not {value}")
                elif float(cell) != value:
                    faults.append(f"{name} line {r} {column}: {cell} reads back as "
                                  f"{float(cell)!r}, not {value!r}")

    if spreadsheet:
        with tempfile.TemporaryDirectory() as work:
            for name in FILES:
                out = os.path.join(work, name + ".gnumeric")
                subprocess.run(["ssconvert", "--export-type=Gnumeric_XmlIO:sax",
                                os.path.join(folder, name), out],
                               check=True, capture_output=True)
                with gzip.open(out) as f:
                    tree = ET.parse(f)
                header, body = tables[name]
                seen = 0
                for cell in tree.iter("{http://www.gnumeric.org/v10.dtd}Cell"):
                    row, col = int(cell.get("Row")), int(cell.get("Col"))
                    if row == 0 or header[col] in TEXT:
                        continue
                    expected = body[row - 1][col]
                    seen += 1
                    if cell.get("ValueType") != "40" or float(cell.text) != float(expected):
                        faults.append(f"{name} line {row + 1} {header[col]}: the spreadsheet "
                                      f"read {cell.text!r} (type {cell.get('ValueType')}), "
                                      f"the file says {expected}")
                wanted = sum(1 for row in body for column, c in zip(header, row)
                             if c != "" and column not in TEXT)
                if seen != wanted:
                    faults.append(f"{name}: the spreadsheet has {seen} numbers, the file {wanted}")

    for fault in faults[:40]:
        print(fault)
    print(f"{numbers} numbers read, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
