"""Writes the import workbooks of the reader tests with xlwt (.xls) and openpyxl (.xlsx)."""
import os
import re
import struct
import sys
import zipfile
from xml.sax.saxutils import escape

import openpyxl
import xlwt

out = sys.argv[1]

CLASS = ["班级编号", "班级名称", "年级"]
STUDENT = ["学号", "姓名", "性别", "班级代码", "身份证号", "民族"]
SCORE = ["学号", "姓名", "身高", "体重", "肺活量", "50米跑", "立定跳远", "坐位体前屈",
         "800米跑/1000米跑", "仰卧起坐/引体向上"]


def xls(name, rows, second_sheet=None):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, str) and v.startswith("="):
                ws.write(r, c, xlwt.Formula(v[1:]))
            else:
                ws.write(r, c, v)
    if second_sheet:
        other = wb.add_sheet("Other")
        for r, row in enumerate(second_sheet):
            for c, v in enumerate(row):
                other.write(r, c, v)
    path = os.path.join(out, name)
    wb.save(path)
    return path


def xlsx(name, rows, cached=None):
    wb = openpyxl.Workbook()
    ws = wb.active
    for r, row in enumerate(rows, start=1):
        for c, v in enumerate(row, start=1):
            if v is not None:
                ws.cell(row=r, column=c, value=v)
    path = os.path.join(out, name)
    wb.save(path)
    if cached:
        add_cached_results(path, cached)
    return path


# openpyxl writes formulas without their results; a spreadsheet program stores the result
# beside the formula, as here.
def add_cached_results(path, cached):
    with zipfile.ZipFile(path) as z:
        items = [(i, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in items:
            if info.filename == "xl/worksheets/sheet1.xml":
                text = data.decode("utf-8")
                for formula, (kind, value) in cached.items():
                    f = escape(formula)
                    pattern = r'<c r="([A-Z]+[0-9]+)"([^>]*)><f>' + re.escape(f) + r"</f>(<v\s*/>|<v></v>)?</c>"
                    attr = ' t="str"' if kind == "str" else ""
                    text, n = re.subn(
                        pattern,
                        lambda m: '<c r="%s"%s><f>%s</f><v>%s</v></c>' % (m.group(1), attr, f, value),
                        text)
                    assert n == 1, (formula, text)
                data = text.encode("utf-8")
            z.writestr(info, data)


# xlwt stores an empty text as a formula's result; give it a number as a spreadsheet program would.
def set_formula_number(path, value):
    data = bytearray(open(path, "rb").read())
    marker = struct.pack("<Q", 0xFFFF000000000003)
    i = data.find(marker)
    assert i > 0 and data.find(marker, i + 1) < 0
    data[i:i + 8] = struct.pack("<d", value)
    open(path, "wb").write(bytes(data))


p = xls("classes.xls", [
    CLASS,
    ["C1", "高一(1)班", 31],
    ["C2", "高一(2)班", "=30+1"],
    ["C3", "O'Neil \"班\"", "33"],
    [None, "no code: a row the checks refuse", 31],
    ["C9", "read: rows after a missing code are never dropped", 31],
], second_sheet=[["other sheet"]])
set_formula_number(p, 31.0)

long_name = "长" * 200
xlsx("students.xlsx", [
    STUDENT[:5] + ["whatever"],
    ["S1", "张三", "男", "C1", "11010119900307123X", "1"],
    [20250815, long_name, "女", "C1", 110101199003071234, 1],
    ["S3", '="Wang"&"Wu"', "男", "C1", "110101900307123", None],
    ["S4", 0.1 + 0.2, "男", "C1", 1e-7, 2.5],
], cached={'"Wang"&"Wu"': ("str", "WangWu")})

xlsx("scores.xlsx", [
    SCORE[:5] + ["a", "b", "c", "d", "e"],
    ["S1", "张三", 170.5, "", 3500, 7.5, 2.3, -3.5, 3.45, 12],
    ["S2", "李四", "=160+5", 50, 3000, 8.1, 1.9, 10, 3.5, 30],
], cached={"160+5": ("n", "165")})

xlsx("header_only.xlsx", [CLASS])
xlsx("empty.xlsx", [])
xlsx("class_blank.xlsx", [["班级编号", "班级名称", "年级 "], ["C1", "a", "31"]])
xlsx("student_bad5.xlsx", [["学号", "姓名", "性别", "班级代码", "身份证", "民族"]])
xlsx("score_bad5.xlsx", [SCORE[:4] + ["肺活量 "] + SCORE[5:]])
xls("score_any_tail.xls", [SCORE[:5] + ["x"] * 5, ["S1", "n", 1, 2, 3, 4, 5, 6, 7, 8]])

# For the command-line import.
xls("cli_classes.xls", [CLASS, ["C1", "高一(1)班", 31], ["C2", "高一(2)班", "32"]])
xlsx("cli_students_bad.xlsx", [STUDENT, ["S1", "甲", "男", "C1", "11010119900307123X", 1],
                               ["S2", "乙", "女", "C9", "1101011990030712", 1]])
xlsx("cli_students.xlsx", [STUDENT, ["S1", "甲", "男", "C1", "11010119900307123X", 1],
                           ["S2", "乙", "女", "C2", "440305200801151234", "2"]])
xlsx("cli_scores.xlsx", [SCORE, ["S1", "甲", 170.5, 60, 3500, 7.5, 2.3, 12.5, 3.45, 12],
                         ["S2", "乙", 160, 50, 3000, 8.5, 1.8, 15, 3.55, 40]])

# Formulas that no program computed, as openpyxl writes them (an empty <v>), and rows after
# a missing code.
xlsx("uncached_height.xlsx", [SCORE, ["S1", "甲", "=160+10", 60, 3500, 7.5, 2.3, 12.5, 3.45, 12]])
xlsx("uncached_code.xlsx", [STUDENT, ["S1", "甲", "男", "C1", "11010119900307123X", 1],
                            ["=1+1", "乙", "女", "C1", "440305200801151234", 1],
                            ["S3", "丙", "男", "C1", "", 1]])
xlsx("blank_code.xlsx", [STUDENT, ["S1", "甲", "男", "C1", "11010119900307123X", 1],
                         [None, "乙", "女", "C1", "110101900307123", 1],
                         [],
                         ["S4", "丁", "男", "C1", "440305200801151234", 1],
                         [], []])
