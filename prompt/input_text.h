#pragma once
#include <QString>

class QDialog;

// The small modal input dialog behind InputText: 300 x 100, prompt at (10,10), edit at
// (10,30) 280 wide, "确定" at (120,65), "取消" at (200,65).
QDialog* BuildInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked);
// Shows it; the trimmed text on OK, otherwise empty.
QString RunInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked);
