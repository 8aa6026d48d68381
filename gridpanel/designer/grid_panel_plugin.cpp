/*
 * Makes the grid panel available in Qt Designer. The plugin gives the widget's name, group and
 * header, and supplies a new instance's default settings as form XML. It creates instances whose
 * text base folder follows the file of the form they sit in. On the first initialize it registers
 * a factory with the extension manager, and the factory answers task-menu requests for grid panels
 * with a menu holding one action. That action runs the component editor's first verb; afterwards
 * it marks changed properties, pushes a history step, marks the form dirty and reloads the
 * property editor.
 */
#include "gridpanel/designer/grid_panel_plugin.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMetaProperty>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QExtensionManager>

#include "gridpanel/dialog/component_editor.h"
#include "gridpanel/grid/grid_panel.h"

namespace gridpanel {

// This must match the class attribute in domXml, or the default XML would not describe this
// widget.
QString GridPanelDesignerPlugin::name() const { return QStringLiteral("gridpanel::TKXGridPanelComponent"); }
QString GridPanelDesignerPlugin::group() const { return QStringLiteral("Tarvex"); }
QString GridPanelDesignerPlugin::toolTip() const { return QStringLiteral("网格面板"); }
QString GridPanelDesignerPlugin::whatsThis() const {
  return QStringLiteral("带格式文字、图像和嵌入控件的网格面板");
}
QString GridPanelDesignerPlugin::includeFile() const { return QStringLiteral("gridpanel/grid/grid_panel.h"); }
QIcon GridPanelDesignerPlugin::icon() const { return {}; }

// The grid keeps the lambda and runs it whenever it needs its base folder, so the answer changes
// as soon as the form is saved under a name. findFormWindow looks through the grid's parents.
QWidget* GridPanelDesignerPlugin::createWidget(QWidget* parent) {
  auto* grid = new TKXGridPanelComponent(parent);
  // While the form is designed, pictures and the layout file lie beside the form's
  // file; a form that has no file yet, and a form loaded at run time, use the
  // current folder.
  grid->SetTextBaseDirSource([grid] {
    QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(grid);
    return form && !form->fileName().isEmpty() ? QFileInfo(form->fileName()).absolutePath() : QString();
  });
  return grid;
}

// The flag stops a second call from registering a second factory. The factory is given the manager
// as its parent.
void GridPanelDesignerPlugin::initialize(QDesignerFormEditorInterface* core) {
  if (initialized_) return;
  QExtensionManager* manager = core->extensionManager();
  manager->registerExtensions(new GridPanelTaskMenuFactory(manager), Q_TYPEID(QDesignerTaskMenuExtension));
  initialized_ = true;
}

QString GridPanelDesignerPlugin::domXml() const {
  // A new grid comes with every setting at its default, so that the form holds them.
  return QStringLiteral(R"(<ui language="c++">
 <widget class="gridpanel::TKXGridPanelComponent" name="KXGridPanelComponent1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>250</width><height>200</height></rect></property>
  <property name="LineSpacing"><number>0</number></property>
  <property name="Lines"><stringlist/></property>
  <property name="GapX"><number>0</number></property>
  <property name="GapY"><number>0</number></property>
  <property name="Color"><color><red>255</red><green>255</green><blue>255</blue></color></property>
  <property name="BackImageFile"><string/></property>
  <property name="ShowBackImage"><bool>true</bool></property>
  <property name="RowHeight"><number>0</number></property>
  <property name="Gap"><number>5</number></property>
  <property name="Border"><bool>true</bool></property>
  <property name="EditFontFocusColor"><color><red>0</red><green>0</green><blue>0</blue></color></property>
  <property name="EditFocusColor"><color><red>255</red><green>255</green><blue>255</blue></color></property>
  <property name="CellLineColor"><color><red>192</red><green>192</green><blue>192</blue></color></property>
  <property name="CellLineStyle"><number>0</number></property>
  <property name="ColCount"><number>5</number></property>
  <property name="RowCount"><number>5</number></property>
  <property name="ColSizing"><bool>true</bool></property>
  <property name="RowSizing"><bool>true</bool></property>
  <property name="ConfigFileName"><string>KXGridPanelConfig.cfg</string></property>
  <property name="RunEdit"><bool>false</bool></property>
 </widget>
</ui>
)");
}

// The action belongs to this menu object. Its caption is verb 0's name, the same text that later
// names the history step.
GridPanelTaskMenu::GridPanelTaskMenu(TKXGridPanelComponent* grid, QObject* parent)
    : QObject(parent), grid_(grid),
      action_(new QAction(TKXGridPanelComponentEditor::GetVerb(0), this)) {
  connect(action_, &QAction::triggered, this, [this] {
    // The form is looked up when the action fires. It is null when the grid sits on no form, and
    // the callback then does nothing.
    QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(grid_);
    // The published settings, the grid's and its text control's, as they were before the dialog.
    const QMetaObject* meta = grid_->metaObject();
    // The snapshot covers every property from TCustomText's first one to the end, leaving
    // QWidget's out; before[i - first] holds property i.
    const int first = TCustomText::staticMetaObject.propertyOffset();
    QVariantList before;
    for (int i = first; i < meta->propertyCount(); ++i) before << meta->property(i).read(grid_);
    TKXGridPanelComponentEditor::ExecuteVerb(0, *grid_, [&] {
      if (!form) return;
      QDesignerFormEditorInterface* core = form->core();
      // Settings the dialog changed are kept in the form, and the form shows itself
      // modified: the dialog's work is one step of the form's history.
      if (auto* sheet = qt_extension<QDesignerPropertySheetExtension*>(core->extensionManager(), grid_))
        for (int i = first; i < meta->propertyCount(); ++i)
          if (meta->property(i).read(grid_) != before[i - first])
            if (const int index = sheet->indexOf(QString::fromLatin1(meta->property(i).name())); index >= 0)
              sheet->setChanged(index, true);
      // A plain QUndoCommand, whose undo and redo do nothing: the push adds a named entry to the
      // history and nothing more.
      form->commandHistory()->push(new QUndoCommand(TKXGridPanelComponentEditor::GetVerb(0)));
      form->setDirty(true);
      // Setting the object again makes the property editor show the values the dialog left.
      if (QDesignerPropertyEditorInterface* editor = core->propertyEditor()) editor->setObject(grid_);
    });
  });
}

// Any other interface or object gets null, leaving the request to other factories.
QObject* GridPanelTaskMenuFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const {
  if (iid != Q_TYPEID(QDesignerTaskMenuExtension)) return nullptr;
  if (auto* grid = qobject_cast<TKXGridPanelComponent*>(object)) return new GridPanelTaskMenu(grid, parent);
  return nullptr;
}

}  // namespace gridpanel
