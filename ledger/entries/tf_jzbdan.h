#pragma once
// "记账本开单": one income or expense entry of the open account set, its fields laid out
// from the set's "jzbtitles", two per row, each text field with its value list.
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/print_library.h"
#include "core/printdata/print_data.h"
#include "core/ui/form_base.h"
#include "core/ui/window_context.h"
#include "ledger/entries/entry_logic.h"
#include "ledger/entries/entry_print.h"

class ClickLabel;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
namespace bills {
class ButtonEdit;
}

class Tf_jzbdan : public FormBase {
  Q_OBJECT
 public:
  Tf_jzbdan(const WindowContext& ctx, QWidget* parent = nullptr);
  ~Tf_jzbdan() override;

  // Set by the opener before showing.
  int editmode = 0;
  QString editid;
  QString xs2z;

  // The field configuration dialog; tests replace it. True when it saved.
  std::function<bool(QWidget* owner)> runFieldConfig;
  // The number rule editor; tests replace it. True when it closed with OK.
  std::function<bool()> runOrderEdit;
  // One call of the print library (loaded for the call, unloaded after it); tests
  // replace it.
  std::function<common::PrintLibraryResult(const common::PrintLibraryCall& call)> printLibrary;

  QWidget* pnlHeader = nullptr;
  QLabel* lab_ts = nullptr;
  QPushButton* btn_fieldconfig = nullptr;
  QPushButton* btnMobDes = nullptr;
  QPushButton* btnSavePrint = nullptr;
  QPushButton* btnSave = nullptr;
  QLineEdit* f_com = nullptr;
  bills::ButtonEdit* f_no = nullptr;
  QDateEdit* f_date = nullptr;
  QLineEdit* f_money = nullptr;
  QLineEdit* f_txt[15] = {};

  // The value-list drop-down.
  QFrame* pnl_sel = nullptr;
  QWidget* pnl_btn = nullptr;
  QWidget* pnl_add = nullptr;
  QTableWidget* sel_grid = nullptr;
  QLineEdit* sel_edit = nullptr;
  QPushButton* sel_save = nullptr;
  ClickLabel* sel_add = nullptr;
  ClickLabel* sel_del = nullptr;
  ClickLabel* Label1 = nullptr;

  // Prepares a new entry or loads the edited one (the opener calls it on show).
  void FormShow();
  void LayoutEntryFields();
  void ApplyEntryFieldCaptions();
  void ClearEntryFields();
  bool CheckEntry();
  void SaveEntry();
  void LoadEntry();
  void ShowValueList(QWidget* field);

  // The editor's texts by column.
  ledger::EntryValues Values() const;
  QWidget* FieldWidget(const QString& column) const;
  QLabel* FieldLabel(const QString& column) const;

  // The visible fields as the designer's sample data: label caption and text.
  std::vector<SampleField> DesignFields() const;

  void btnSaveClick() { SaveEntry(); }
  // Saves the entry, previews the stored row through the template of its type and
  // closes; a failed save prints nothing.
  void btnSavePrintClick();
  // Opens the designer on the open set's template of the entry's type with the
  // editor's fields as sample data; the editor stays open.
  void btnMobDesClick();
  void btn_fieldconfigClick();
  void f_noButtonClick();
  void sel_gridDblClick();
  void sel_addClick();
  void sel_saveClick();
  void sel_delClick();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FormCreate();
  void LayoutFromSettings();
  // The shown fields in the order the keyboard meets them: top to bottom.
  std::vector<QWidget*> TabFields() const;
  // Tab goes through the shown fields, then the buttons.
  void ChainTabOrder();
  void FocusFirstField();
  void ReadValueList();
  QWidget* ValueListField() const;
  // Writes the entry and says so; its key, or empty when the save failed (shown).
  QString StoreEntry();
  // One library call with this editor as the target of the template callback.
  void RunPrintLibrary(const common::PrintLibraryCall& call, common::PrintAction action);

  WindowContext ctx_;
  std::map<QString, QWidget*> fields_;
  std::map<QString, QLabel*> labels_;
  std::map<QString, QString> designedCaptions_;
  bool shown_ = false;
  QString listKeyword_;
  // The edited entry as the database held it when it was loaded.
  std::optional<std::vector<std::string>> opened_;
  bool saveDeclined_ = false;  // the last save was not to overwrite another program's change
};

// Opens the editor modally as its openers do; true when the entry was saved.
bool ShowEntryEditor(const WindowContext& ctx, const QString& type, int editmode, const QString& editid,
                     QWidget* owner);
