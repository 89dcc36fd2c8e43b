"""Builds the delivered database from the schema scripts and the data files."""
import csv
import os
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def rows(data_dir, name):
    with open(os.path.join(data_dir, name), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def run_script(db, name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        db.executescript(f.read())


# Plausible ranges: true when the staged text is out of range; 0 means not tested.
def outside(lo, hi):
    v = "CAST([{0}] AS REAL)"
    return f"{v}<>0 AND ({v}<{lo} OR {v}>{hi})"


CHECK_RANGES = [
    ("身高", outside(80, 230)),
    ("体重", outside(20, 200)),
    ("肺活量", outside(500, 9999)),
    ("50米跑", outside(5, 20)),
    ("立定跳远", outside(0.5, 4)),
    ("坐位体前屈", outside(-30, 40)),
    # minutes.seconds: the two decimals are seconds and must stay below 60.
    ("800米跑/1000米跑", outside(2, 10)
     + " OR (CAST([{0}] AS REAL)<>0 AND CAST(ROUND(CAST([{0}] AS REAL)*100) AS INTEGER) % 100 >= 60)"),
    ("仰卧起坐/引体向上", outside(0, 99)),
]


def build(out_path, data_dir):
    tmp = out_path + ".building"
    if os.path.exists(tmp):
        os.remove(tmp)
    db = sqlite3.connect(tmp)
    run_script(db, "schema.sql")
    run_script(db, "report_queries.sql")

    for r in rows(data_dir, "grades.csv"):
        if r["code"] in ("31", "32", "33"):
            db.execute("INSERT INTO Grade (Code, GradeName) VALUES (?, ?)", (int(r["code"]), r["name"]))
    for r in rows(data_dir, "nations.csv"):
        db.execute("INSERT INTO Nation (Code, Nation) VALUES (?, ?)", (int(r["code"]), r["name"]))
    db.executemany("INSERT INTO IDCodeCity (Code, City) VALUES (?, ?)",
                   [(r["code"], r["name"]) for r in rows(data_dir, "regions.csv")])
    db.executemany("INSERT INTO ScoreCheckRange (ScoreName, ScoreCheck) VALUES (?, ?)", CHECK_RANGES)

    # Standard: one unbroken run per sex and grade, 100 down to 10. A level without a
    # printed pull-up count carries the count of the level above, so it is never reached.
    ident = 0
    above = None
    for r in rows(data_dir, "items.csv"):
        ident += 1
        score = int(r["score"])
        if score == 100:
            above = None
        bodyup = int(r["bodyup"]) if r["bodyup"] else above
        above = bodyup
        db.execute(
            "INSERT INTO Standard (ID, Sex, StudentGrade, Score, Lung, BodyUp, Jump, QianQu, M50, M1000)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (ident, int(r["sex"]), int(r["grade"]), score, int(r["lung"]), bodyup,
             float(r["jump_m"]), float(r["qianqu"]), float(r["m50"]), float(r["run_minsec"])))

    ident = 0
    for r in rows(data_dir, "bmi.csv"):
        ident += 1
        db.execute("INSERT INTO BMIStandard (ID, Sex, StudentGrade, Score, BeginWeight, EndWeight)"
                   " VALUES (?, ?, ?, ?, ?, ?)",
                   (ident, int(r["sex"]), int(r["grade"]), int(r["score"]), float(r["begin"]), float(r["end"])))

    ident = 0
    for r in rows(data_dir, "bonus.csv"):
        ident += 1
        kind = 0 if r["kind"] == "run" else 1
        db.execute("INSERT INTO AdditionStandard (ID, ScoreType, Sex, Score, BeginRange, EndRange)"
                   " VALUES (?, ?, ?, ?, ?, ?)",
                   (ident, kind, int(r["sex"]), int(r["points"]), int(r["margin_from"]),
                    int(r["margin_to_exclusive"])))

    db.commit()
    db.execute("VACUUM")
    db.close()
    os.replace(tmp, out_path)


if __name__ == "__main__":
    build(sys.argv[1], sys.argv[2])
