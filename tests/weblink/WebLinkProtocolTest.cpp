/*
 * Checks the text protocol of the web link without a connection: a splitter turns arriving chunks
 * into lines, a classifier sorts each line into a request, and helpers convert numbers and text.
 * The cases concentrate on the edges, where input is split, too long, malformed or out of range.
 */
#include "weblink/WebLinkProtocol.h"

#include <gtest/gtest.h>

using namespace weblink;

TEST(WebLinkProtocol, SplitterTakesLfAndCrLfAndKeepsAnUnfinishedLine) {
  TLineSplitter s;
  s.Feed("Name?\r\n/srv/base\nFP");
  ASSERT_TRUE(s.HasLine());
  EXPECT_EQ(s.TakeLine(), "Name?");
  EXPECT_EQ(s.TakeLine(), "/srv/base");
  EXPECT_FALSE(s.HasLine());
  s.Feed("L=1\r");
  EXPECT_FALSE(s.HasLine());  // the CR alone ends nothing
  // The first LF completes a line spread over three feeds; the CR LF after it yields an empty
  // line, which still counts as one.
  s.Feed("\n\r\n");
  EXPECT_EQ(s.TakeLine(), "FPL=1");
  EXPECT_EQ(s.TakeLine(), "");
  EXPECT_FALSE(s.HasLine());
}

TEST(WebLinkProtocol, SplitterCutsOverlongLines) {
  TLineSplitter s;
  s.Feed(std::string(kWebLinkMaxLine + 5, 'x') + "\n");
  ASSERT_TRUE(s.HasLine());
  // The excess is not dropped: the five characters past the limit come out as the next line.
  EXPECT_EQ(s.TakeLine().size(), kWebLinkMaxLine);
  EXPECT_EQ(s.TakeLine(), "xxxxx");
}

TEST(WebLinkProtocol, RequestsAreRecognisedExactly) {
  // Case and trailing blanks matter, and the prefix "FPL=" makes a page request even with no
  // number after it.
  struct Case {
    const char* line;
    TWebRequest want;
  } cases[] = {{"ShutDown!", TWebRequest::ShutDown}, {"Action!", TWebRequest::Action},
               {"Name?", TWebRequest::Name},         {"", TWebRequest::None},
               {"FPL=3", TWebRequest::Page},         {"FPL=", TWebRequest::Page},
               {"name?", TWebRequest::Other},        {"Action! ", TWebRequest::Other},
               {"FPL", TWebRequest::Other}};
  for (const auto& c : cases) EXPECT_EQ(ClassifyRequest(c.line), c.want) << c.line;
}

TEST(WebLinkProtocol, NumbersConvertOnlyWhenWhole) {
  EXPECT_EQ(PagePanelNumber("FPL=12"), 12);
  EXPECT_EQ(PagePanelNumber("FPL=-1"), -1);
  EXPECT_EQ(PagePanelNumber("FPL=00000000000000000007"), 7);   // 20 digits are read
  EXPECT_EQ(PagePanelNumber("FPL=000000000000000000071"), 7);  // the 21st is not
  EXPECT_FALSE(PagePanelNumber("FPL="));
  EXPECT_FALSE(PagePanelNumber("FPL=1x"));
  EXPECT_FALSE(ParseDecimal("2147483648"));
  // Written as a subtraction because 2147483648 does not fit a 32-bit int.
  EXPECT_EQ(ParseDecimal("-2147483648"), -2147483647 - 1);
  EXPECT_FALSE(ParseDecimal("99999999999999999999"));
  EXPECT_FALSE(ParseDecimal("-"));
}

TEST(WebLinkProtocol, UrlDecodingAndWireLines) {
  EXPECT_EQ(UrlDecode("a+b%20c%2Bd"), "a b c+d");
  EXPECT_EQ(UrlDecode("100%"), "100%");
  EXPECT_EQ(UrlDecode("%4"), "%4");
  // An escape without two hex digits stays as text; a valid one becomes one raw byte.
  EXPECT_EQ(UrlDecode("%zz%e4"), "%zz\xe4");
  // Breaks inside the text are removed, so one value stays one line.
  EXPECT_EQ(WireLine("a\rb\nc"), "abc\r\n");
}
