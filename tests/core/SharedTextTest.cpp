// Texts shared between holders: equal texts are one string, held exactly as long as someone holds
// it; reads, comparisons and concatenations behave as those of a std::string.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/SharedText.h"

TEST(SharedText, EqualTextsShareOneStringUntilTheLastHolderGoes) {
  const size_t before = TSharedText::DistinctTexts();
  {
    std::vector<TSharedText> many(1000);
    for (TSharedText& t : many) t = std::string("shared-text-test-\x01");
    EXPECT_EQ(TSharedText::DistinctTexts(), before + 1);
    EXPECT_EQ(many[0].c_str(), many[999].c_str());  // one string

    TSharedText other(std::string_view("shared-text-test-\x02"));
    EXPECT_EQ(TSharedText::DistinctTexts(), before + 2);
    many[0] = other;             // copy: shares
    many[1] = std::move(other);  // move: hands over
    EXPECT_TRUE(other.empty());
    many[2] = many[2].view();  // its own characters: keeps its node
    many[3] = many[3];
    EXPECT_EQ(many[2], "shared-text-test-\x01");
    EXPECT_EQ(many[3], "shared-text-test-\x01");
    EXPECT_EQ(many[0], many[1]);
    EXPECT_FALSE(many[0] == many[2]);
    for (size_t i = 2; i < many.size(); ++i) many[i].clear();
    EXPECT_EQ(TSharedText::DistinctTexts(), before + 1);
  }
  EXPECT_EQ(TSharedText::DistinctTexts(), before);
}

TEST(SharedText, ReadsLikeAString) {
  TSharedText t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t, "");
  EXPECT_STREQ(t.c_str(), "");
  t = "";  // the empty text holds nothing
  EXPECT_TRUE(t.empty());
  const char* none = nullptr;
  t = none;
  EXPECT_TRUE(t.empty());

  t = "ZBIN";
  const std::string& s = t;
  EXPECT_EQ(s, "ZBIN");
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1], 'B');
  EXPECT_EQ(t, std::string("ZBIN"));
  EXPECT_EQ(t, std::string_view("ZBIN"));
  EXPECT_FALSE(t == "ZBI");
  EXPECT_EQ(t + std::to_string(12), "ZBIN12");
  EXPECT_EQ("MAIN." + t + "3", "MAIN.ZBIN3");
  EXPECT_EQ(std::string("x") + t, "xZBIN");
  EXPECT_EQ(t + t, "ZBINZBIN");
  EXPECT_EQ(std::string(t.begin(), t.end()), "ZBIN");
  std::string copy = t;
  copy += "!";
  EXPECT_EQ(t, "ZBIN");  // a copy out is a string of its own
  std::ostringstream os;
  os << t;
  EXPECT_EQ(os.str(), "ZBIN");
  // Bytes of any value, NUL included, are kept.
  t = std::string("a\0b\xFF", 4);
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t, std::string("a\0b\xFF", 4));
}

// Holders on several threads at once take and let go of the same texts.
TEST(SharedText, HoldersOnSeveralThreads) {
  const size_t before = TSharedText::DistinctTexts();
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([k] {
      std::vector<TSharedText> held(64);
      for (int round = 0; round < 2000; ++round) {
        TSharedText& t = held[(size_t)(round * 7 + k) % held.size()];
        t = "thread-text-" + std::to_string(round % 5);
        TSharedText copy = t;
        if (round % 3 == 0) t.clear();
        EXPECT_EQ(copy.view().substr(0, 12), "thread-text-");
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(TSharedText::DistinctTexts(), before);
}
