// The prepared request lists of the online account-book windows, for fixed inputs.
#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "ledger/online/online_requests.h"

using namespace online;

namespace {

// Fixed inputs shared by the list tests. The keyword has spaces on both sides, so the expected
// "xlike=房租" shows that it is trimmed. key1 already has the field, operator, "!*", value form that
// AdvancedKey builds.
ListQuery Query() {
  ListQuery q;
  q.perpage = QStringLiteral("20");
  q.fs2z = QStringLiteral("zc");
  q.sdate = QStringLiteral("2024-06-01");
  q.edate = QStringLiteral("2024-06-30");
  q.fjzb = QStringLiteral("sys");
  q.keyword = QStringLiteral("  房租 ");
  q.key1 = QStringLiteral("jbank=!*现金");
  q.xsort = QStringLiteral("0");
  q.token = QStringLiteral("t1");
  return q;
}

// The default page is 1, and the entries keep a fixed order. Element 1 is always the page entry,
// so a page test can swap just that element.
TEST(OnlineRequests, ListSearchPagingAndAdvanced) {
  const QStringList search{"s=Wjzblist.getListpage", "page=1", "perpage=20", "fs2z=zc", "sdate=2024-06-01",
                           "edate=2024-06-30", "fjzb=sys", "xlike=房租", "xkey1=jbank=!*现金", "xkey2=",
                           "xsort=0", "token=t1"};
  EXPECT_EQ(SearchRequest(Query()), search);
  QStringList page3 = search;
  page3[1] = QStringLiteral("page=3");
  EXPECT_EQ(SearchRequest(Query(), 3), page3);
  QStringList advanced = search;
  // Index 7 is "xlike=房租". The advanced search sends no keyword but still sends both xkey entries.
  advanced.removeAt(7);
  EXPECT_EQ(AdvancedSearchRequest(Query()), advanced);

  // AdvancedKey joins the field, the operator, "!*" and the value. A missing value or a missing
  // field gives a null string, so that condition is sent as an empty xkey.
  EXPECT_EQ(AdvancedKey("jmoney", ">", "100"), QStringLiteral("jmoney>!*100"));
  EXPECT_EQ(AdvancedKey("jmoney", ">", ""), QString());
  EXPECT_EQ(AdvancedKey("", "=", "x"), QString());
}

TEST(OnlineRequests, DeleteAndFiles) {
  // The money is written with two decimals, so -12.5 becomes "-12.50". An empty token is still
  // sent as "token=".
  EXPECT_EQ(DeleteRequest("7", "j9", -12.5, ""),
            (QStringList{"s=Wjzblist.jzbdelete", "id=7", "jfid=j9", "jmoney=-12.50", "token="}));
  // An empty file list is sent as "[]". A non-empty one is passed through unchanged.
  EXPECT_EQ(FilesRequest("", "t"), (QStringList{"s=Wcos.getfiles", "filesname=[]", "token=t"}));
  EXPECT_EQ(FilesRequest("[{\"picname\":\"a.jpg\"}]", ""),
            (QStringList{"s=Wcos.getfiles", "filesname=[{\"picname\":\"a.jpg\"}]", "token="}));
}

TEST(OnlineRequests, SaveSignsExpenseAndTellsInsertFromUpdate) {
  EntryFields e;
  e.jid = "J1";
  e.jdate = "2024-06-05";
  e.jleixing = "房租";
  e.jbank = "现金";
  e.jmoney = 1200;
  e.fs2z = "zc";
  e.fjzb = "sys";
  e.fname = "张";
  e.jpicjson = "[]";
  e.jfid = "f1";
  const QStringList head{"jid=J1",       "jdate=2024-06-05", "jleixing=房租", "jxiangmu=", "jmark=",  "jcom=",
                         "jmoney=-1200.00", "jother1=",      "jother2=",     "jbank=现金", "fs2z=zc", "fjzb=sys",
                         "fname=张",      "jpicjson=[]",     "token=",       "jfid=f1"};
  // The head fields come first in the same order for both insert and update. For the expense kind
  // "zc", 1200 is sent as -1200.00. An empty id picks the insert call with id=0 and jxmoney=0.
  EXPECT_EQ(SaveRequest(e, "", 0), (head + QStringList{"s=wjzblist.jzbinsert", "id=0", "jxmoney=0"}));
  // Edited from a shown -1000.00 to 1200 expense: the difference is -200.00.
  EXPECT_EQ(SaveRequest(e, "55", -1000), (head + QStringList{"s=wjzblist.jzbupdate", "id=55", "jxmoney=-200.00"}));
  // For the income kind "sr" the same amount keeps its positive sign.
  e.fs2z = "sr";
  EXPECT_TRUE(SaveRequest(e, "", 0).contains("jmoney=1200.00"));
}

TEST(OnlineRequests, Categories) {
  EXPECT_EQ(CategoryListRequest("srleixing", "sys", "t"),
            (QStringList{"s=Wfenlei.getlist", "ftype=srleixing", "jzb=sys", "token=t"}));
  // An empty id gives an insert that names the ftype. A given id gives an update that sends the id
  // in place of the ftype.
  EXPECT_EQ(CategorySaveRequest("", "zccom", "sys", "甲公司", ""),
            (QStringList{"s=Wfenlei.insert", "ftype=zccom", "jzb=sys", "fname=甲公司", "token="}));
  EXPECT_EQ(CategorySaveRequest("4", "zccom", "sys", "乙", ""),
            (QStringList{"s=Wfenlei.update", "id=4", "jzb=sys", "fname=乙", "token="}));
  EXPECT_EQ(CategoryDeleteRequest("4", "t"), (QStringList{"s=Wfenlei.delete", "id=4", "token=t"}));

  const struct {
    const char* fs2z;
    const char* field;
    const char* type;
  } types[] = {{"sr", "jleixing", "srleixing"}, {"zc", "jxiangmu", "zcxiangmu"}, {"zc", "jcom", "zccom"},
               {"sr", "jbank", "jbank"},        {"sr", "jmark", "jmark"}};
  // CategoryType builds the list type from the kind and the column: "sr"+jleixing gives srleixing,
  // and "zc"+jxiangmu gives zcxiangmu. With "sr", jbank and jmark map to their own names without a
  // prefix.
  for (const auto& t : types) EXPECT_EQ(CategoryType(t.fs2z, t.field), QString::fromUtf8(t.type)) << t.field;
}

}  // namespace
