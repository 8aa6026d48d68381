#include "gridpanel/designer/grid_panel_plugin.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QExtensionManager>

#include "gridpanel/dialog/component_editor.h"
#include "gridpanel/grid/grid_panel.h"

namespace gridpanel {

QString GridPanelDesignerPlugin::name() const { return QStringLiteral("gridpanel::TKXGridPanelComponent"); }
QString GridPanelDesignerPlugin::group() const { return QStringLiteral("Tarvex"); }
QString GridPanelDesignerPlugin::toolTip() const { return QStringLiteral("网格面板"); }
QString GridPanelDesignerPlugin::whatsThis() const {
  return QStringLiteral("带格式文字、图像和嵌入控件的网格面板");
}
QString GridPanelDesignerPlugin::includeFile() const { return QStringLiteral("gridpanel/grid/grid_panel.h"); }
QIcon GridPanelDesignerPlugin::icon() const { return {}; }

QWidget* GridPanelDesignerPlugin::createWidget(QWidget* parent) { return new TKXGridPanelComponent(parent); }

void GridPanelDesignerPlugin::initialize(QDesignerFormEditorInterface* core) {
  if (initialized_) return;
  QExtensionManager* manager = core->extensionManager();
  manager->registerExtensions(new GridPanelTaskMenuFactory(manager), Q_TYPEID(QDesignerTaskMenuExtension));
  initialized_ = true;
}

QString GridPanelDesignerPlugin::domXml() const {
  return QStringLiteral(
      "<ui language=\"c++\">\n"
      " <widget class=\"gridpanel::TKXGridPanelComponent\" name=\"KXGridPanelComponent1\">\n"
      "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>250</width><height>200</height></rect></property>\n"
      " </widget>\n"
      "</ui>\n");
}

GridPanelTaskMenu::GridPanelTaskMenu(TKXGridPanelComponent* grid, QObject* parent)
    : QObject(parent), grid_(grid),
      action_(new QAction(TKXGridPanelComponentEditor::GetVerb(0), this)) {
  connect(action_, &QAction::triggered, this, [this] {
    QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(grid_);
    // At design time pictures and the layout file lie beside the form.
    if (form && !form->fileName().isEmpty()) grid_->SetTextBaseDir(QFileInfo(form->fileName()).absolutePath());
    TKXGridPanelComponentEditor::ExecuteVerb(0, *grid_, [form] {
      if (form) form->setDirty(true);
    });
  });
}

QObject* GridPanelTaskMenuFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const {
  if (iid != Q_TYPEID(QDesignerTaskMenuExtension)) return nullptr;
  if (auto* grid = qobject_cast<TKXGridPanelComponent*>(object)) return new GridPanelTaskMenu(grid, parent);
  return nullptr;
}

}  // namespace gridpanel
