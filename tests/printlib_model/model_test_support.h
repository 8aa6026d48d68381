#pragma once
// Shared pieces of the page-model tests: a GUI application for painting, a small
// JPEG picture, and a page with one item of each kind whose template is pinned.
#include <QByteArray>
#include <QApplication>
#include <QImage>
#include <QString>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>

#include "app_support.h"
#include "fuzz/template_reader/template_check.h"
#include "printlib/model/template_io.h"

namespace modeltest {

// The template file name the tests load and write under.
inline const QString F = QStringLiteral("F");

// Fonts, painting and widgets need an application object; one for the whole program.
inline void EnsureGui() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testsupport::EnsureApp("printlib_model_tests");
}

// A 12 x 8 JPEG picture (305 bytes).
inline QByteArray TinyJpeg() {
  return QByteArray::fromBase64(
      "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8t"
      "MC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/wAAR"
      "CAAIAAwDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAf/xAAWEAEBAQAAAAAAAAAAAAAAAAAAFWL/xAAVAQEBAAAAAAAAAAAAAAAA"
      "AAAFB//EABkRAAEFAAAAAAAAAAAAAAAAAAAFFlOR8P/aAAwDAQACEQMRAD8AjdnRZ0CtM1Jj1DLsU5NZ/9k=");
}

inline std::string ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

inline QString CorpusFile(const char* name) {
  return QStringLiteral(TEMPLATE_CORPUS_DIR "/") + QString::fromUtf8(name);
}

// A label page with a text, a table, a barcode and a picture, at 96 dpi. Its
// template is fuzz/template_reader/corpus/golden_all_kinds.json.
inline std::unique_ptr<TprintScene> GoldenScene() {
  auto s = std::make_unique<TprintScene>(QStringLiteral("F"), 210, 297);
  s->Orientation = TPrinterOrientation::poLandscape;
  s->Width = 100.5;
  s->Height = 70;
  s->LeftMargin = 2.5;
  s->RightMargin = 3;
  s->TopMargin = 4.25;
  s->BottomMargin = 1;
  s->LbWidth = 48;
  s->LbHeight = 30.5;
  s->LbLandscape = 2;
  s->Lbportrait = 3.5;
  s->LbRowCount = 2;
  s->LbColCount = 2;

  auto* text = static_cast<TptText*>(s->AddTool(std::make_unique<TptText>()));
  text->SetBounds(93, 20, 121, 38);
  text->SetCaption(QStringLiteral("客户：%s"));
  text->TextSource = TTextSource::tsData;
  text->Grid = QStringLiteral("主表");
  text->Field = QStringLiteral("客户");
  text->DisplayMode = 1;
  text->PageRows = 3;
  text->Order = 2;
  text->SetAlignment(4);
  text->SetAutoSpace(true);
  TToolFont bold;
  bold.Bold = true;
  bold.Size = 12;
  bold.Color = clRed;
  text->SetFont(bold);

  auto* grid = static_cast<TptGrid*>(s->AddTool(std::make_unique<TptGrid>()));
  grid->SetBounds(10, 80, 280, 200);
  grid->Grid = QStringLiteral("子表");
  grid->SetColCount(2);
  grid->Columns(0).Field = QStringLiteral("序号");
  grid->Columns(0).Caption = QStringLiteral("序号");
  grid->Columns(0).Width = 12.5;
  grid->Columns(1).Field = QStringLiteral("金额");
  grid->Columns(1).Caption = QStringLiteral("金额");
  grid->Columns(1).Precision = 2;
  grid->Columns(1).Sum = true;
  grid->ShowTotal = true;
  grid->ShowDaxie = true;
  grid->DaxieText = QStringLiteral("大写");
  grid->GridHeadRow = 1;
  grid->GridHeadHeight = 8;
  TToolPen dashed;
  dashed.Style = TPenStyle::psDash;
  dashed.Width = 2;
  grid->SetPen(dashed);

  auto* bar = static_cast<TptBarCode*>(s->AddTool(std::make_unique<TptBarCode>()));
  bar->SetBounds(300, 10, 240, 120);
  bar->SetCaption(QStringLiteral("6901234567892"));
  bar->SetBarType(14);
  bar->Modul = 2;
  bar->DisplayMode = 2;
  bar->ShowTextPosition = 1;
  bar->SetAngle(TRotation::r090);

  auto* pic = static_cast<TptImage*>(s->AddTool(std::make_unique<TptImage>()));
  pic->SetBounds(20, 300, 121, 121);
  TToolPicture p;
  p.LoadJpeg(TinyJpeg());
  pic->SetPicture(p);
  pic->PicShowType = 1;
  TToolBrush yellow;
  yellow.Color = 0x00FFFF;
  pic->SetBrush(yellow);
  pic->SetTransparent(false);
  return s;
}

}  // namespace modeltest
