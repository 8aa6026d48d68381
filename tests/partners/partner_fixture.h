#pragma once
// A delivered database with a few partners of both sides and a small field
// configuration for them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "../core/test_support.h"
#include "core/settings/fieldconfig.h"
#include "core/partners/partner_logic.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/window_context.h"
#include "qt_text.h"

namespace partnertest {

// Header fields of both sides: name shown, phone shown, address hidden; the bill-only
// fields are there as in the delivered configuration.
inline ojson Config() {
  auto side = [](const char* companyCaption) {
    return ojson::array({
        {{"title", "单号"}, {"name", "f_number"}, {"visible", true}},
        {{"title", companyCaption}, {"name", "f_com"}, {"visible", true}},
        {{"title", "日期"}, {"name", "f_date"}, {"visible", true}},
        {{"title", "Phone"}, {"name", "f_txt1"}, {"visible", true}},
        {{"title", "地址"}, {"name", "f_txt2"}, {"visible", false}},
        {{"title", "金额"}, {"name", "f_money"}, {"visible", true}},
    });
  };
  return ojson{{"cktitles", side("客户名称")}, {"rktitles", side("供应商名称")}};
}

struct PartnerDb : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings = [] {
    Tsysmain s;
    s.setjson = Config();
    return s;
  }();
  std::optional<ojson>& setjson = settings.setjson;
  ScriptedPrompt prompt;
  QTemporaryDir dir;

  long long Add(const QString& type, const QString& com, const QString& txt1 = {}, const QString& txt2 = {}) {
    SQLite::Statement q(db->raw(), "INSERT INTO jy_company (f_type, f_com, f_txt1, f_txt2) VALUES (?, ?, ?, ?)");
    q.bind(1, type.toStdString());
    q.bind(2, com.toStdString());
    q.bind(3, txt1.toStdString());
    q.bind(4, txt2.toStdString());
    q.exec();
    return db->raw().getLastInsertRowid();
  }

  // Column values of one row, by name.
  std::map<std::string, std::string> Row(long long id) {
    SQLite::Statement q(db->raw(), "SELECT * FROM jy_company WHERE f_id = ?");
    q.bind(1, static_cast<int64_t>(id));
    std::map<std::string, std::string> out;
    if (q.executeStep())
      for (int i = 0; i < q.getColumnCount(); ++i) out[q.getColumnName(i)] = q.getColumn(i).getString();
    return out;
  }

  // f_com of the rows a statement gives, in order.
  static QStringList Names(SQLite::Statement& q) {
    QStringList out;
    while (q.executeStep()) out << QString::fromStdString(q.getColumn("f_com").getString());
    return out;
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  // The windows' context: this database and these settings.
  WindowContext Ctx() { return WindowContext{*db, settings, nullptr, nullptr, {}}; }
};

}  // namespace partnertest
