#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

// What Enter does in a dialog with these buttons.
enum class TEnterKey {
  Confirms,     // presses the confirming button
  DoesNothing,  // presses neither: a box in the dialog takes Enter for itself
  Cancels,      // presses 取消 only: the confirmation cannot be undone
};

// A dialog's confirming button and 取消(&C), right-aligned in a row and named btnOK and
// btnCancel; 取消 rejects the dialog. The caller connects the confirming button and places
// the row.
struct TDialogButtons {
  QPushButton* ok;
  QPushButton* cancel;
  QHBoxLayout* row;
};
TDialogButtons NewDialogButtons(QDialog* dialog, const QString& okText, TEnterKey enter);
