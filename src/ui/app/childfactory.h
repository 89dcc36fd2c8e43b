#pragma once

#include <QString>
#include <functional>

#include "ui/common/childkind.h"

class QWidget;

// Makes the window of one kind, given the main window as parent.
using TChildFactory = std::function<QWidget*(TChildKind kind, QWidget* parent)>;

// The one place where each kind's window class is named.
QWidget* CreateChildWindow(TChildKind kind, QWidget* parent);
// Replaces the factory (tests); an empty function restores the built-in one.
TChildFactory SetChildFactory(TChildFactory factory);
