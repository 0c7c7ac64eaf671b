// The item base: help topics and the object list's nodes.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "TestBlocks.h"

TEST(Bauteil, HelpTopicsHoldEveryTopicNumberAndRefuseOthers) {
  TSegment s;
  EXPECT_EQ(s.HelpContext, 0);
  for (int topic : {0, 1, 9000, 41000, 65535}) {
    s.HelpContext = topic;
    EXPECT_EQ((int)s.HelpContext, topic);
  }
  for (int topic : {-1, 65536, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    EXPECT_THROW(s.HelpContext = topic, std::out_of_range) << topic;
    EXPECT_EQ((int)s.HelpContext, 65535);  // unchanged
  }
}

TEST(Bauteil, TreeNodesAreForgottenWithTheirItem) {
  int nodeA = 0, nodeB = 0;
  auto* a = new TSegment;
  auto* b = new TSegment;
  EXPECT_EQ(a->TreeNode(), nullptr);
  a->SetTreeNode(&nodeA);
  b->SetTreeNode(&nodeB);
  EXPECT_EQ(a->TreeNode(), &nodeA);
  EXPECT_EQ(b->TreeNode(), &nodeB);
  b->SetTreeNode(nullptr);
  EXPECT_EQ(b->TreeNode(), nullptr);
  b->SetTreeNode(&nodeB);
  // A new item in a freed item's place (segments reuse their cells) starts without a node.
  delete a;
  auto* c = new TSegment;
  EXPECT_EQ(c->TreeNode(), nullptr);
  EXPECT_EQ(b->TreeNode(), &nodeB);
  delete b;
  delete c;
}
