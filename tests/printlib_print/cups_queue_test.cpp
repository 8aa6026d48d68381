// Printing to a real print queue: a scheduler of the test's own (cupsd with a private
// configuration, spool and socket, run as an ordinary user), a queue that takes jobs,
// one that refuses them and one that goes away while the print dialog is open. Skipped,
// with the reason, where cupsd or its admin tools are not installed.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app_support.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/model/print_scene.h"
#include "printlib/windows/preview.h"
#include "printlib/windows/print_dialog.h"
#include "printlib/windows/print_job.h"

using namespace printing;

namespace {

const QStringList kSbin{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")};

QString Tool(const QString& name) {
  QString path = QStandardPaths::findExecutable(name);
  return path.isEmpty() ? QStandardPaths::findExecutable(name, kSbin) : path;
}

// Waits, up to a deadline, for what the scheduler reports to come true.
bool WaitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return true;
}

// cupsd on a socket in a folder of its own. Its queues print to /dev/null and keep
// every document they took in the spool folder, where the test reads what arrived.
class PrivateCupsd {
 public:
  // Empty when the scheduler answers; otherwise why the tests cannot run.
  QString Start() {
    const QString cupsd = Tool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) return QStringLiteral("cupsd is not installed (package cups-daemon)");
    for (const char* t : {"lpadmin", "cupsreject", "cupsaccept"})
      if (Tool(QString::fromLatin1(t)).isEmpty())
        return QStringLiteral("%1 is not installed (package cups-client)").arg(QString::fromLatin1(t));
    if (!dir_.isValid()) return QStringLiteral("no temporary folder");
    const QString root = dir_.path();
    for (const char* sub : {"spool", "cache", "state", "tmp"}) QDir(root).mkdir(QString::fromLatin1(sub));
    socket_ = root + QStringLiteral("/cups.sock");
    Write(QStringLiteral("cupsd.conf"), QStringLiteral("Listen %1\n"
                                                       "LogLevel info\n"
                                                       "Browsing Off\n"
                                                       "WebInterface No\n"
                                                       "DefaultAuthType None\n"
                                                       "PreserveJobFiles Yes\n"
                                                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                       "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                                       "    Allow all\n  </Limit>\n</Policy>\n")
                                            .arg(socket_));
    Write(QStringLiteral("cups-files.conf"), QStringLiteral("ServerRoot %1\n"
                                                            "RequestRoot %1/spool\n"
                                                            "CacheDir %1/cache\n"
                                                            "StateDir %1/state\n"
                                                            "TempDir %1/tmp\n"
                                                            "ErrorLog %1/error_log\n"
                                                            "AccessLog %1/access_log\n"
                                                            "PageLog %1/page_log\n"
                                                            "Printcap %1/printcap\n"
                                                            "FileDevice Yes\n")
                                                 .arg(root));
    QStringList args{QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                     QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")};
    QString program = cupsd;
    if (::getuid() == 0) {
      // A scheduler of the test's own needs no privileges: as root it runs as nobody.
      const QString setpriv = Tool(QStringLiteral("setpriv"));
      const passwd* nobody = ::getpwnam("nobody");
      if (setpriv.isEmpty() || !nobody) return QStringLiteral("running as root without setpriv or user nobody");
      for (const QString& p : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (::chown(QFile::encodeName(root + QLatin1Char('/') + p).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
          return QStringLiteral("cannot hand the scheduler's folder to nobody");
      if (::chown(QFile::encodeName(root).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
        return QStringLiteral("cannot hand the scheduler's folder to nobody");
      args.prepend(cupsd);
      args.prepend(QStringLiteral("--clear-groups"));
      args.prepend(QStringLiteral("--regid=%1").arg(nobody->pw_gid));
      args.prepend(QStringLiteral("--reuid=%1").arg(nobody->pw_uid));
      program = setpriv;
    }
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(program, args);
    if (!daemon_.waitForStarted()) return QStringLiteral("cupsd did not start: ") + daemon_.errorString();
    // Every later call of this process, Qt's printer list included, asks this scheduler.
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    cupsSetServer(QFile::encodeName(socket_).constData());
    const bool up = WaitFor([this] {
      if (daemon_.state() != QProcess::Running) return true;
      if (!QFileInfo::exists(socket_)) return false;
      ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/"));
      return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    });
    if (!up || daemon_.state() != QProcess::Running)
      return QStringLiteral("cupsd did not answer: ") + QString::fromUtf8(daemon_.readAll()) + Log();
    return {};
  }

  ~PrivateCupsd() {
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(10000)) daemon_.kill();
      daemon_.waitForFinished();
    }
    qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

  // Runs one of the scheduler's admin tools against it; true when it succeeded.
  bool Admin(const char* tool, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Tool(QString::fromLatin1(tool)), args);
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) ADD_FAILURE() << tool << ": " << p.readAll().toStdString() << Log().toStdString();
    return ok;
  }

  bool AddQueue(const QString& name) {
    return Admin("lpadmin", {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("file:///dev/null")});
  }

  // The job ids of a queue, every state.
  std::vector<int> Jobs(const QString& queue) const {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) ids.push_back(jobs[i].id);
    cupsFreeJobs(n, jobs);
    return ids;
  }

  // What the scheduler says of a job: its state, and its attributes by name.
  ipp_t* JobAttributes(int job) const {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 QStringLiteral("ipp://localhost/jobs/%1").arg(job).toUtf8().constData());
    // The job's owner sees its name.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  }

  // The document a job took, as the scheduler keeps it.
  QString Document(int job) const { return dir_.path() + QStringLiteral("/spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')); }

  QString Log() const {
    QFile f(dir_.path() + QStringLiteral("/error_log"));
    return f.open(QIODevice::ReadOnly) ? QStringLiteral("\nerror_log:\n") + QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  void Write(const QString& name, const QString& text) {
    QFile f(dir_.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }

  QTemporaryDir dir_;
  QProcess daemon_;
  QString socket_;
};

int IntAttribute(ipp_t* response, const char* name) {
  ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
  return a ? ippGetInteger(a, 0) : -1;
}

QString TextAttribute(ipp_t* response, const char* name) {
  ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
  const char* v = a ? ippGetString(a, 0, nullptr) : nullptr;
  return v ? QString::fromUtf8(v) : QString();
}

QString PdfInfo(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {path});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

struct CupsQueueTest : ::testing::Test {
  static inline std::unique_ptr<PrivateCupsd> cupsd;
  static inline QString skipped;
  QStringList messages;

  static void SetUpTestSuite() {
    testsupport::EnsureApp("printlib_print_tests");
    cupsd = std::make_unique<PrivateCupsd>();
    skipped = cupsd->Start();
  }
  static void TearDownTestSuite() { cupsd.reset(); }

  void SetUp() override {
    if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
    ResetPrinterList();
    SetLibMessageSink([this](const QString& t) { messages << t; });
  }
  void TearDown() override {
    SetLibMessageSink({});
    ResetPrinterList();
  }

  // Two label pages of 100 x 60 mm, each with its number.
  TprintScene scene{QStringLiteral("F"), 100, 60};
  static void Draw(QPainter& p, int page) { p.drawText(QPointF(200, 400), QStringLiteral("第%1页").arg(page)); }
};

// What the user sees after 打印 → 确定 at a queue that refuses jobs, and at one that
// takes them: the refusal is said, naming the printer, and no job reaches the queue;
// the accepted job arrives with its pages, paper, copies and name.
TEST_F(CupsQueueTest, ARefusingQueueIsToldAndAnAcceptingOnePrints) {
  const QString queue = QStringLiteral("counter-printer");
  ASSERT_TRUE(cupsd->AddQueue(queue));
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(queue));
  ASSERT_TRUE(cupsd->Admin("cupsreject", {queue}));

  PrintRequest request;
  request.printerName = queue;
  request.copies = 2;
  request.documentName = QStringLiteral("打印F-[]");
  EXPECT_EQ(PrintPages(scene, 2, request, &Draw), 0);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(queue) && messages[0].contains(QStringLiteral("没有打印任何内容")) &&
              messages[0].contains(QStringLiteral("拒绝")))
      << messages[0].toStdString();
  EXPECT_TRUE(cupsd->Jobs(queue).empty());

  // The check before the job can be passed and the queue still refuse: the job is
  // then not counted either, because the queue did not take it.
  messages.clear();
  printerList().queue = [](const QString&) { return platform::PrintQueueState{true, true}; };
  EXPECT_EQ(PrintPages(scene, 2, request, &Draw), 0);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(queue) && messages[0].contains(QStringLiteral("没有接收")))
      << messages[0].toStdString();
  EXPECT_TRUE(cupsd->Jobs(queue).empty());
  ResetPrinterList();

  messages.clear();
  ASSERT_TRUE(cupsd->Admin("cupsaccept", {queue}));
  EXPECT_EQ(PrintPages(scene, 2, request, &Draw), 2);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
  const std::vector<int> jobs = cupsd->Jobs(queue);
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(WaitFor([&] {
    ipp_t* attrs = cupsd->JobAttributes(jobs[0]);
    const int state = IntAttribute(attrs, "job-state");
    ippDelete(attrs);
    return state >= IPP_JSTATE_CANCELED;
  }));
  ipp_t* attrs = cupsd->JobAttributes(jobs[0]);
  EXPECT_EQ(IntAttribute(attrs, "job-state"), IPP_JSTATE_COMPLETED) << cupsd->Log().toStdString();
  EXPECT_EQ(IntAttribute(attrs, "copies"), 2);
  EXPECT_EQ(TextAttribute(attrs, "media"), QStringLiteral("Custom.100x60mm"));
  EXPECT_EQ(TextAttribute(attrs, "job-name"), request.documentName);
  ippDelete(attrs);
  if (!Tool(QStringLiteral("pdfinfo")).isEmpty()) {
    const QString info = PdfInfo(cupsd->Document(jobs[0]));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+283(\\.\\d+)? x 170(\\.\\d+)? pts"))))
        << info.toStdString();
  }
  ASSERT_TRUE(cupsd->Admin("lpadmin", {QStringLiteral("-x"), queue}));
}

// The printer chosen in the dialog goes away before 确定: nothing goes to another
// printer, the user is told, and the print does not count as done.
TEST_F(CupsQueueTest, APrinterGoneBeforeOkIsToldAndNothingElsePrints) {
  const QString chosen = QStringLiteral("label-printer");
  const QString other = QStringLiteral("office-printer");
  ASSERT_TRUE(cupsd->AddQueue(other));
  ASSERT_TRUE(cupsd->Admin("lpadmin", {QStringLiteral("-d"), other}));
  ASSERT_TRUE(cupsd->AddQueue(chosen));
  TFrmPreview preview;
  preview.SetInit(scene);
  int dialogs = 0;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TFrmPrint*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    ++dialogs;
    answer.stop();
    dialog->CmbPrintName->setCurrentIndex(dialog->CmbPrintName->findText(chosen));
    cupsd->Admin("lpadmin", {QStringLiteral("-x"), chosen});
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
  });
  answer.start();
  EXPECT_FALSE(BeginPrint(preview, false, true));
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(chosen) && messages[0].contains(QStringLiteral("已不存在")) &&
              messages[0].contains(QStringLiteral("没有打印任何内容")))
      << messages[0].toStdString();
  EXPECT_TRUE(cupsd->Jobs(other).empty()) << "the default printer got the job";
  ASSERT_TRUE(cupsd->Admin("lpadmin", {QStringLiteral("-x"), other}));
}

}  // namespace
