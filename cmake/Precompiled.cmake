# Precompiled headers: the Qt and standard headers nearly every file includes are parsed once
# per kind of target instead of once per file (they are most of each file's compile time).
#
# Only system headers go in. A project header would be named by its absolute path in the
# generated cmake_pch.hxx, which differs between checkouts and defeats a shared compiler cache.
#
# A target reuses another's precompiled header when its compile definitions are the same or
# only add macros these headers never look at (GCC checks and says so through -Winvalid-pch,
# which CMake turns on). Qt Test's QT_TESTCASE_* macros name each test's folder, so <QTest>
# stays out: every Qt Test program can then share one.

set(BRENLOW_PCH_CORE
  <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QRegularExpression>
  <QString> <QStringList> <QVariant>)

set(BRENLOW_PCH_UI ${BRENLOW_PCH_CORE}
  <QAbstractTableModel> <QAction> <QApplication> <QCloseEvent> <QColor> <QComboBox> <QDialog>
  <QDialogButtonBox> <QGroupBox> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QMenu>
  <QMdiSubWindow> <QMessageBox> <QPushButton> <QRadioButton> <QSplitter> <QStatusBar>
  <QTableView> <QTimer> <QToolBar> <QTreeWidget> <QVBoxLayout> <QWidget>)

set(BRENLOW_PCH_GTEST ${BRENLOW_PCH_CORE} <QTemporaryDir> <gtest/gtest.h>)

# The Qt Test programs: the windows' headers, built again with the test programs' own options.
set(BRENLOW_PCH_QTEST ${BRENLOW_PCH_UI} <QTemporaryDir>)

# brenlow_pch(target core|ui|gtest): the target compiles with the precompiled header of its
# kind, built by the first target of that kind and reused by the others.
function(brenlow_pch target kind)
  get_property(owner GLOBAL PROPERTY BRENLOW_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    string(TOUPPER ${kind} upper)
    target_precompile_headers(${target} PRIVATE ${BRENLOW_PCH_${upper}})
    set_property(GLOBAL PROPERTY BRENLOW_PCH_OWNER_${kind} ${target})
  endif()
endfunction()
