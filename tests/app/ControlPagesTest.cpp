// The controllers, transfer elements, generators, clocks, timing blocks and the I2C master are
// on the library pages their rows name, read back from the page files the build writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/ClassRegistration.h"
#include "app/LibraryPages.h"
#include "blocks/analog/ControlClasses.h"
#include "blocks/logic/TimingClasses.h"
#include "core/Bauteil.h"
#include "core/ClassRegistry.h"

TEST(ControlLibraryPages, EveryClassIsOnTheBuiltPageItsRowNames) {
  RegisterAllClasses();
  std::vector<const TBlockClass*> rows;
  for (const TBlockClass* r : ControlClassTable()) rows.push_back(r);
  for (const TBlockClass* r : TimingClassTable()) rows.push_back(r);
  ASSERT_EQ(rows.size(), 23u);
  for (const TBlockClass* row : rows) {
    ASSERT_NE(row->LibraryPage, nullptr) << row->Name;
    std::ifstream f(std::string(QD_BUILD_DIR) + "/app/EXP_BIBO/" + row->LibraryPage,
                    std::ios::binary);
    ASSERT_TRUE(f) << row->LibraryPage;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    std::vector<std::unique_ptr<TBauteil>> items;
    ReadLibraryPage(bytes, items);
    bool found = false;
    for (const auto& item : items) found = found || item->ClassName() == row->Name;
    EXPECT_TRUE(found) << row->Name << " on " << row->LibraryPage;
  }
}
