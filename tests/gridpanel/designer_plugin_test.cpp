#include <gtest/gtest.h>

#ifdef GRIDPANEL_DESIGNER_PLUGIN
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

// The built Designer plugin loads and offers the grid panel.
TEST(DesignerPlugin, OffersTheGridPanel) {
  QPluginLoader loader(QStringLiteral(GRIDPANEL_DESIGNER_PLUGIN));
  ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
  auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->name(), "gridpanel::TKXGridPanelComponent");
  EXPECT_EQ(plugin->includeFile(), "gridpanel/grid/grid_panel.h");
  EXPECT_TRUE(plugin->domXml().contains("KXGridPanelComponent1"));
  QWidget parent;
  QWidget* w = plugin->createWidget(&parent);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->metaObject()->className(), "gridpanel::TKXGridPanelComponent");
}
#endif
