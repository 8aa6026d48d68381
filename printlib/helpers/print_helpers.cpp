/*
 * Holds the helpers the print library's windows share: lookups in the registered data tables,
 * money amounts in Chinese capitals, the comma-separated font text of templates, millimetre
 * conversions, the settings file in the current directory, lenient number reading and the window
 * font. Money text is built as one digit and unit pair per figure, then tidied by a fixed sequence
 * of text replacements. Each settings read or write loads the file afresh, so no settings state is
 * kept between calls. The window font is applied once and then pushed down to the controls again
 * by an event filter each time the window is shown.
 */
#include "printlib/helpers/print_helpers.h"

#include <SimpleIni.h>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/money_text.h"
#include "common/screen_fit.h"
#include "platform/atomic_file.h"

// PrintDataGrids is defined beside the facade's globals so that they are torn down
// in a known order when the library goes.

StringGrid* FindGrid(const QString& AName) {
  for (auto& rec : PrintDataGrids)
    if (rec.Name == AName) return rec.Grid.get();
  return nullptr;
}

int GridColumnIndex(const StringGrid* AGrid, const QString& ACaption) {
  if (!AGrid) return -1;
  for (int c = 0; c < AGrid->ColCount(); ++c)
    if (AGrid->Cell(c, 0).compare(ACaption, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

QString GridCellByCaption(const StringGrid* AGrid, const QString& ACaption, int ARow) {
  const int col = GridColumnIndex(AGrid, ACaption);
  // GridColumnIndex gives -1 for a null grid, so AGrid is only dereferenced once a column was
  // found.
  return col < 0 ? QString() : AGrid->Cell(col, ARow);
}

// ---------------------------------------------------------------------------
// Money

namespace {

const char16_t kDigits[] = u"零壹贰叁肆伍陆柒捌玖";
// Units by position counted from the last digit.
const char16_t kUnits[] = u"分角元拾佰仟万拾佰仟亿拾佰仟万";
// Fifteen positions cover two fen places plus thirteen yuan places, so an amount of 10^13 yuan or
// more does not fit.
constexpr int kUnitCount = 15;

const char16_t* const kReplace[][2] = {
    {u"零仟", u"零"}, {u"零佰", u"零"}, {u"零拾", u"零"}, {u"零零零", u"零"},
    {u"零零", u"零"}, {u"零亿", u"亿"}, {u"零万", u"万"}, {u"零元", u"元"},
    {u"亿万", u"亿"}, {u"零角", u"零"}, {u"零分", u"整"}, {u"零整", u"整"},
};

}  // namespace

QString MoneyToChineseUpper(double AAmount) {
  if (!std::isfinite(AAmount)) return {};
  const std::string fixed = common::FixedTwoDecimals(AAmount);
  if (fixed == "0.00") return QStringLiteral("零元整");
  if (fixed.front() == '-') return QStringLiteral("负") + MoneyToChineseUpper(-AAmount);
  // Whole fen without leading zeros: "0.05" is the single digit 5 (伍分).
  std::string s = fixed.substr(0, fixed.size() - 3) + fixed.substr(fixed.size() - 2);
  // The cap at size()-1 keeps one character even when every figure is zero, so find_first_not_of
  // returning npos cannot empty the string.
  s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
  if (static_cast<int>(s.size()) > kUnitCount) return QString::fromStdString(fixed);

  QString out;
  const int n = static_cast<int>(s.size());
  // Figure i takes the unit of its distance from the end. For "123456" (n = 6), the first figure
  // gets kUnits[5] (仟) and the last gets kUnits[0] (分), giving 壹仟贰佰叁拾肆元伍角陆分.
  for (int i = 0; i < n; ++i) {
    out += QChar(kDigits[s[static_cast<size_t>(i)] - '0']);
    out += QChar(kUnits[n - 1 - i]);
  }
  // Each pair is replaced once over the whole text in table order, so later pairs clean up what
  // earlier ones leave. For 1000.00 the text 壹仟零佰零拾零元零角零分 passes through 壹仟零零零元零角零分, 壹仟元零零分 and
  // 壹仟元零整, and ends as 壹仟元整.
  for (const auto& pair : kReplace)
    out.replace(QString::fromUtf16(pair[0]), QString::fromUtf16(pair[1]));
  return out;
}

// ---------------------------------------------------------------------------
// Fonts

QString FontToText(const TToolFont& AFont) {
  const auto flag = [](bool on) { return on ? QStringLiteral("1,") : QStringLiteral("0,"); };
  return AFont.Name + QLatin1Char(',') + QString::number(AFont.Size) + QLatin1Char(',') +
         QString::number(AFont.Color) + QLatin1Char(',') + QString::number(AFont.Charset & 0xFF) +
         QLatin1Char(',') + flag(AFont.Bold) + flag(AFont.Italic) + flag(AFont.Underline) +
         flag(AFont.StrikeOut);
}

TToolFont TextToFont(const QString& AText) {
  TToolFont font;
  // The flags start off, so a text cut short reads them as false.
  font.Bold = font.Italic = font.Underline = font.StrikeOut = false;
  QString rest = AText;
  for (int field = 1; field <= 8; ++field) {
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    // A field is taken only when a comma ends it. A text whose last field lacks its trailing comma
    // loses that field, which keeps the new font's value.
    if (comma < 0) break;
    const QString value = rest.left(comma);
    rest = rest.mid(comma + 1);
    bool ok = false;
    switch (field) {
      case 1: font.Name = value; break;
      case 2: {
        const int v = value.toInt(&ok);
        font.Size = ok ? std::clamp(v, kFontMinSize, kFontMaxSize) : 8;
        break;
      }
      case 3: {
        const int v = value.toInt(&ok);
        font.Color = ok ? v : 0;
        break;
      }
      case 4: {
        const int v = value.toInt(&ok);
        font.Charset = ok ? (v & 0xFF) : 134;  // a character set is one byte
        break;
      }
      case 5: font.Bold = value == QLatin1String("1"); break;
      case 6: font.Italic = value == QLatin1String("1"); break;
      case 7: font.Underline = value == QLatin1String("1"); break;
      case 8: font.StrikeOut = value == QLatin1String("1"); break;
    }
  }
  return font;
}

// ---------------------------------------------------------------------------
// Devices

QString MmText(double AMm) { return QString::number(AMm, 'f', 2); }

double DevicePixelsPerMm(const QPaintDevice* ADevice, bool AHorizontal) {
  double dpi = 96.0;
  if (ADevice) {
    dpi = AHorizontal ? ADevice->logicalDpiX() : ADevice->logicalDpiY();
  } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (const QScreen* s = QGuiApplication::primaryScreen())
      dpi = AHorizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
  }
  return dpi / 25.4;
}

// ---------------------------------------------------------------------------
// "vkr_set.ini"

namespace {

bool LoadIni(CSimpleIniA& ini) {
  // The file is read as UTF-8, matching the toStdString conversions used for keys and values.
  ini.SetUnicode(true);
  QFile f(VkrSetIniPath());
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = f.readAll();
  if (ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0) {
    // Reset drops whatever was partly parsed, so a failed load leaves an empty set.
    ini.Reset();
    return false;
  }
  return true;
}

}  // namespace

QString VkrSetIniPath() { return QDir::current().absoluteFilePath(QStringLiteral("vkr_set.ini")); }

bool WriteIniSetting(const QString& ASection, const QString& AKey, const QString& AValue) {
  CSimpleIniA ini;
  // When the file cannot be read, the write starts from an empty set and the file is created with
  // just this key.
  LoadIni(ini);
  ini.SetValue(ASection.toStdString().c_str(), AKey.toStdString().c_str(), AValue.toStdString().c_str());
  std::string out;
  if (ini.Save(out) < 0) return false;
  return platform::WriteFileAtomic(VkrSetIniPath(), QByteArray::fromStdString(out));
}

QString ReadIniSetting(const QString& ASection, const QString& AKey, const QString& ADefault) {
  CSimpleIniA ini;
  if (!LoadIni(ini)) return ADefault;
  // A null default tells a missing key apart from an empty value.
  const char* v = ini.GetValue(ASection.toStdString().c_str(), AKey.toStdString().c_str(), nullptr);
  return v ? QString::fromUtf8(v) : ADefault;
}

// ---------------------------------------------------------------------------
// Numbers

double StrToFloatSafe(const QString& AText) {
  const QString t = AText.trimmed();
  bool ok = false;
  const double v = t.toDouble(&ok);  // C locale: "." point, no group separators
  return ok && std::isfinite(v) ? v : 0.0;
}

TypedLength ReadTypedLength(const QString& AField, const QString& AText, double ALo, double AHi) {
  const QString typed = AText.trimmed();
  bool ok = false;
  const double v = typed.toDouble(&ok);
  auto refuse = [&](const QString& why) {
    return TypedLength{0, AField + why + QStringLiteral("，输入为“") + typed + QStringLiteral("”")};
  };
  if (!ok || !std::isfinite(v)) return refuse(QStringLiteral("不是有效的数字"));
  if (v < ALo) {
    // A lower bound of 0 gets the wording about negatives. For example, "-3" gives the field
    // caption, 不能为负数 and 输入为“-3”.
    if (ALo == 0) return refuse(QStringLiteral("不能为负数"));
    return refuse(QStringLiteral("不能小于 ") + QString::number(ALo, 'g', 15) + QStringLiteral(" 毫米"));
  }
  if (v > AHi) return refuse(QStringLiteral("不能超过 ") + QString::number(AHi, 'g', 15) + QStringLiteral(" 毫米"));
  return TypedLength{v, {}};
}

int StrToIntSafe(const QString& AText) {
  const QString t = AText.trimmed();
  bool ok = false;
  int v = t.toInt(&ok, 10);
  // "$1F" reads as 31. A sign after "$" is refused, because toInt in base 16 would otherwise
  // accept it.
  if (!ok && t.startsWith(QLatin1Char('$')) && t.size() > 1 && t[1] != QLatin1Char('-') &&
      t[1] != QLatin1Char('+'))
    v = t.mid(1).toInt(&ok, 16);
  return ok ? v : 0;
}

namespace {
// Under a host window's style sheet (the library's windows are its children) a font
// set on a window no longer passes to the controls in it: they would take the host
// program's font instead. So each control that chose no font of its own is given its
// parent's, whenever the window is shown; windows inside keep their own choice.
void PassFontDown(QWidget& parent) {
  for (QObject* o : parent.children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Child windows keep their own font and are not walked into.
    if (!w || w->isWindow()) continue;
    // Controls whose font was set explicitly are left alone, but their children still inherit from
    // them through the recursion.
    if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(parent.font());
    PassFontDown(*w);
  }
}

class LibraryFontKeeper : public QObject {
 public:
  // Parenting the keeper to the window deletes it along with the window.
  explicit LibraryFontKeeper(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) PassFontDown(*static_cast<QWidget*>(watched));
    // Returning false lets the Show event continue on to the window as usual.
    return false;
  }
};
}  // namespace

void FitOnScreen(QWidget& window) { screenfit::FitOnScreen(window, nullptr, screenfit::Place::Centre); }

void UseLibraryFont(QWidget& window) {
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(15);
  window.setFont(f);
  new LibraryFontKeeper(window);
}
