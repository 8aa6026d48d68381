/*
 * Checks, only when GRIDPANEL_DESIGNER_PLUGIN gives the built plugin's path, that the grid panel's
 * Qt Designer plugin loads and that widgets built from .ui text match grids built in code. LoadUi
 * is the shared path: a QUiLoader that searches only the plugin's folder builds each form. Placed
 * grids are compared with a default-constructed grid property by property. Forms are compared by
 * their grabbed pixels, either at fixed points or against a grid set up the same way.
 */
#include <gtest/gtest.h>

#ifdef GRIDPANEL_DESIGNER_PLUGIN
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPluginLoader>
#include <QUiLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

#include "gridpanel/grid/grid_panel.h"

namespace {

// Each name must read back as a valid property and equal a fresh grid's value, so an unpublished
// setting or a changed default fails.
const char* const kProperties[] = {"LineSpacing", "Lines",          "GapX",           "GapY",          "Color",
                                   "BackImageFile", "ShowBackImage", "RowHeight",     "Gap",           "Border",
                                   "EditFontFocusColor", "EditFocusColor", "CellLineColor", "CellLineStyle",
                                   "ColCount",    "RowCount",       "ColSizing",      "RowSizing",     "ConfigFileName",
                                   "RunEdit"};

// Loads a .ui text as a program does, with the plugin as its only widget plugin.
std::unique_ptr<QWidget> LoadUi(const QByteArray& ui) {
  QUiLoader loader;
  // Without clearing, QUiLoader also searches its default plugin paths, where another build could
  // supply the same class.
  loader.clearPluginPaths();
  loader.addPluginPath(QFileInfo(QStringLiteral(GRIDPANEL_DESIGNER_PLUGIN)).absolutePath());
  QBuffer buffer;
  buffer.setData(ui);
  buffer.open(QIODevice::ReadOnly);
  std::unique_ptr<QWidget> w(loader.load(&buffer));
  // This uses EXPECT rather than ASSERT, since gtest's ASSERT only works in functions returning
  // void; callers check for null themselves.
  EXPECT_NE(w, nullptr) << loader.errorString().toStdString();
  return w;
}

}  // namespace

// The built Designer plugin loads and offers the grid panel; a grid placed from it
// carries every published setting at its default.
TEST(DesignerPlugin, OffersTheGridPanelWithItsDefaults) {
  QPluginLoader pluginLoader(QStringLiteral(GRIDPANEL_DESIGNER_PLUGIN));
  ASSERT_TRUE(pluginLoader.load()) << pluginLoader.errorString().toStdString();
  auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(pluginLoader.instance());
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->name(), "gridpanel::TKXGridPanelComponent");
  EXPECT_EQ(plugin->includeFile(), "gridpanel/grid/grid_panel.h");

  // domXml is what Designer inserts on a drop, so this builds the grid as a form would place it.
  const std::unique_ptr<QWidget> placed = LoadUi(plugin->domXml().toUtf8());
  ASSERT_NE(placed, nullptr);
  EXPECT_STREQ(placed->metaObject()->className(), "gridpanel::TKXGridPanelComponent");
  EXPECT_EQ(placed->objectName(), "KXGridPanelComponent1");
  // A default-constructed grid is the reference, so the loop checks defaults without spelling each
  // one out.
  const gridpanel::TKXGridPanelComponent fresh;
  for (const char* name : kProperties) {
    const QVariant value = placed->property(name);
    ASSERT_TRUE(value.isValid()) << name;
    EXPECT_EQ(value, fresh.property(name)) << name;
  }
  // These are pinned by value as well, since the loop alone still passes when both sides change
  // together.
  EXPECT_EQ(fresh.property("CellLineColor").value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(fresh.property("ConfigFileName").toString(), "KXGridPanelConfig.cfg");
}

// A form saved with the grid's settings comes back with them, and the grid draws by them.
TEST(DesignerPlugin, FormFileSetsTheGrid) {
  // Gap is left out so its default shows; the &lt; and &gt; escapes load as plain angle brackets.
  const QByteArray ui = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>240</height></rect></property>
  <widget class="gridpanel::TKXGridPanelComponent" name="KXGridPanelComponent1">
   <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
   <property name="Lines">
    <stringlist>
     <string>[C][C2]&lt;#&gt;粗体&lt;/&gt; 标题</string>
     <string>&lt;FONTSIZE=12&gt;big&lt;/FONTSIZE&gt;</string>
    </stringlist>
   </property>
   <property name="Color"><color><red>255</red><green>255</green><blue>0</blue></color></property>
   <property name="CellLineColor"><color><red>255</red><green>0</green><blue>0</blue></color></property>
   <property name="Border"><bool>false</bool></property>
   <property name="ColCount"><number>3</number></property>
   <property name="RowCount"><number>2</number></property>
   <property name="ConfigFileName"><string>no-such-layout.cfg</string></property>
   <property name="RunEdit"><bool>true</bool></property>
  </widget>
 </widget>
 <resources/>
 <connections/>
</ui>
)";
  const std::unique_ptr<QWidget> form = LoadUi(ui);
  ASSERT_NE(form, nullptr);
  QWidget* grid = form->findChild<QWidget*>("KXGridPanelComponent1");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->property("Lines").toStringList(),
            QStringList({"[C][C2]<#>粗体</> 标题", "<FONTSIZE=12>big</FONTSIZE>"}));
  EXPECT_EQ(grid->property("Color").value<QColor>(), QColor(Qt::yellow));
  EXPECT_EQ(grid->property("CellLineColor").value<QColor>(), QColor(Qt::red));
  EXPECT_EQ(grid->property("ColCount").toInt(), 3);
  EXPECT_EQ(grid->property("RowCount").toInt(), 2);
  EXPECT_TRUE(grid->property("RunEdit").toBool());
  EXPECT_FALSE(grid->property("Border").toBool());
  EXPECT_EQ(grid->property("Gap").toInt(), 5);  // not in the form: the default

  // 3 columns of 100 and 2 rows of 100 on a yellow ground, with red cell borders.
  const QImage shot = grid->grab().toImage();
  // 300 by 200 pixels over 3 columns and 2 rows gives 100-pixel cells: x=100 and x=200 are column
  // borders, y=100 is the row border, and (150, 50) lies inside a cell.
  EXPECT_EQ(shot.pixelColor(100, 50), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(200, 150), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(50, 100), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(150, 50), QColor(Qt::yellow));
}

// A form that Qt Designer saved after Lines, ColCount and RunEdit were set in its
// property editor draws the grid that the same settings give.
TEST(DesignerPlugin, FormSavedByDesignerShowsTheSameGrid) {
  // TARVEX_SOURCE_DIR must name the source tree in the test's environment, or the open fails.
  QFile file(qEnvironmentVariable("TARVEX_SOURCE_DIR") + "/tests/gridpanel/designer_form.ui");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::unique_ptr<QWidget> form = LoadUi(file.readAll());
  ASSERT_NE(form, nullptr);
  QWidget* loaded = form->findChild<QWidget*>("KXGridPanelComponent1");
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->property("RunEdit").toBool());

  QWidget parent;
  // The grid is owned by parent and deleted with it; copying the loaded grid's geometry gives both
  // grabs the same size, which the image comparison needs.
  auto* made = new gridpanel::TKXGridPanelComponent(&parent);
  made->setGeometry(loaded->geometry());
  made->SetLines({"|名称|数量|单价|", "|:-|-:|-:|", "|<#>苹果</>bold|12|<C2>3.5</C>|"});
  const QImage expected = made->grab().toImage();
  EXPECT_EQ(loaded->grab().toImage(), expected);
  // The separator line is no row, so the three table lines give a header and one data row, each
  // with three cells.
  EXPECT_EQ(loaded->property("ColCount").toInt(), 3);
  EXPECT_EQ(loaded->property("RowCount").toInt(), 2);
}
#endif
