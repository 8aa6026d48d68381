/*
 * Declares the grid panel's Qt Designer plugin, the task-menu extension that puts the component
 * editor's verb on a grid's context menu, and the factory through which the plugin's initialize
 * hands out one such menu for each grid.
 */
#pragma once
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>

class QAction;

namespace gridpanel {

class TKXGridPanelComponent;

class GridPanelDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  explicit GridPanelDesignerPlugin(QObject* parent = nullptr) : QObject(parent) {}
  QString name() const override;
  QString group() const override;
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override { return initialized_; }
  void initialize(QDesignerFormEditorInterface* core) override;
  QString domXml() const override;

 private:
  // Set by initialize and reported by isInitialized.
  bool initialized_ = false;
};

// The component editor's verb in the grid's context menu.
class GridPanelTaskMenu : public QObject, public QDesignerTaskMenuExtension {
  Q_OBJECT
  Q_INTERFACES(QDesignerTaskMenuExtension)

 public:
  GridPanelTaskMenu(TKXGridPanelComponent* grid, QObject* parent);
  // The one action serves both as Designer's preferred edit action and as the only context-menu
  // entry.
  QAction* preferredEditAction() const override { return action_; }
  QList<QAction*> taskActions() const override { return {action_}; }

 private:
  // Not owned; the menu acts on this grid whenever its action fires.
  TKXGridPanelComponent* grid_;
  QAction* action_;
};

class GridPanelTaskMenuFactory : public QExtensionFactory {
  Q_OBJECT

 public:
  explicit GridPanelTaskMenuFactory(QExtensionManager* parent) : QExtensionFactory(parent) {}

 protected:
  QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};

}  // namespace gridpanel
