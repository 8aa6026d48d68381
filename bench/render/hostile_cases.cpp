// Templates nobody would make by hand, read and drawn as the preview does, and a photo
// on a label sheet drawn transparent beside the same photo opaque.
#include "bench/render/hostile_cases.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/helpers/qor_print.h"
#include "printlib/model/template_io.h"
#include "printlib/render/render_page.h"
#include "printlib/windows/preview.h"

using nlohmann::ordered_json;

namespace {

// Builds the page part of a template: an A4 sheet of 210 x 297 mm with no margins, cut into rows x
// cols labels of cellW x cellH mm. Page(1, 1, 210, 297) is one label filling the whole page.
ordered_json Page(int rows, int cols, double cellW, double cellH) {
  return {{"v_Orientation", 0}, {"v_PageWidth", 210.0}, {"v_PageHeight", 297.0}, {"v_LeftMargin", 0.0},
          {"v_RightMargin", 0.0}, {"v_TopMargin", 0.0}, {"v_BottomMargin", 0.0}, {"v_LbWidth", cellW},
          {"v_LbHeight", cellH}, {"v_LbLandscape", 0.0}, {"v_Lbportrait", 0.0}, {"v_LbRowCount", rows},
          {"v_LbColCount", cols}};
}

// Fields every item shares: shown, bordered at 0.26 mm, transparent, a 9-point font, and the given
// type and box in mm.
ordered_json Item(int type, double left, double top, double width, double height) {
  return {{"v_itemtype", type}, {"v_itemvisable", 1}, {"v_TextFont", "宋体,9,0,134,0,0,0,0,"},
          {"v_Alignment", 0}, {"v_ShowBorder", 1}, {"v_BorderWidth", 0.26}, {"v_Transparent", 1},
          {"v_Left", left}, {"v_Top", top}, {"v_Width", width}, {"v_Height", height}};
}

// A table item at 10, 20 mm, 190 x 250 mm, with header and total shown. The three counts go into
// the JSON as given, so a case can put an extreme value in any one of them. Four columns of 40 mm
// fill 160 of the 190 mm.
ordered_json Table(int rowCount, int colCount, int headRows) {
  ordered_json g = Item(2, 10, 20, 190, 250);
  g["v_gridTable"] = "子表";
  g["v_gridRowCount"] = rowCount;
  g["v_gridColCount"] = colCount;
  g["v_gridShowHead"] = 1;
  g["v_gridHeadFont"] = "宋体,9,0,134,1,0,0,0,";
  g["v_gridShowTotal"] = 1;
  g["v_gridHeadRow"] = headRows;
  g["v_gridHeadheight"] = 8;
  ordered_json cols = ordered_json::array();
  for (const char* f : {"序号", "品名", "数量", "金额"})
    cols.push_back({{"v_field", f}, {"v_caption", f}, {"v_width", 40.0}, {"v_precision", -1}, {"v_sum", 0}});
  g["qalpr_gridcol"] = cols;
  return g;
}

// The page goes under qalpr_scene and the items under qalpr_item, dumped to the JSON text that
// LoadSceneText reads.
std::string Template(const ordered_json& page, const std::vector<ordered_json>& items) {
  ordered_json t = {{"v_module", "F"}, {"v_name", "模板"}, {"qalpr_scene", page}};
  t["qalpr_item"] = items;
  return t.dump();
}

// A gradient rather than a flat colour, so the JPEG has content across the whole picture. At 6000
// x 6000 the RGB32 image alone is 144 MB before encoding.
std::string JpegBase64(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 80);
  return MimeBase64Encode(bytes).toStdString();
}

// The name is printed as the case's label; the text is the whole template as PreviewOnce reads it.
struct Case {
  const char* name;
  std::string text;
};

// A data text in every label of a 200 x 200 sheet: 40,000 labels on one page.
std::string LabelSheetTemplate() {
  ordered_json text = Item(1, 0.05, 0.05, 0.9, 1.2);
  text["v_textDataSource"] = 1;
  text["v_textTable"] = "子表";
  text["v_textField"] = "序号";
  text["v_textdisplaymode"] = 1;
  // 200 labels of 1.05 mm across make 210 mm, and 200 of 1.485 mm down make 297 mm, so the sheet
  // fills A4 exactly.
  return Template(Page(200, 200, 1.05, 1.485), {text});
}

std::vector<Case> HostileTemplates() {
  std::vector<Case> cases;
  const ordered_json a4 = Page(1, 1, 210, 297);
  cases.push_back({"v_gridHeadRow 2147483647, header shown", Template(a4, {Table(30, 4, 2147483647)})});
  cases.push_back({"v_gridRowCount and v_gridColCount 2147483647", Template(a4, {Table(2147483647, 2147483647, 1)})});
  {
    // The same data text LabelSheetTemplate builds, kept here for the sheet of 2147483647 x
    // 2147483647 labels below.
    ordered_json text = Item(1, 0.05, 0.05, 0.9, 1.2);
    text["v_textDataSource"] = 1;
    text["v_textTable"] = "子表";
    text["v_textField"] = "序号";
    text["v_textdisplaymode"] = 1;
    cases.push_back({"200 x 200 label sheet, a data text in every label", LabelSheetTemplate()});
    ordered_json big = Page(2147483647, 2147483647, 50, 30);
    cases.push_back({"label rows and columns 2147483647", Template(big, {text})});
  }
  {
    // One text item reused through the block: each case changes only the fields set since the push
    // before it. The spread case, for one, still has word wrap off and the words caption.
    ordered_json text = Item(1, 10, 10, 190, 270);
    text["v_WordWrap"] = 1;
    std::string words;
    while (words.size() < 1000000) words += "发票 word ";
    text["v_textCaption"] = words;
    cases.push_back({"caption of a million characters, word wrap", Template(a4, {text})});
    text["v_textCaption"] = std::string(1000000, 'a');
    cases.push_back({"a million characters without a space, word wrap", Template(a4, {text})});
    std::string lines;
    while (lines.size() < 1000000) lines += "行\n";
    text["v_textCaption"] = lines;
    cases.push_back({"half a million lines, word wrap", Template(a4, {text})});
    text["v_textCaption"] = words;
    text["v_WordWrap"] = 0;
    text["v_Alignment"] = 8;
    cases.push_back({"caption of a million characters, right bottom", Template(a4, {text})});
    text["v_Alignment"] = 4;
    text["v_space"] = 1;
    cases.push_back({"caption of a million characters, spread", Template(a4, {text})});
  }
  {
    ordered_json text = Item(1, 10, 10, 190, 270);
    // The size is the second field of the font text; everything else matches Item's font.
    text["v_TextFont"] = "宋体,2147483647,0,134,0,0,0,0,";
    text["v_textCaption"] = "大字";
    cases.push_back({"font size 2147483647", Template(a4, {text})});
  }
  {
    ordered_json page = a4;
    // Every page and label length at 1e300 mm, with a text item far off to the left and a table on
    // the same page.
    for (const char* k : {"v_PageWidth", "v_PageHeight", "v_LbWidth", "v_LbHeight", "v_LbLandscape", "v_Lbportrait"})
      page[k] = 1e300;
    ordered_json text = Item(1, -1e300, 1e300, 1e300, 1e300);
    text["v_BorderWidth"] = 1e300;
    text["v_textCaption"] = "远";
    cases.push_back({"lengths of 1e300 mm", Template(page, {text, Table(30, 4, 1)})});
  }
  {
    ordered_json pic = Item(5, 10, 10, 100, 100);
    pic["v_image"] = JpegBase64(6000, 6000);
    pic["v_imageShowtype"] = 1;
    cases.push_back({"picture of 6000 x 6000 pixels", Template(a4, {pic})});
  }
  {
    std::vector<ordered_json> items;
    // As many items as kTemplateMaxItems allows. Positions cycle with i % 190 and i % 280, so they
    // stay inside the page and overlap.
    for (int i = 0; i < kTemplateMaxItems; ++i) {
      ordered_json text = Item(1, i % 190, i % 280, 20, 5);
      text["v_textCaption"] = "项目";
      items.push_back(text);
    }
    cases.push_back({"10,000 text items", Template(a4, items)});
  }
  {
    ordered_json text = Item(1, 10, 10, 100, 10);
    // The caption alone is kTemplateMaxTextBytes long, so the whole template, with its keys and
    // page, is longer than that.
    text["v_textCaption"] = std::string(kTemplateMaxTextBytes, 'x');
    cases.push_back({"template of 64 MB and more", Template(a4, {text})});
  }
  return cases;
}

// What the preview does with a template: read it, page it, draw page 1 on screen.
void PreviewOnce(const std::string& text, bool* refused) {
  // A blank A4 scene of module F for LoadSceneText to fill.
  TprintScene scene(QStringLiteral("F"), 210, 297);
  try {
    LoadSceneText(scene, text, QStringLiteral("F"), QString());
  } catch (const TemplateError&) {
    *refused = true;
    return;
  }
  const PrintDocument doc = BuildPrintDocument(scene);
  const RenderTarget screen = RenderTarget::AtDpi(96, 96, 1, TRenderMode::Preview);
  // The preview's window shows an A4 page's worth of whatever page it holds.
  QImage img(int(screen.MmToX(210)) + 1, int(screen.MmToY(297)) + 1, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  RenderPage(p, scene, doc, 0, screen);
}

// Eight rows of 37 mm make 296 mm and three columns of 70 mm make 210 mm. The picture sits 2 mm
// inside each label at 66 x 33 mm, scaled to fit with PicShowType 0.
std::unique_ptr<TprintScene> PhotoSheet(const QImage& photo, bool transparent) {
  auto s = std::make_unique<TprintScene>(QStringLiteral("标签"), 210, 297);
  s->LbRowCount = 8;
  s->LbColCount = 3;
  s->LbWidth = 70;
  s->LbHeight = 37;
  auto img = std::make_unique<TptImage>();
  img->SetBoxMm(QRectF(2, 2, 66, 33));
  img->PicShowType = 0;
  TToolPicture pic;
  pic.SetImage(photo);
  img->SetPicture(pic);
  img->SetTransparent(transparent);
  s->AddTool(std::move(img));
  return s;
}

}  // namespace

void BenchHostileTemplates(int runs) {
  std::printf("hostile templates, read, paged and page 1 drawn at 96 dpi (median of %d):\n", runs);
  for (const Case& c : HostileTemplates()) {
    bool refused = false;
    // refused is set by any run that was turned down and never cleared within the case.
    const double ms = benchfig::MedianMillis(runs, [&] { PreviewOnce(c.text, &refused); });
    std::printf("  %-52s %8.1f ms%s\n", c.name, benchfig::Checked(ms, c.name), refused ? " (refused)" : "");
  }
}

void BenchHostilePreview(int runs) {
  const std::string tpl = LabelSheetTemplate();
  std::string detail = "[";
  // One row per label, 40,000 in all, each holding only the field the label's text shows. The
  // first object has no leading comma.
  for (int k = 1; k <= 40000; ++k) detail += (k > 1 ? ",{\"序号\":\"" : "{\"序号\":\"") + std::to_string(k) + "\"}";
  detail += "]";
  // Only the preview window is hooked, so RunSetInit stays inside its modal window until the tick
  // closes it.
  SetPrintWindows({nullptr, &ShowPreviewWindow, nullptr});
  std::vector<double> shown, drawn, stalls;
  for (int r = 0; r < runs; ++r) {
    // A timer that runs whenever the event loop does: the longest gap between two of
    // its turns, the call's own start included, is the longest the window was held.
    QElapsedTimer clock;
    clock.start();
    // All in nanoseconds from clock's start. last starts at 0, so the first gap covers the call's
    // own start before the first turn of the loop.
    qint64 last = 0, longest = 0, shownAt = 0, drawnAt = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      // Once the page is drawn the timer stops measuring, so closing the window adds nothing to
      // the figures.
      if (drawnAt) return;
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
      auto* w = qobject_cast<TFrmPreview*>(QApplication::activeModalWidget());
      if (!w || !w->isVisible()) return;
      if (!shownAt && (w->ItemsDrawn() > 0 || w->PageDrawn())) shownAt = now;
      // After 120 s, given in nanoseconds, a visible window is closed and the run counted as
      // drawn, so the run does not go on for ever.
      if (w->PageDrawn() || now > 120'000'000'000LL) {
        drawnAt = now;
        w->close();
      }
    });
    tick.start();
    RunSetInit(0, tpl.c_str(), "[{\"单号\":\"BQ001\"}]", detail.c_str(), nullptr, "", "");
    // drawnAt still at zero means RunSetInit returned before the tick saw a window draw its page.
    if (!drawnAt) {
      std::fprintf(stderr, "the preview of the label sheet never showed its page\n");
      std::exit(1);
    }
    shown.push_back(shownAt / 1e6);
    drawn.push_back(drawnAt / 1e6);
    stalls.push_back(longest / 1e6);
  }
  // Shown is a median, but the stall is the worst of all runs, since one long hold is what the
  // goal is about.
  const double shownMs = benchfig::Median(shown), stallMs = *std::max_element(stalls.begin(), stalls.end());
  std::printf("preview of a 200 x 200 label sheet through SetInit (40,000 labels): window shown in %.1f ms, "
              "page in view drawn in %.1f ms; longest event-loop stall %.1f ms (goals: shown within 500 ms, "
              "no stall over 1000 ms)\n",
              benchfig::Checked(shownMs, "label sheet preview shown"),
              benchfig::Checked(benchfig::Median(drawn), "label sheet page drawn"),
              benchfig::Checked(stallMs, "longest event-loop stall"));
  // The smoke run holds the window to its goals: the stall is what the drawing in steps
  // is for, many times below the goal on any machine that runs the suite.
  if (benchfig::Smoke() && (shownMs > 500 || stallMs > 1000)) {
    std::fprintf(stderr, "goal missed: the label sheet's preview held the window\n");
    std::fflush(nullptr);
    // The buffers are flushed first, then _Exit ends the process at once with code 4, running no
    // destructors and no exit handlers.
    std::_Exit(4);
  }
}

void BenchPhotoLabels(int runs) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    // In Format_RGB32 each scan line is an array of QRgb, so pixels are written directly without a
    // setPixel call each.
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) line[x] = qRgb(x % 251, y % 241, (x ^ y) % 256);
  }
  const RenderTarget screen = RenderTarget::AtDpi(96, 96, 1, TRenderMode::Preview);
  QImage page(int(screen.MmToX(210)) + 1, int(screen.MmToY(297)) + 1, QImage::Format_RGB32);
  // Indexed [transparent][0 for the first paint, 1 for the repaint].
  double figures[2][2] = {};
  for (int transparent = 0; transparent < 2; ++transparent) {
    // A fresh item each time: the first paint of a new picture is the one that costs.
    std::vector<double> first, again;
    for (int r = 0; r < runs; ++r) {
      // One changed pixel makes the picture differ from the previous run's while the rest of the
      // content stays alike.
      photo.setPixel(0, 0, qRgb(r, transparent, 0));  // a new picture every run
      const std::unique_ptr<TprintScene> s = PhotoSheet(photo, transparent == 1);
      const PrintDocument doc = BuildPrintDocument(*s);
      auto paint = [&] {
        page.fill(Qt::white);
        QPainter p(&page);
        RenderPage(p, *s, doc, 0, screen);
      };
      first.push_back(benchfig::Millis(paint));
      // The same scene and document painted again, right after the first paint, so it measures a
      // paint that follows one already made.
      again.push_back(benchfig::Millis(paint));
    }
    figures[transparent][0] = benchfig::Median(first);
    figures[transparent][1] = benchfig::Median(again);
  }
  std::printf("4000 x 3000 photo on a 3 x 8 label sheet at 96 dpi: first paint opaque %.1f ms, transparent %.1f ms "
              "(x%.2f); repaint opaque %.1f ms, transparent %.1f ms (x%.2f)\n",
              benchfig::Checked(figures[0][0], "first paint, opaque"),
              benchfig::Checked(figures[1][0], "first paint, transparent"),
              benchfig::Ratio(figures[1][0], figures[0][0], "first paint, transparent against opaque"),
              benchfig::Checked(figures[0][1], "repaint, opaque"), benchfig::Checked(figures[1][1], "repaint, transparent"),
              benchfig::Ratio(figures[1][1], figures[0][1], "repaint, transparent against opaque"));
}
