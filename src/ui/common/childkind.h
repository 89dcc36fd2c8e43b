#pragma once

// The child-window table: the kinds of child window of the main frame; at most one window of each
// kind is open.
enum class TChildKind { ClassManage, StudentManage, TermScore, YearScore, ScoreAnalysis };
inline constexpr int kChildKindCount = 5;

struct TChildKindInfo {
  TChildKind kind;
  const char* formName;        // object name of the window
  const char* caption;         // window caption
  const char* operationsMenu;  // caption of its operations menu, nullptr when it has none
  const char* loadError;       // put before the text of a failed load of its tree or grid
};
const TChildKindInfo& ChildKindInfo(TChildKind kind);
