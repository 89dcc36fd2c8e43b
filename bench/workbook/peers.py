#!/usr/bin/python3
"""The Python peers of workbook_bench doing the same work: openpyxl reads every cell of the
.xlsx (read-only mode, its fastest), xlrd every cell of the .xls, xlwt writes the 60,000-row,
20-column workbook. Prints "<cpu seconds> <wall seconds> <cells>", the best of `runs` runs.

Also makes the inputs: peers.py make-inputs DIR (100,000 x 10 .xlsx by openpyxl, and the same
rows as .xls by xlwt, cut at the format's 65,536 rows)."""
import datetime
import os
import sys
import time


def row(r):
    return ["2025%07d" % r, "学生%d" % (r % 5000), "男" if r % 2 else "女", 150 + (r % 500) / 10.0,
            40 + (r % 400) / 10.0, 2000 + r % 3000, 6.5 + (r % 30) / 10.0, 150 + r % 120,
            (r % 300) / 10.0 - 5, 3 + (r % 60) / 100.0]


HEADER = ["学号", "姓名", "性别", "身高", "体重", "肺活量", "50米跑", "立定跳远", "坐位体前屈", "800米跑/1000米跑"]


def make_inputs(folder):
    import openpyxl
    import xlwt
    xlsx = os.path.join(folder, "read100k.xlsx")
    if not os.path.exists(xlsx):
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet()
        ws.append(HEADER)
        for r in range(1, 100000):
            ws.append(row(r))
        wb.save(xlsx + ".tmp")
        os.rename(xlsx + ".tmp", xlsx)
    xls = os.path.join(folder, "read65k.xls")
    if not os.path.exists(xls):
        wb = xlwt.Workbook(encoding="utf-8")
        ws = wb.add_sheet("data")
        for c, h in enumerate(HEADER):
            ws.write(0, c, h)
        for r in range(1, 65536):
            for c, v in enumerate(row(r)):
                ws.write(r, c, v)
        wb.save(xls + ".tmp")
        os.rename(xls + ".tmp", xls)


def read_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True)
    cells = 0
    for values in wb.worksheets[0].iter_rows(values_only=True):
        for v in values:
            if v is not None:
                cells += 1
    wb.close()
    return cells


def read_xls(path):
    import xlrd
    sh = xlrd.open_workbook(path).sheet_by_index(0)
    cells = 0
    for r in range(sh.nrows):
        for v in sh.row_values(r):
            if v != "":
                cells += 1
    return cells


def write_xls(path, rows=60000, cols=20):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for c in range(cols):
        ws.col(c).width = 12 * 256
        ws.write(0, c, "列%d" % c)
    base = datetime.date(2008, 1, 1)
    for r in range(1, rows):
        for c in range(cols):
            k = c % 5
            if k == 0:
                ws.write(r, c, "2025%06d" % (r * 31 + c))
            elif k == 1:
                ws.write(r, c, "学生%d" % (r % 5000))
            elif k == 2:
                ws.write(r, c, 150 + (r % 500) / 10.0)
            elif k == 3:
                ws.write(r, c, r % 1000)
            else:
                ws.write(r, c, base + datetime.timedelta(days=r % 3000), date_style)
    wb.save(path)
    return rows * cols


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "make-inputs":
        make_inputs(path)
        return
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    import openpyxl, xlrd, xlwt  # noqa: F401  (loaded before the clock starts)
    work = {"read-xlsx": read_xlsx, "read-xls": read_xls, "write-xls": write_xls}[mode]
    cpu, wall, cells = 1e30, 1e30, 0
    for _ in range(runs):
        start, start_cpu = time.perf_counter(), time.process_time()
        cells = work(path)
        cpu = min(cpu, time.process_time() - start_cpu)
        wall = min(wall, time.perf_counter() - start)
    print("%.4f %.4f %d" % (cpu, wall, cells))


if __name__ == "__main__":
    main()
