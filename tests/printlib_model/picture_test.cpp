// The picture item takes a shop's usual logo files, JPEG, PNG with its transparency
// and BMP; templates keep JPEG pictures as they always did and PNG ones beside it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include "model_test_support.h"
#include "printlib/render/item_render.h"

using nlohmann::ordered_json;
using namespace modeltest;

namespace {

// 20 x 10: the left half see-through, the right half opaque black.
QImage HalfClearLogo() {
  QImage img(20, 10, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter(&img).fillRect(10, 0, 10, 10, Qt::black);
  return img;
}

QByteArray Encoded(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out;
}

std::unique_ptr<TprintScene> PageWith(const TToolPicture& pic) {
  auto s = std::make_unique<TprintScene>(F, 100, 50);
  auto* item = static_cast<TptImage*>(s->AddTool(std::make_unique<TptImage>()));
  item->SetSurfaceResolution(s->PixelPerMmX, s->PixelPerMmY);
  item->SetBoxMm(QRectF(10, 10, 40, 20));
  item->PicShowType = 1;
  item->SetPicture(pic);
  return s;
}

const TptImage& OnlyPicture(const TprintScene& s) { return static_cast<const TptImage&>(*s.ToolList.Items(0)); }

}  // namespace

TEST(PictureItem, TakesJpegPngAndBmpAndNothingElse) {
  EnsureGui();
  struct Case {
    const char* name;
    QByteArray bytes;
    bool taken;
    bool lossless;
  };
  const Case cases[] = {
      {"JPEG", TinyJpeg(), true, false},
      {"PNG", Encoded(HalfClearLogo(), "PNG"), true, true},
      {"BMP", Encoded(HalfClearLogo().convertToFormat(QImage::Format_RGB32), "BMP"), true, true},
      {"GIF-like", QByteArray("GIF89a\x01\x00\x01\x00", 10), false, false},
      {"no picture", QByteArray("logo"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TToolPicture pic;
    EXPECT_EQ(pic.LoadPicture(c.bytes, QSize(kPictureMaxWidth, kPictureMaxHeight)), c.taken);
    EXPECT_EQ(pic.HasGraphic(), c.taken);
    EXPECT_EQ(pic.Lossless(), c.lossless);
  }
  TToolPicture png;
  ASSERT_TRUE(png.LoadPicture(Encoded(HalfClearLogo(), "PNG"), QSize()));
  EXPECT_EQ(qAlpha(png.Image().pixel(2, 2)), 0);
  EXPECT_EQ(png.Image().pixel(15, 2), qRgb(0, 0, 0));
  // A JPEG keeps its own bytes, as templates always held them.
  TToolPicture jpeg;
  ASSERT_TRUE(jpeg.LoadPicture(TinyJpeg(), QSize()));
  EXPECT_EQ(jpeg.ToJpeg(), TinyJpeg());
}

TEST(PictureItem, TemplatesKeepJpegAsBeforeAndPngBesideIt) {
  EnsureGui();
  // A JPEG picture is written exactly as before: its bytes in "v_image", nothing more.
  TToolPicture jpeg;
  ASSERT_TRUE(jpeg.LoadJpeg(TinyJpeg()));
  const ordered_json jpegItem = SceneToJson(*PageWith(jpeg), F, QString())["qalpr_item"][0];
  EXPECT_EQ(jpegItem["v_image"].get<std::string>(), MimeBase64Encode(TinyJpeg()).toStdString());
  EXPECT_FALSE(jpegItem.contains("v_imagePng"));

  // A PNG logo: "v_image" still holds a JPEG for older readers, "v_imagePng" the logo.
  TToolPicture png;
  ASSERT_TRUE(png.LoadPicture(Encoded(HalfClearLogo(), "PNG"), QSize()));
  const ordered_json page = SceneToJson(*PageWith(png), F, QString());
  const ordered_json& item = page["qalpr_item"][0];
  QByteArray bytes;
  ASSERT_TRUE(MimeBase64Decode(QByteArray::fromStdString(item["v_image"].get<std::string>()), &bytes));
  EXPECT_TRUE(TToolPicture().LoadJpeg(bytes));
  std::vector<std::string> keys;
  for (auto it = item.begin(); it != item.end(); ++it) keys.push_back(it.key());
  const auto at = std::find(keys.begin(), keys.end(), "v_image");
  ASSERT_NE(at, keys.end());
  EXPECT_EQ(*(at + 1), "v_imagePng");

  TprintScene back(F, 210, 297);
  LoadSceneText(back, page.dump(), F, QString());
  const QImage& read = OnlyPicture(back).Picture().Image();
  EXPECT_EQ(qAlpha(read.pixel(2, 2)), 0);
  EXPECT_EQ(read.pixel(15, 2), qRgb(0, 0, 0));

  // An older reader's view: the same element without the PNG reads the JPEG.
  ordered_json old = page;
  old["qalpr_item"][0].erase("v_imagePng");
  TprintScene oldBack(F, 210, 297);
  LoadSceneText(oldBack, old.dump(), F, QString());
  EXPECT_EQ(OnlyPicture(oldBack).Picture().Image().size(), QSize(20, 10));

  // A PNG that is no PNG is refused like a JPEG that is none.
  ordered_json bad = page;
  bad["qalpr_item"][0]["v_imagePng"] = MimeBase64Encode("no picture").toStdString();
  TprintScene badBack(F, 210, 297);
  try {
    LoadSceneText(badBack, bad.dump(), F, QString());
    ADD_FAILURE() << "read";
  } catch (const TemplateError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("模板格式错误：图片数据不是有效的 PNG 图片"));
  }
}

// What lies beneath a see-through part of a logo shows through it, on every device,
// and the logo's black is not taken for the see-through colour.
TEST(PictureItem, TransparencyShowsWhatLiesBeneath) {
  EnsureGui();
  TToolPicture png;
  ASSERT_TRUE(png.LoadPicture(Encoded(HalfClearLogo(), "PNG"), QSize()));
  for (const bool itemTransparent : {false, true}) {
    SCOPED_TRACE(itemTransparent);
    auto s = PageWith(png);
    TptImage& item = static_cast<TptImage&>(*s->ToolList.Items(0));
    item.SetTransparent(itemTransparent);
    TToolBrush brush = item.Brush();
    brush.Color = TColor(0x00FF00);  // green, blue-green-red
    item.SetBrush(brush);
    const TRenderTarget t = TRenderTarget::AtDpi(300, 300, 1.0, TRenderMode::Print);
    QImage page(int(t.MmToX(100)), int(t.MmToY(50)), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter p(&page);
      DrawItem(p, item, t);
    }
    const QRgb beneath = itemTransparent ? qRgb(255, 255, 255) : qRgb(0, 255, 0);
    EXPECT_EQ(page.pixel(int(t.MmToX(20)), int(t.MmToY(20))), beneath);  // left half of the logo
    EXPECT_EQ(page.pixel(int(t.MmToX(40)), int(t.MmToY(20))), qRgb(0, 0, 0));  // its black half
  }
}
