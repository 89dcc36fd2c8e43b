#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/common/dialogs.h"
#include "ui/common/shell.h"

// Scripted message boxes and a recording shell for the life of one test.
struct TScriptedUi {
  TScriptedUi() {
    auto m = std::make_unique<TScriptedMessages>();
    messages = m.get();
    FPrevMessages = SetMessages(std::move(m));
    auto s = std::make_unique<TRecordingShell>();
    shell = s.get();
    FPrevShell = SetShell(std::move(s));
  }
  ~TScriptedUi() {
    SetMessages(std::move(FPrevMessages));
    SetShell(std::move(FPrevShell));
  }
  TScriptedMessages* messages;
  TRecordingShell* shell;

 private:
  std::unique_ptr<TMessageService> FPrevMessages;
  std::unique_ptr<TShell> FPrevShell;
};

// Runs act on the next modal dialog once it is up (the caller then starts the modal loop).
inline void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal && clock->elapsed() < 5000) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (modal) act(modal);
  });
  timer->start(10);
}
