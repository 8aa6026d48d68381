/*
 * Exercises the markup layer through its free functions: ParseLineFormat fills a TLineType and
 * returns the line's leading tags and shown text, ParseCellFormat turns one cell's text into a
 * TCell, StripTags, TagAt and NextInline read tags inside a text, HoldToUtf8Bytes cuts a QString
 * to a UTF-8 width, and ScanLines counts links and marks and finds tables. Most tests are tables
 * of inputs with expected fields, run under SCOPED_TRACE so a failure names its input.
 */
#include <gtest/gtest.h>

#include "gridpanel/markup/markup.h"

using namespace gridpanel;

namespace {

// One expected line; target, linkText and mark default to empty, so most rows stop after prefix.
struct LineCase {
  const char* line;
  int kind;
  int align;
  int style;
  Colour colour;
  int size;
  const char* text;
  const char* prefix;
  const char* target = "";
  const char* linkText = "";
  const char* mark = "";
};

// The rows show that the prefix holds the recognised tags upper-cased and ordered by the parser,
// "[c2]" becoming "[C2]" and "[R]abc[L]" giving "[L][R]", while a tag inside the text, like the
// "[c]" in "a[c]b", is dropped from both prefix and text.
TEST(Markup, LinePrefixesAndKinds) {
  const LineCase cases[] = {
      {"plain", kPlain, 1, 0, kBlack, 10, "plain", ""},
      {"[R]abc[L]", kPlain, 3, 0, kBlack, 10, "abc", "[L][R]"},
      {"[c2]x", kPlain, 1, 0, kRed, 10, "x", "[C2]"},
      {"[C][#][C5][S3]a[c]b", kPlain, 2, 1, kBlue, 14, "ab", "[C][#][C5][S3]"},
      {"[@][!]s", kPlain, 1, 4, kBlack, 10, "s", "[@][!]"},
      {"[S5]big", kPlain, 1, 0, kBlack, 18, "big", "[S5]"},
      {"abc---def", kRule, 1, 0, kBlack, 10, "abc---def", "[LINE]"},
      {"[line]", kRule, 1, 0, kBlack, 10, "", "[LINE]"},
      {"[2LINE]", kDoubleRule, 1, 0, kBlack, 10, "", "[2LINE]"},
      {"[C][IMG]pics/a.png", kImage, 2, 0, kBlack, 10, "pics/a.png", "[C][IMG]"},
      {"http://example.com/a", kLink, 1, 0, kBlue, 10, "<HLK>http://example.com/a</HLK>", "",
       "http://example.com/a"},
      {"go <HLK>(Home page)https://example.com</HLK> now", kLink, 1, 0, kBlue, 10,
       "go <HLK>Home page</HLK> now", "", "https://example.com", "Home page"},
      {"<hlk>HTTPS://x.org</hlk>", kLink, 1, 0, kBlue, 10, "<hlk>HTTPS://x.org</hlk>", "", "HTTPS://x.org"},
      {"<COMPNAME=Edit1>name", kControl, 1, 0, kBlack, 10, "name", "<COMPNAME=Edit1>"},
      {"<COMPNAME=Edit1 unclosed", kPlain, 1, 0, kBlack, 10, "<COMPNAME=Edit1 unclosed", ""},
      {"see<BM1>", kAngleMark, 1, 0, kBlue, 10, "see", "<BM1>", "", "", "BM1"},
      {"<BM7>", kAngleMark, 1, 0, kBlue, 10, "", "<BM7>", "", "", "BM7"},
      {"<BM1 open", kPlain, 1, 0, kBlack, 10, "<BM1 open", ""},
      {"[BM2]ref", kBracketMark, 1, 0, kBlack, 10, "ref", "[BM2]"},
  };
  const MarkupContext ctx{10, 1, 2};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    TLineType line;
    // ParseLineFormat writes the format into line and returns the same text it stores in LineText,
    // as the check below requires.
    const ParsedLine p = ParseLineFormat(QString::fromUtf8(c.line), line, ctx);
    EXPECT_EQ(line.LineKind, c.kind);
    EXPECT_EQ(line.LineAlign, c.align);
    EXPECT_EQ(line.LineFontStyle, c.style);
    EXPECT_EQ(line.LineColor, c.colour);
    EXPECT_EQ(line.LineSize, c.size);
    EXPECT_EQ(p.text, QString::fromUtf8(c.text));
    EXPECT_EQ(line.LineText, p.text);
    EXPECT_EQ(p.prefix, QString::fromUtf8(c.prefix));
    EXPECT_EQ(line.LinkTarget, QString::fromUtf8(c.target));
    EXPECT_EQ(line.LinkText, QString::fromUtf8(c.linkText));
    // MarkName is compared only for angle-mark rows; the other rows leave mark at its empty
    // default.
    if (c.kind == kAngleMark) {
      EXPECT_EQ(line.MarkName, QString::fromUtf8(c.mark));
    }
  }
}

// Wrapping repeats the prefix in front of every piece; parsing a piece again must
// give the line's own format back, pictures included.
TEST(Markup, PrefixPlusPieceParsesToTheSameFormat) {
  const MarkupContext ctx{10, 1, 1};
  for (const char* src : {"[C][C2][S2]long red text", "[IMG]a.png", "[R]<BM1>mark", "[BM1]ref", "***"}) {
    SCOPED_TRACE(src);
    TLineType first, again;
    const ParsedLine p = ParseLineFormat(QString::fromUtf8(src), first, ctx);
    // Re-parsing prefix plus text must give back kind, alignment, colour, size and text; font
    // style is not compared here.
    ParseLineFormat(p.prefix + p.text, again, ctx);
    EXPECT_EQ(again.LineKind, first.LineKind);
    EXPECT_EQ(again.LineAlign, first.LineAlign);
    EXPECT_EQ(again.LineColor, first.LineColor);
    EXPECT_EQ(again.LineSize, first.LineSize);
    EXPECT_EQ(again.LineText, first.LineText);
  }
}

TEST(Markup, TagLettersAreAsciiOnly) {
  // U+0131 (dotless i) upper-cases to I under Unicode rules: no tag may come of it.
  TLineType line;
  ParseLineFormat(QString::fromUtf8("[\u0131MG]x.png"), line, MarkupContext{});
  EXPECT_EQ(line.LineKind, kPlain);
  // U+017F (long s) upper-cases to S under Unicode, so "<ſUP>" must not be taken for a <SUP> tag
  // and stays as written.
  EXPECT_EQ(StripTags(QString::fromUtf8("<\u017FUP>x"), {}), QString::fromUtf8("<\u017FUP>x"));
}

// Fields default to zero or empty, so each row lists only up to its last field that differs.
struct CellCase {
  const char* text;
  const char* str;
  int disp;
  int align = 0;
  int style = 0;
  Colour colour = 0;
  int fontSize = 0;
  const char* link = "";
  const char* mark = "";
  int colMerge = 0;
  int rowMerge = 0;
  const char* fontName = "";
  const char* component = "";
};

// The rows show that tags after [IMG] make the cell text again, that malformed FONTSIZE values
// leave the size at 0, that the last FONTSIZE wins (8 then 11 gives 11), that COMPNAME empties
// str, and that a link without a "(label)" keeps neither text nor target.
TEST(Markup, CellFormat) {
  const CellCase cases[] = {
      {" plain ", " plain ", kDispText},
      {"[R][$][c4]x", "x", kDispText, 3, 3, kGreen},
      {"[IMG]a.png", "a.png", kDispImage},
      {"[IMG]<FONTSIZE=12>a</FONTSIZE>", "a", kDispText, 0, 0, 0, 12},
      {"<FONTSIZE=abc>x", "x", kDispText},
      {"<FONTSIZE=1.5>x<fontsize=$1F>", "x", kDispText},
      {"<FONTSIZE=8>a<FONTSIZE=11>", "a", kDispText, 0, 0, 0, 11},
      {"<COMPNAME=Edit1>ignored", "", kDispControl, 0, 0, 0, 0, "", "", 0, 0, "", "Edit1"},
      {"<BM3>here", "here", kDispAngleMark, 0, 0, 0, 0, "", "BM3"},
      {"[bm4]there", "there", kDispBracketMark, 0, 0, 0, 0, "", "BM4"},
      {"<COLMERGE=2><ROWMERGE=3>m", "m", kDispText, 0, 0, 0, 0, "", "", 2, 3},
      {"<FONTNAME=宋体>t</FONTNAME>", "t", kDispText, 0, 0, 0, 0, "", "", 0, 0, "宋体"},
      {"<HLK>(Home)https://example.com</HLK>", "Home", kDispLink, 0, 0, 0, 0, "https://example.com"},
      {"<HLK>https://example.com</HLK>", "", kDispLink},
      {"visit http://example.com", "visit http://example.com", kDispLink},
      {"<COLMERGE=2 open", "<COLMERGE=2 open", kDispText},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.text);
    // ParseCellFormat takes no MarkupContext, unlike ParseLineFormat.
    const TCell cell = ParseCellFormat(QString::fromUtf8(c.text));
    EXPECT_TRUE(cell.Visible);
    EXPECT_EQ(cell.str, QString::fromUtf8(c.str));
    EXPECT_EQ(cell.DispType, c.disp);
    EXPECT_EQ(cell.Align, c.align);
    EXPECT_EQ(cell.FontStyle, c.style);
    EXPECT_EQ(cell.Color, c.colour);
    EXPECT_EQ(cell.FontSize, c.fontSize);
    EXPECT_EQ(cell.CellLink, QString::fromUtf8(c.link));
    EXPECT_EQ(cell.CellMark, QString::fromUtf8(c.mark));
    EXPECT_EQ(cell.ColMerge, c.colMerge);
    EXPECT_EQ(cell.RowMerge, c.rowMerge);
    EXPECT_EQ(cell.FontName, QString::fromUtf8(c.fontName));
    EXPECT_EQ(cell.ComponentName, QString::fromUtf8(c.component));
  }
}

TEST(Markup, CellFieldsAreCutAtWholeCharacters) {
  // 86 Chinese characters are 258 bytes: the cut keeps 85 (255 bytes), never a
  // broken byte sequence.
  const QString longText(86, QChar(0x56FD));
  EXPECT_EQ(ParseCellFormat(longText).str, QString(85, QChar(0x56FD)));
  // Six of these characters are 18 bytes and seven would be 21, so the font name is held to a
  // narrower width than str.
  EXPECT_EQ(ParseCellFormat(QString::fromUtf8("<FONTNAME=微软雅黑微软雅黑x>a")).FontName,
            QString::fromUtf8("微软雅黑微软"));
  // The mark name keeps its first seven characters, "BM12345".
  EXPECT_EQ(ParseCellFormat(QStringLiteral("<BM12345678>")).CellMark, QStringLiteral("BM12345"));
}

// The same cut on a QString in place: whole characters, a surrogate pair being one.
TEST(Markup, TextsAreHeldToTheirUtf8WidthInPlace) {
  // U+1F600 is one surrogate pair in a QString and four bytes in UTF-8.
  const QString smile = QString::fromUcs4(U"\U0001F600");
  const struct {
    QString text, held;
  } cases[] = {
      {QString(300, 'x'), QString(255, 'x')},
      {QString(86, QChar(0x56FD)), QString(85, QChar(0x56FD))},
      {QString(85, QChar(0x56FD)), QString(85, QChar(0x56FD))},
      {smile.repeated(64), smile.repeated(63)},  // 256 bytes: the last pair goes whole
      {QString(84, QChar(0x56FD)) + QChar(0xD800) + "x", QString(84, QChar(0x56FD)) + QChar(0xD800)},
      {QString("短"), QString("短")},
  };
  for (const auto& c : cases) {
    QString text = c.text;
    // kStrBytes is 255 here, as the 300 'x' row cut to 255 shows.
    HoldToUtf8Bytes(text, kStrBytes);
    EXPECT_EQ(text, c.held) << c.text.size();
  }
}

// A text shared by many cells is read, never copied whole: one that fits stays the
// shared text itself, and one that is cut takes only what it keeps.
TEST(Markup, HoldingASharedTextNeverCopiesItWhole) {
  // 200 ASCII characters are 200 bytes, under the 255 limit, so nothing is cut and the implicitly
  // shared data is not detached.
  const QString fits(200, QChar('W'));  // long enough to be counted, short enough to stay
  QString cell = fits;
  HoldToUtf8Bytes(cell, kStrBytes);
  EXPECT_TRUE(cell.isSharedWith(fits));

  const QString big(1 << 20, QChar('W'));
  const QChar* const before = big.constData();
  QString cut = big;
  HoldToUtf8Bytes(cut, kStrBytes);
  EXPECT_EQ(cut, big.left(int(kStrBytes)));
  // The source's buffer is unchanged, so the cut copied out of it rather than detaching and
  // truncating the megabyte.
  EXPECT_EQ(big.constData(), before);
  EXPECT_LT(cut.capacity(), 4096);  // not the megabyte of a copy cut in place
}

TEST(Markup, StripTagsAndTagAt) {
  const MarkupContext ctx{9, 2, 1};
  // Closing forms such as </>, </C> and </FONTNAME> go with their tags; with this context <BM1>
  // and [BM1] are stripped while <BM3> and [BM2] remain text.
  EXPECT_EQ(StripTags(QString::fromUtf8("<#>a</><c2>b</C><HLK>c</HLK><SUP>d</SUP><sub>e</sub>"
                                        "<FONTSIZE=12>f</FONTSIZE><FONTNAME=x>g</FONTNAME>"
                                        "<COLMERGE=2>h<ROWMERGE=2><BM1>i<BM3>[BM1]j[BM2]"),
                      ctx),
            QString::fromUtf8("abcdefghi<BM3>j[BM2]"));
  // Without bookmark entries the numbered tags stay text; an unclosed tag stays.
  EXPECT_EQ(StripTags(QStringLiteral("<BM1>x<FONTSIZE=3"), MarkupContext{}), QStringLiteral("<BM1>x<FONTSIZE=3"));

  // TagAt indexes characters of the converted text: "a" at 0 is no tag (length 0), "<FONTSIZE=12>"
  // starts at 1 and spans 13, so "国" is at 14, "<C1>" spans 15 to 18, "[BM1]" 19 to 23 and "</>"
  // starts at 24; an index past the end gives length 0.
  const Text t = ToText(QString::fromUtf8("a<FONTSIZE=12>国<C1>[BM1]</>"));
  EXPECT_EQ(TagAt(t, 0).ch, U'a');
  EXPECT_EQ(TagAt(t, 0).length, 0u);
  EXPECT_EQ(TagAt(t, 1).length, 13u);
  EXPECT_EQ(TagAt(t, 14).ch, U'国');
  EXPECT_EQ(TagAt(t, 15).length, 4u);
  EXPECT_EQ(TagAt(t, 19).length, 5u);
  EXPECT_EQ(TagAt(t, 24).length, 3u);
  EXPECT_EQ(TagAt(t, 99).length, 0u);
}

TEST(Markup, InlineWalkTakesFourCharactersAfterLessThanC) {
  // "<Cat> and <#>bold</>": "<Cat" is a colour tag that changes nothing.
  const Text t = ToText(QStringLiteral("<Cat> and <#>bold</>"));
  std::u32string shown;
  std::vector<Inline> kinds;
  for (size_t p = 0; p < t.size();) {
    const InlineToken tok = NextInline(t, p);
    if (tok.kind == Inline::Char) shown += tok.ch;
    else kinds.push_back(tok.kind);
    if (tok.kind == Inline::TextColour) {
      EXPECT_EQ(tok.value, 0);
    }
    p += tok.length;
  }
  // "<Cat" is consumed as a four-character colour tag of value 0, so the ">" after it is shown as
  // text.
  EXPECT_EQ(shown, U"> and bold");
  EXPECT_EQ(kinds, (std::vector<Inline>{Inline::TextColour, Inline::Style, Inline::StyleOff}));
  EXPECT_EQ(NextInline(ToText(QStringLiteral("<c3>")), 0).value, 3);
  EXPECT_EQ(NextInline(ToText(QStringLiteral("<FONTSIZE=14>")), 0).value, 14);
  // Three characters are too short for the four-character "<C" form, so "<" stays a plain
  // character.
  EXPECT_EQ(NextInline(ToText(QStringLiteral("<Ca")), 0).kind, Inline::Char);
  // A bare "<" and a bracketed word that is no known tag do not count as inline tags.
  EXPECT_FALSE(HasInlineTags(ToText(QStringLiteral("a < b [x]"))));
  EXPECT_TRUE(HasInlineTags(ToText(QStringLiteral("a<sub>2"))));
}

TEST(Markup, ScanLinesFindsTablesAndCounts) {
  const QStringList lines = {
      "  http://example.com  ", "<BM1>", "[BM1]", "<ROWH=40>|A|B|", "|:-|-:|", "|1-2|x|", "|3|4|",
      "", "|C|D|E|", "|:-:| :-: |-:|", "|5|6|7|", "|F|G|", "|---|---|", "|8|9|"};
  const LineScan s = ScanLines(lines);
  EXPECT_EQ(s.links, 1);
  EXPECT_EQ(s.angleMarks, 1);
  EXPECT_EQ(s.bracketMarks, 1);
  ASSERT_EQ(s.tables.size(), 3u);
  // A data row holding "-" does not start a new table.
  EXPECT_EQ(s.tables[0].FirstLine, 3);
  EXPECT_EQ(s.tables[0].LastLine, 6);
  EXPECT_EQ(s.tables[0].LineCount, 4);
  EXPECT_EQ(s.tables[0].BarCount, 3);
  EXPECT_EQ(s.tables[0].RowHeight, 40);
  // Two tables back to back: the alignment row two lines on splits them.
  EXPECT_EQ(s.tables[1].FirstLine, 8);
  EXPECT_EQ(s.tables[1].LastLine, 10);
  EXPECT_EQ(s.tables[1].BarCount, 4);
  EXPECT_EQ(s.tables[1].RowHeight, 0);
  EXPECT_EQ(s.tables[2].FirstLine, 11);
  EXPECT_EQ(s.tables[2].LastLine, 13);

  // Entry 0 is 0 and each column follows: 1 for ":-", 2 for ":-:", 3 for "-:", the same numbers as
  // LineAlign's left, centre and right.
  EXPECT_EQ(AlignmentRow(ToText(QStringLiteral("|:-|:-:|-:|"))), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(AlignmentRow(ToText(QStringLiteral("| :-: |"))), (std::vector<int>{0, 0}));
  // Text before the first bar is kept as a piece; text after the last bar is dropped.
  EXPECT_EQ(SplitTableLine(ToText(QStringLiteral("x| a |b|tail"))), (std::vector<Text>{U"x", U" a ", U"b"}));
}

}  // namespace
