// The designer shows a picture as the page prints it, and the preview's saved picture
// is the file its name says.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "printlib/helpers/lib_message.h"
#include "printlib/render/item_render.h"
#include "printlib/windows/preview.h"
#include "render_support.h"

using namespace rendertest;

namespace {

// The red part of a picture, relative to rectangle r: its width and height as
// fractions of r's.
QSizeF RedShare(const QImage& img, const QRect& r) {
  // A null QRect united with each pure-red pixel grows into their bounding box. Only the exact
  // colour counts, so blended edge pixels are left out. With no red pixel the rectangle stays
  // empty and both shares are 0.
  QRect red;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixel(x, y) == qRgb(255, 0, 0)) red |= QRect(x, y, 1, 1);
  return QSizeF(double(red.width()) / r.width(), double(red.height()) / r.height());
}

}  // namespace

// A 400 x 200 picture is twice as wide as high, so fitted into a 30 x 30 mm box with PicShowType 0
// it should fill the whole width and half the height, which is 30 x 15 mm. The designer's control
// must show the same shares within 0.05.
TEST(DesignedAsPrinted, PictureFittedToItsBoxKeepsItsProportionsInTheDesigner) {
  EnsureGui();
  TprintScene s(QStringLiteral("F"), 60, 60);
  TptImage* pic = Place<TptImage>(s, QRectF(10, 10, 30, 30));
  QImage wide(400, 200, QImage::Format_RGB32);
  wide.fill(Qt::red);
  TToolPicture picture;
  picture.SetImage(wide);
  pic->SetPicture(picture);
  pic->PicShowType = 0;
  pic->SetTransparent(false);

  QImage designed(pic->Width(), pic->Height(), QImage::Format_RGB32);
  designed.fill(Qt::white);
  {
    QPainter p(&designed);
    PaintDesignControl(p, *pic);
  }
  // The compared area is the control less kToolMargin on each side, so the margin around the item
  // does not count in the fractions.
  const QRect designBox(kToolMargin, kToolMargin, pic->Width() - 2 * kToolMargin, pic->Height() - 2 * kToolMargin);
  TFrmPreview w;
  w.SetInit(s);
  const QImage previewed = w.PageImage(1);
  // The item's millimetre box is turned into preview pixels with the preview's own pixels per
  // millimetre on each axis.
  const QRect pageBox =
      QRectF(10 * w.PixelPerMmX(), 10 * w.PixelPerMmY(), 30 * w.PixelPerMmX(), 30 * w.PixelPerMmY()).toAlignedRect();
  const QSizeF onPage = RedShare(previewed, pageBox);
  const QSizeF inDesigner = RedShare(designed, designBox);
  EXPECT_NEAR(onPage.width(), 1, 0.05);
  EXPECT_NEAR(onPage.height(), 0.5, 0.05);
  EXPECT_NEAR(inDesigner.width(), onPage.width(), 0.05);
  EXPECT_NEAR(inDesigner.height(), onPage.height(), 0.05);
}

TEST(DesignedAsPrinted, SavedPictureIsTheFormatItsNameSays) {
  EnsureGui();
  QStringList messages;
  SetLibMessageSink([&](const QString& t) { messages << t; });
  TprintScene s(QStringLiteral("F"), 60, 40);
  Place<TptText>(s, QRectF(5, 5, 40, 10))->SetCaption(QStringLiteral("保存"));
  TFrmPreview w;
  w.SetInit(s);
  QTemporaryDir dir;
  struct Case {
    const char* typed;    // the name typed into the save dialog
    const char* written;  // the file that results; empty: none
    QByteArray magic;
  } cases[] = {{"page", "page.png", "\x89PNG"},
               {"shot.PNG", "shot.PNG", "\x89PNG"},
               {"photo.jpg", "photo.jpg", "\xFF\xD8\xFF"},
               {"photo2.jpeg", "photo2.jpeg", "\xFF\xD8\xFF"},
               {"old.bmp", "old.bmp", "BM"},
               {"anim.gif", "", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    const QString typed = dir.filePath(QString::fromLatin1(c.typed));
    QStringList filters;
    // Clicking btn2 opens a modal QFileDialog, and mouseClick does not return until it closes.
    // This timer polls every 5 ms and answers the dialog by recording its filters, selecting the
    // typed path and accepting.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        filters = d->nameFilters();
        d->selectFile(typed);
        QMetaObject::invokeMethod(d, "accept");
      }
    });
    answer.start();
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn2")), Qt::LeftButton);
    answer.stop();
    EXPECT_EQ(filters, (QStringList{QStringLiteral("PNG 图片(*.png)"), QStringLiteral("JPEG 图片(*.jpg *.jpeg)"),
                                    QStringLiteral("BMP 图片(*.bmp)")}));
    // A typed name without an extension gets .png. A name with an extension is kept as typed,
    // upper case included, and the file's first bytes must be that format's signature.
    if (*c.written) {
      QFile f(dir.filePath(QString::fromLatin1(c.written)));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_TRUE(f.read(c.magic.size()) == c.magic);
      EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    } else {
      // The gif name writes nothing, and one message names the path followed by
      // kPictureFormatsText.
      EXPECT_FALSE(QFile::exists(typed));
      EXPECT_EQ(messages, QStringList{QStringLiteral("图片保存失败：") + typed + QLatin1Char('\n') + kPictureFormatsText});
    }
  }
  // The sink captures the local list by reference, so it is cleared before that list goes out of
  // scope.
  SetLibMessageSink({});
}
