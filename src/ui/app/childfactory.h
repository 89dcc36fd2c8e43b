#pragma once

#include <QString>
#include <functional>

class QWidget;

// The kinds of child window of the main frame; at most one window of each kind is open.
enum class TChildKind { ClassManage, StudentManage, TermScore, YearScore, ScoreAnalysis };
inline constexpr int kChildKindCount = 5;

struct TChildKindInfo {
  TChildKind kind;
  const char* formName;        // object name of the window
  const char* caption;         // window caption
  const char* operationsMenu;  // caption of its operations menu, nullptr when it has none
};
const TChildKindInfo& ChildKindInfo(TChildKind kind);

// Makes the window of one kind, given the main window as parent.
using TChildFactory = std::function<QWidget*(TChildKind kind, QWidget* parent)>;

// The one place where each kind's window class is named.
QWidget* CreateChildWindow(TChildKind kind, QWidget* parent);
// Replaces the factory (tests); an empty function restores the built-in one.
TChildFactory SetChildFactory(TChildFactory factory);
