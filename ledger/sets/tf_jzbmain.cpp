/*
 * Shows one panel per account set in a scrolling box, under a header strip that holds a note and a
 * button for creating a set. Every showing reads the sets from the database into the shared cache
 * and rebuilds the panels. Every resize lays out the strip and reflows the panels into as many
 * columns as fit. A panel's buttons open the set for entries, its list or its statistics. Its
 * settings button records the set's name in menu_zhangtao and pops a menu whose queued commands
 * copy or delete that set and then reload. All sizes scale by grow_, the configured text height
 * over 28.
 */
#include "ledger/sets/tf_jzbmain.h"

#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/settings/tsysmain.h"
#include "core/ui/scaling.h"
#include "core/ui/my_object_panel.h"
#include "prompt/input_text.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "ledger/sets/account_sets.h"
#include "ledger/sets/ledger_hooks.h"

namespace {

// Shared by the create and copy paths, which both refuse a name already in the cache.
const char* const kNameExists = "该账套名称已存在，请换一个名称";

// Geometry is in design pixels and goes through S(). AccountSetPanelClick dispatches on the
// caption text, so a caption changed here must also change there; flat buttons are auto-raised.
struct PanelButton {
  const char* name;
  const char* caption;
  int left, top, width, height;
  bool flat;
};
const PanelButton kPanelButtons[] = {
    {"btn_xsradd", "收入记账", 8, 52, 260, 40, false},
    {"btn_xzcadd", "支出记账", 8, 105, 260, 40, false},
    {"btn_xsearch", "记账查询与管理", 8, 156, 260, 40, false},
    {"btn_xtongji", "记账统计与分析", 8, 209, 260, 40, false},
    {"btn_sradd3", "设置", 168, 264, 98, 32, true},
};

// The size is clamped to at least one pixel, since S() can round a small design size down to zero.
QFont YaHei(int pixels, bool bold = false) {
  QFont f(QStringLiteral("微软雅黑"));
  f.setPixelSize(std::max(1, pixels));
  f.setBold(bold);
  return f;
}

QString Created(const QString& name) { return QStringLiteral("账套 \"%1\" 创建成功！").arg(name); }

// Blanks and control characters off both ends, as the name dialog takes its text.
QString TrimName(const QString& text) {
  // The two indices walk inward from each end. For example, "  a\t" ends with b = 2 and e = 3,
  // giving "a".
  qsizetype b = 0, e = text.size();
  auto skip = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
  while (b < e && skip(text[b])) ++b;
  while (e > b && skip(text[e - 1])) --e;
  return text.mid(b, e - b);
}

}  // namespace

// cache_ is a reference, so the caller's vector must outlive the page; every load rewrites it in
// the order the sets were read.
Tf_jzbmain::Tf_jzbmain(QWidget* parent, const WindowContext& ctx, std::vector<TZhangtaoConfig>& cache)
    : QWidget(parent), ctx_(ctx), cache_(cache) {
  setObjectName(QStringLiteral("Tf_jzbmain"));
  resize(1234, 805);
  // The page is not scaled as forms are, yet its texts follow the configured size, the
  // small ones as well as the large: fixed fonts would otherwise sit, too small or too
  // large, among those of the rest of the program.
  textHeight_ = std::max(1, ScaledFontHeight(ctx_.settings.fontsize, ctx_.settings.bei));
  const int textHeight = textHeight_;
  // For example, a text height of 42 gives grow_ = 1.5, so panels are drawn 420 by 456.
  grow_ = double(textHeight) / kDesignTextHeight;
  auto* panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  Label1 = new QLabel(
      QStringLiteral("超多账套支持，你可以创建20个账套，满足你多账套记账的需要，每个账套都可以按自己需要独立自定义设置,还可自定义统计。"),
      panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setStyleSheet(QStringLiteral("color: red;"));
  // The strip is two lines high: a narrow page wraps the text instead of cutting it.
  Label1->setWordWrap(true);
  SetFontHeight(Label1, textHeight, ctx_.settings.font);
  btn_zhangtao = new QToolButton(panel1);
  btn_zhangtao->setObjectName(QStringLiteral("btn_zhangtao"));
  btn_zhangtao->setText(QStringLiteral("新建账套"));
  btn_zhangtao->setFont(YaHei(S(16), true));
  btn_zhangtao->setStyleSheet(QStringLiteral("color: red;"));
  btn_zhangtao->setCursor(Qt::PointingHandCursor);
  connect(btn_zhangtao, &QToolButton::clicked, this, [this] { Guarded([this] { btn_zhangtaoClick(); }); });

  box_main = new QScrollArea(this);
  box_main->setObjectName(QStringLiteral("box_main"));
  // The content is not resized by the scroll area; ArrangeAccountSetPanels sets its size to cover
  // the panels.
  box_main->setWidgetResizable(false);
  boxContent_ = new QWidget;
  box_main->setWidget(boxContent_);

  pop_jzb = new QMenu(this);
  pop_jzb->setObjectName(QStringLiteral("pop_jzb"));
  pop_jzb->setFont(YaHei(S(26)));
  QAction* copy = pop_jzb->addAction(QStringLiteral("创建相似账套"));
  copy->setObjectName(QStringLiteral("MenuItem2"));
  QAction* del = pop_jzb->addAction(QStringLiteral("删除该账套"));
  del->setObjectName(QStringLiteral("MenuItem1"));
  // Queued: a menu command runs after the click that opened the menu has returned.
  connect(copy, &QAction::triggered, this, [this] { Guarded([this] { MenuItem2Click(); }); }, Qt::QueuedConnection);
  connect(del, &QAction::triggered, this, [this] { Guarded([this] { MenuItem1Click(); }); }, Qt::QueuedConnection);
}

// Only panel children count, in child order, which is the order they were created in
// LoadAccountSets.
std::vector<TmyObjectPanel*> Tf_jzbmain::Panels() const {
  std::vector<TmyObjectPanel*> out;
  for (QObject* o : boxContent_->children())
    if (auto* p = qobject_cast<TmyObjectPanel*>(o)) out.push_back(p);
  return out;
}

// Rounds to the nearest pixel. With grow_ = 1.5, S(16) = 24 and S(304) = 456.
int Tf_jzbmain::S(int designPixels) const { return static_cast<int>(std::lround(designPixels * grow_)); }

int Tf_jzbmain::Columns() const {
  // The 20-pixel left margin is taken off, then each column needs a panel plus a 20-pixel gap. A
  // viewport 1234 wide at grow 1 gives 1214 / 300 = 4 columns; anything narrower than one panel
  // still gives 1.
  const int n = (box_main->viewport()->width() - 20) / (PanelWidth() + 20);
  return n < 1 ? 1 : n;
}

void Tf_jzbmain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Reloading on every showing picks up sets created, copied or deleted while the page was hidden.
  LoadAccountSets();
}

void Tf_jzbmain::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int w = width();
  // The strip grows with the text size: at a large one the two lines of the label no
  // longer fit 56 pixels and would lose their tops and bottoms.
  const int buttonWidth = S(140), buttonHeight = S(40);
  const int labelWidth = qMax(0, w - buttonWidth - 30);
  // The strip is the larger of the scaled 56 pixels and the label's wrapped height at its width,
  // plus 4.
  const int strip = qMax(S(56), Label1->heightForWidth(labelWidth) + 4);
  Label1->parentWidget()->setGeometry(0, 0, w, strip);
  Label1->setGeometry(10, 0, labelWidth, strip);
  // The button sits 10 pixels from the right edge, centred vertically in the strip.
  btn_zhangtao->setGeometry(qMax(0, w - buttonWidth - 10), (strip - buttonHeight) / 2, buttonWidth, buttonHeight);
  box_main->setGeometry(0, strip, w, qMax(0, height() - strip));
  // Panels keep their places from creation when there are none; arranging also resizes the
  // content.
  if (!Panels().empty()) ArrangeAccountSetPanels();
}

// Runs the whole reload under the failure message, so an error shows a prompt rather than leaving
// the slot. On a database error the cache and the panels stay empty.
void Tf_jzbmain::LoadAccountSets() {
  Guarded(QStringLiteral("加载账套列表失败："), [this] {
    cache_.clear();
    const auto panels = Panels();
    // The panels are deleted at once, not later, so the content's children hold no old panel when
    // the new ones are placed and counted.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) delete *it;
    std::vector<TZhangtaoConfig> sets;
    try {
      sets = ReadAccountSets(ctx_.db);
    } catch (const SQLite::Exception&) {
      return;  // no panels: the page stays usable
    }
    const int columns = Columns();
    int n = 0;
    for (auto& c : sets) {
      // The name is taken before c is moved into the cache.
      const QString name = c.fname;
      cache_.push_back(std::move(c));
      // Panel n goes to column n % columns and row n / columns. At grow 1 with 4 columns, n = 5
      // lands at left 320 and top 344.
      CreateAccountSetPanel(name, 20 + (n % columns) * (PanelWidth() + 20), 20 + (n / columns) * (PanelHeight() + 20));
      ++n;
    }
    ArrangeAccountSetPanels();
  });
}

// Returns the new panel. It stays null only if the failure came before the panel was made; a later
// failure returns a panel that is only partly built.
TmyObjectPanel* Tf_jzbmain::CreateAccountSetPanel(const QString& name, int left, int top) {
  TmyObjectPanel* panel = nullptr;
  Guarded(QStringLiteral("创建账套面板失败："), [&] {
    panel = new TmyObjectPanel(boxContent_);
    // AccountSetPanelClick reads the set's name back from here.
    panel->ExtStr = name;
    panel->setToolTip(name);
    panel->setGeometry(left, top, PanelWidth(), PanelHeight());
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));  // clCream
    panel->setPalette(pal);
    panel->SetRound(5);
    auto* title = new QLabel(name, panel);
    title->setObjectName(QStringLiteral("x_title"));
    title->setGeometry(10, 0, PanelWidth() - 10, S(40));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setWordWrap(true);
    title->setFont(YaHei(S(18), true));
    for (const auto& b : kPanelButtons) {
      auto* btn = new QToolButton(panel);
      btn->setObjectName(QString::fromLatin1(b.name));
      btn->setText(QString::fromUtf8(b.caption));
      btn->setGeometry(S(b.left), S(b.top), S(b.width), S(b.height));
      btn->setFont(YaHei(S(20)));
      btn->setCursor(Qt::PointingHandCursor);
      btn->setAutoRaise(b.flat);
      // Each button passes itself, so the click handler finds its panel through the button's
      // parent.
      connect(btn, &QToolButton::clicked, this, [this, btn] { AccountSetPanelClick(btn); });
    }
    // Panels added after the content is already visible are hidden until shown.
    panel->show();
  });
  return panel;
}

void Tf_jzbmain::ArrangeAccountSetPanels() {
  const int columns = Columns();
  int i = 0, bottom = 0;
  for (QObject* o : boxContent_->children()) {
    if (auto* p = qobject_cast<TmyObjectPanel*>(o)) {
      p->move(20 + (i % columns) * (PanelWidth() + 20), 20 + (i / columns) * (PanelHeight() + 20));
      // bottom() is top + height - 1, so adding 21 leaves a 20-pixel margin below the lowest
      // panel.
      bottom = qMax(bottom, p->geometry().bottom() + 21);
    }
    ++i;
  }
  // The content is at least as tall as the viewport, and as wide as it, so no horizontal scroll
  // bar appears.
  boxContent_->resize(box_main->viewport()->width(), qMax(bottom, box_main->viewport()->height()));
}

QString Tf_jzbmain::AskNewSetName() {
  // Tests answer through their own prompt; the user gets the page's own dialog.
  if (!dynamic_cast<WidgetPrompt*>(&prompt()))
    return prompt().InputText(QStringLiteral("新建账套"), QStringLiteral("请输入账套名称:"), QStringLiteral("请输入账套名称"));
  std::unique_ptr<QDialog> dlg(BuildNewSetNameDialog(this, textHeight_, ctx_.settings.font));
  // A rejected dialog returns a null string, which btn_zhangtaoClick treats as cancelled; the
  // unique_ptr deletes the dialog either way.
  if (dlg->exec() != QDialog::Accepted) return {};
  // This relies on the object name given in BuildNewSetNameDialog; renaming either side breaks the
  // lookup.
  return dlg->findChild<QLineEdit*>(QStringLiteral("edt_name"))->text();
}

// The caller owns the returned dialog. The geometry values in FlowInputRows are not passed through
// the page's scaling.
QDialog* BuildNewSetNameDialog(QWidget* parent, int textHeight, const QString& family) {
  // A title bar with its close button, like the program's other small dialogs.
  auto* dlg = new QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                      Qt::WindowStaysOnTopHint);
  dlg->setWindowTitle(QStringLiteral("新建账套"));
  // One text size for the whole dialog: label, edit and buttons take it from here.
  SetFontHeight(dlg, textHeight, family);
  auto* label = new QLabel(QStringLiteral("请输入账套名称:"), dlg);
  label->setObjectName(QStringLiteral("lbl_name"));
  auto* edit = new QLineEdit(dlg);
  edit->setObjectName(QStringLiteral("edt_name"));
  edit->setPlaceholderText(QStringLiteral("请输入账套名称"));
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  AddOkCancel(dlg, &ok, &cancel);
  FlowInputRows(dlg, label, edit, ok, cancel,
                {.left = 20, .labelTop = 20, .editTop = 50, .editGap = 8, .editWidth = 300, .editHeight = 25,
                 .buttonTop = 90, .buttonGap = 15, .buttonWidth = 70, .buttonHeight = 30, .buttonSpacing = 10,
                 .rightGap = 20, .clientWidth = 350, .clientHeight = 180, .bottomGap = 60});
  if (QScreen* screen = dlg->screen())
    dlg->move(screen->availableGeometry().center() - dlg->rect().center());
  return dlg;
}

// Loops only when the name is taken, asking again. The 20-set limit is checked on every pass
// against the panels on the page.
void Tf_jzbmain::btn_zhangtaoClick() {
  for (;;) {
    if (Panels().size() >= static_cast<size_t>(kMaxAccountSets)) {
      prompt().Message(QStringLiteral("你最多可以创建20个账套"));
      return;
    }
    bool cancelled = false;
    QString name;
    {
      const QString typed = AskNewSetName();
      // Cancel is read from the untrimmed text, so an accepted empty or blank entry counts as
      // empty rather than cancelled.
      cancelled = typed.isNull();
      name = TrimName(typed);
    }
    if (cancelled) return;
    if (name.isEmpty()) {
      prompt().Message(QStringLiteral("账套名称不能为空！"));
      return;
    }
    // The cache mirrors the last load, so a name added elsewhere since then is not caught here.
    if (FindAccountSet(cache_, name) >= 0) {
      prompt().Message(QString::fromUtf8(kNameExists));
      continue;  // the dialog comes again
    }
    CreateAccountSet(ctx_.db, name);
    prompt().Message(Created(name));
    // Reloading rebuilds the cache and the panels, so the new set appears in the order the
    // database returns it.
    LoadAccountSets();
    return;
  }
}

void Tf_jzbmain::MenuItem2Click() {
  const QString name = prompt().InputText(QStringLiteral("复制账套"), QStringLiteral("请输入账套名:"), QString());
  // The name is not trimmed here; an empty answer or a cancel both end silently.
  if (name.isEmpty()) return;
  if (FindAccountSet(cache_, name) >= 0) {
    prompt().Message(QString::fromUtf8(kNameExists));
    return;
  }
  // A source no longer in the cache (rows changed elsewhere) gives no copy.
  if (!CopyAccountSet(ctx_.db, cache_, menu_zhangtao, name)) return;
  prompt().Message(Created(name));
  LoadAccountSets();
}

void Tf_jzbmain::MenuItem1Click() {
  const QString password = prompt().InputText(QStringLiteral("删除账套-会删除账套下所有记账"),
                                               QStringLiteral("请输入管理密码"), QString(), true);
  // An empty entry ends without a message, as a cancel does.
  if (password.isEmpty()) return;
  if (password != ctx_.settings.pwd) {
    prompt().Message(QStringLiteral("管理密码错误！你无权删除该账套"));
    return;
  }
  DeleteAccountSet(ctx_.db, ctx_.settings, menu_zhangtao);
  // The set's name is still available after deletion because it is held in menu_zhangtao.
  prompt().Message(QStringLiteral("账套 \"%1\" 删除成功！").arg(menu_zhangtao));
  LoadAccountSets();
}

void Tf_jzbmain::AccountSetPanelClick(QToolButton* sender) {
  Guarded(QStringLiteral("处理点击事件失败："), [&] {
    // Only a button whose parent is a panel is handled; anything else is ignored.
    auto* panel = sender ? qobject_cast<TmyObjectPanel*>(sender->parentWidget()) : nullptr;
    if (!panel) return;
    const QString name = panel->ExtStr;
    // The set is made the open one before any button is dispatched, including the settings button.
    OpenAccountSet(ctx_.settings, cache_, name);
    // A panel with no name stops after opening.
    if (name.isEmpty()) return;
    const QString caption = sender->text();
    if (caption == QStringLiteral("收入记账") || caption == QStringLiteral("支出记账")) {
      if (ledgerHooks().showEntryEditor)
        ledgerHooks().showEntryEditor(ctx_, caption.left(2), this);
    } else if (caption == QStringLiteral("记账查询与管理")) {
      if (ctx_.navigator) ctx_.navigator->OpenPage(QStringLiteral("Tf_jzb"), name + QStringLiteral("-查询"));
    } else if (caption == QStringLiteral("记账统计与分析")) {
      if (ctx_.navigator) ctx_.navigator->OpenPage(QStringLiteral("Tf_jzbtongji"), name + QStringLiteral("-统计"));
    } else if (caption == QStringLiteral("设置")) {
      menu_zhangtao = name;
      // The menu's commands are queued, so they read menu_zhangtao after this click has returned.
      pop_jzb->popup(QCursor::pos());
    }
  });
}
