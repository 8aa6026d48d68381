#pragma once
// Print templates as both sides know them: the key names, and the values a table item
// and its columns start with. The print library reads and writes templates with these
// names; the program's column publisher rewrites the table of stored templates with
// the same names and falls back to the same starting values, so the two cannot drift
// apart.

// Key names, spelt as they stand in the template.
namespace tplkey {

// Top level
inline constexpr char v_module[] = "v_module";
inline constexpr char v_name[] = "v_name";
inline constexpr char qalpr_scene[] = "qalpr_scene";
inline constexpr char qalpr_item[] = "qalpr_item";

// The page ("qalpr_scene")
inline constexpr char v_Orientation[] = "v_Orientation";
inline constexpr char v_no[] = "v_no";
inline constexpr char v_mainscene[] = "v_mainscene";
inline constexpr char v_PageWidth[] = "v_PageWidth";
inline constexpr char v_PageHeight[] = "v_PageHeight";
inline constexpr char v_LeftMargin[] = "v_LeftMargin";
inline constexpr char v_RightMargin[] = "v_RightMargin";
inline constexpr char v_TopMargin[] = "v_TopMargin";
inline constexpr char v_BottomMargin[] = "v_BottomMargin";
inline constexpr char v_zeroprint[] = "v_zeroprint";
inline constexpr char v_LbWidth[] = "v_LbWidth";
inline constexpr char v_LbHeight[] = "v_LbHeight";
inline constexpr char v_LbLandscape[] = "v_LbLandscape";
inline constexpr char v_Lbportrait[] = "v_Lbportrait";
inline constexpr char v_LbRowCount[] = "v_LbRowCount";
inline constexpr char v_LbColCount[] = "v_LbColCount";

// Every item
inline constexpr char v_index[] = "v_index";
inline constexpr char v_order[] = "v_order";
inline constexpr char v_itemtype[] = "v_itemtype";
inline constexpr char v_itemvisable[] = "v_itemvisable";
inline constexpr char v_TextFont[] = "v_TextFont";
inline constexpr char v_Alignment[] = "v_Alignment";
inline constexpr char v_ShowBorder[] = "v_ShowBorder";
inline constexpr char v_CMBBorderOther[] = "v_CMBBorderOther";
inline constexpr char v_BorderStyle[] = "v_BorderStyle";
inline constexpr char v_BorderWidth[] = "v_BorderWidth";
inline constexpr char v_BorderColor[] = "v_BorderColor";
inline constexpr char v_BackColor[] = "v_BackColor";
inline constexpr char v_Transparent[] = "v_Transparent";
inline constexpr char v_WordWrap[] = "v_WordWrap";
inline constexpr char v_Left[] = "v_Left";
inline constexpr char v_Top[] = "v_Top";
inline constexpr char v_Width[] = "v_Width";
inline constexpr char v_Height[] = "v_Height";
inline constexpr char v_Angle[] = "v_Angle";
inline constexpr char v_space[] = "v_space";

// Text block
inline constexpr char v_textDataSource[] = "v_textDataSource";
inline constexpr char v_textCaption[] = "v_textCaption";
inline constexpr char v_textTable[] = "v_textTable";
inline constexpr char v_textField[] = "v_textField";
inline constexpr char v_textdisplaymode[] = "v_textdisplaymode";
inline constexpr char v_textSumtype[] = "v_textSumtype";
inline constexpr char v_textPageRows[] = "v_textPageRows";
inline constexpr char v_textCondition[] = "v_textCondition";
inline constexpr char v_textFormat[] = "v_textFormat";

// Table block
inline constexpr char v_gridTable[] = "v_gridTable";
inline constexpr char v_gridRowCount[] = "v_gridRowCount";
inline constexpr char v_gridColCount[] = "v_gridColCount";
inline constexpr char v_gridShowHead[] = "v_gridShowHead";
inline constexpr char v_gridHeadFont[] = "v_gridHeadFont";
inline constexpr char v_gridFullnull[] = "v_gridFullnull";
inline constexpr char v_gridShowSum[] = "v_gridShowSum";
inline constexpr char v_gridSumText[] = "v_gridSumText";
inline constexpr char v_gridShowTotal[] = "v_gridShowTotal";
inline constexpr char v_gridTotalText[] = "v_gridTotalText";
inline constexpr char v_Showdaxie[] = "v_Showdaxie";
inline constexpr char v_daxieText[] = "v_daxieText";
inline constexpr char v_gridSumCol[] = "v_gridSumCol";
inline constexpr char v_gridHeadRow[] = "v_gridHeadRow";
inline constexpr char v_gridHeadheight[] = "v_gridHeadheight";
inline constexpr char qalpr_gridcol[] = "qalpr_gridcol";

// Table columns ("qalpr_gridcol" elements; "v_no" and "v_index" as above)
inline constexpr char v_xh[] = "v_xh";
inline constexpr char v_field[] = "v_field";
inline constexpr char v_caption[] = "v_caption";
inline constexpr char v_width[] = "v_width";
inline constexpr char v_headAlign[] = "v_headAlign";
inline constexpr char v_dataAlign[] = "v_dataAlign";
inline constexpr char v_precision[] = "v_precision";
inline constexpr char v_sum[] = "v_sum";

// Barcode block
inline constexpr char v_barType[] = "v_barType";
inline constexpr char v_barShowText[] = "v_barShowText";
inline constexpr char v_barCheck[] = "v_barCheck";
inline constexpr char v_barModul[] = "v_barModul";
inline constexpr char v_zoom[] = "v_zoom";
inline constexpr char v_ShowTextPosition[] = "v_ShowTextPosition";
inline constexpr char v_barLineColor[] = "v_barLineColor";

// Picture block
inline constexpr char v_image[] = "v_image";
inline constexpr char v_imageShowtype[] = "v_imageShowtype";
inline constexpr char v_imageCondition[] = "v_imageCondition";
// A picture that JPEG would change (PNG with its transparency, BMP): its lossless
// PNG form, written beside "v_image", which keeps the JPEG form for older readers.
inline constexpr char v_imagePng[] = "v_imagePng";

// Tail
inline constexpr char v_shapeType[] = "v_shapeType";
inline constexpr char v_sceneHNum[] = "v_sceneHNum";
inline constexpr char v_sceneVNum[] = "v_sceneVNum";
inline constexpr char v_sceneArrange[] = "v_sceneArrange";
inline constexpr char v_sceneNo[] = "v_sceneNo";

}  // namespace tplkey

// A table item as the designer makes it, and so what a missing table key stands for
// when a table is read for rewriting.
namespace tpldef {

inline constexpr int kTableItemType = 2;  // "v_itemtype" of a table

inline constexpr int kGridRowCount = 10;
inline constexpr int kGridColCount = 5;
inline constexpr int kGridShowHead = 1;
// 宋体, 9 points, the system's window text colour, GB2312.
inline constexpr char kGridHeadFont[] = "宋体,9,-16777208,134,0,0,0,0,";
inline constexpr int kGridFullnull = 0;
inline constexpr int kGridShowSum = 0;
inline constexpr char kGridSumText[] = "本页小计";
inline constexpr int kGridShowTotal = 0;
inline constexpr char kGridTotalText[] = "合计";
inline constexpr int kGridSumCol = 1;
inline constexpr int kGridHeadRow = 1;
inline constexpr int kGridHeadHeight = 8;  // millimetres

// One column.
inline constexpr int kColIndex = 1;
inline constexpr int kColWidth = 10;  // millimetres
inline constexpr int kColHeadAlign = 4;  // centre middle
inline constexpr int kColDataAlign = 1;  // left middle
inline constexpr int kColPrecision = -1;  // as is
inline constexpr int kColSum = 0;

}  // namespace tpldef
