#pragma once
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// The rows of a small dialog with a prompt, an edit and "确定"/"取消": their places at
// the design text size. The program's text size can be far larger, so the rows flow:
// each starts below the one above it, widgets grow to their text, and the dialog grows
// around them; the places are minimums.
struct InputRowPlaces {
  int left;          // prompt and edit
  int labelTop;
  int editTop, editGap, editWidth, editHeight;  // editGap: below the prompt
  int buttonTop, buttonGap, buttonWidth, buttonHeight;  // buttonGap: below the edit
  int buttonSpacing;  // between "确定" and "取消"
  int rightGap;       // from "取消" to the right edge
  int clientWidth, clientHeight, bottomGap;  // bottomGap: below the buttons
};

// Adds "确定" (default, accepts) and "取消" (rejects), named btn_ok and btn_cancel.
void AddOkCancel(QDialog* dlg, QPushButton** ok, QPushButton** cancel);
// Places the rows as InputRowPlaces says and fixes the dialog's size.
void FlowInputRows(QDialog* dlg, QLabel* label, QLineEdit* edit, QPushButton* ok, QPushButton* cancel,
                   const InputRowPlaces& p);

// The small modal input dialog behind InputText: 300 x 100, prompt at (10,10), edit at
// (10,30) 280 wide, "确定" at (120,65), "取消" at (200,65).
QDialog* BuildInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked);
// Shows it; the trimmed text on OK, otherwise empty.
QString RunInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked);
