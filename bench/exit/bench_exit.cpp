// bench_exit HOME: opens the application folder's database as the program does and times its
// exit (close, compaction, daily backup), then the same steps one by one on the result.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <ctime>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/data/zipwriter.h"

namespace {

// Wall time and this process's processor time: on a busy machine the second shows what the
// work itself costs.
class TClock {
 public:
  TClock() { restart(); }
  void restart() {
    FWall.start();
    FCpu = std::clock();
  }
  QString text() const {
    return QStringLiteral("%1 s wall, %2 s cpu")
        .arg(double(FWall.nsecsElapsed()) / 1e9, 5, 'f', 2)
        .arg(double(std::clock() - FCpu) / CLOCKS_PER_SEC, 5, 'f', 2);
  }

 private:
  QElapsedTimer FWall;
  std::clock_t FCpu = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  if (argc < 2) {
    QTextStream(stderr) << "usage: bench_exit HOME\n";
    return 2;
  }
  const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString db = QDir(home).filePath(QStringLiteral("Brenlow.db"));
  try {
    TClock t;
    bool failed = false;
    {
      TDM dm(home, [&failed](const QString& caption, const QString& text) {
        failed = true;
        QTextStream(stderr) << caption << ": " << text << "\n";
      });
      if (!dm.isOpen()) return 1;
      t.restart();
      dm.shutdown();
    }
    const QString exitTime = t.text();
    if (failed) return 1;
    out << QStringLiteral("database %1 MB\n").arg(QFileInfo(db).size() / 1048576.0, 0, 'f', 1);
    out << QStringLiteral("exit (close, compaction, backup)   %1\n").arg(exitTime);

    const QString tmp = QDir(home).filePath(QStringLiteral("bench.tmp"));
    QFile::remove(tmp);
    t.restart();
    {
      TDatabase conn(db);
      conn.execute(QStringLiteral("VACUUM INTO :Target"), {{QStringLiteral(":Target"), tmp}});
    }
    out << QStringLiteral("  compaction alone (VACUUM INTO)   %1\n").arg(t.text());
    const QString zip = QDir(home).filePath(QStringLiteral("bench.zip"));
    t.restart();
    WriteZipFile(zip, tmp, QStringLiteral("Brenlow.db"));
    out << QStringLiteral("  backup alone (Deflate level 1)   %1, archive %2 MB\n")
               .arg(t.text())
               .arg(QFileInfo(zip).size() / 1048576.0, 0, 'f', 1);
    QFile::remove(tmp);
    QFile::remove(zip);
  } catch (const std::exception& e) {
    QTextStream(stderr) << ErrorText(e) << "\n";
    return 1;
  }
  return 0;
}
