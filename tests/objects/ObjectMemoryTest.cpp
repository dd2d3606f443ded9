// Objects and point lists live in the process-wide object pool: blocks must come back to
// the size they were taken at (objects are freed through a base pointer), survive a move
// to another list, and be usable from several threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GObjeto.h"
#include "objects/GPrimitives.h"
#include "objects/GTabla.h"
#include "objects/ObjectMemory.h"

namespace pel {
namespace {

// Sanitizer builds hand every block to the general heap (the library says which it is:
// clang and gcc announce AddressSanitizer differently).
bool Pooled() { return CurrentPoolUsage().pooled; }

TEST(ObjectMemory, ObjectsFreedThroughTheBaseGiveBackTheirWholeBlock) {
  const size_t before = CurrentPoolUsage().inUse;
  {
    TGObjectList list;
    list.push_back(std::make_unique<TGLinea>(1, 2, 3, 4));
    list.push_back(std::make_unique<TGRectangulo>(1, 2, 3, 4));
    list.push_back(std::make_unique<TGPoligono>());
    list.push_back(std::make_unique<TGGrupo>());
    list.push_back(std::make_unique<TGMemo>());
    list.push_back(std::make_unique<TGTabla>());
    for (int i = 0; i < 40; ++i) list[2]->Points.push_back({i * 0.5, i * 0.25});  // past the pooled sizes
    if (Pooled()) EXPECT_GT(CurrentPoolUsage().inUse, before);
    // Blocks are aligned for any member type.
    for (const auto& o : list) EXPECT_EQ(reinterpret_cast<uintptr_t>(o.get()) % 16, 0u);
  }
  EXPECT_EQ(CurrentPoolUsage().inUse, before);
}

TEST(ObjectMemory, ObjectsAndPointsOutliveTheListTheyWereMadeIn) {
  TGObjectList kept;
  std::unique_ptr<TGObjeto> loose;
  {
    TGObjectList made;
    for (int i = 0; i < 1000; ++i) made.push_back(std::make_unique<TGLinea>(i, i, i + 1, i + 2));
    kept.push_back(std::move(made[10]));
    loose = std::move(made[999]);
  }
  // The freed blocks are reused by new objects without touching the moved ones.
  TGObjectList churn;
  for (int i = 0; i < 2000; ++i) churn.push_back(std::make_unique<TGLinea>(-1, -1, -1, -1));
  ASSERT_EQ(kept[0]->Points.size(), 2u);
  EXPECT_EQ(kept[0]->Points[1].Y, 12);
  EXPECT_EQ(loose->Points[0].X, 999);
  TGPointList moved = std::move(loose->Points);
  loose.reset();
  EXPECT_EQ(moved[1].X, 1000);
}

TEST(ObjectMemory, ThreadsMakeAndFreeObjectsOfEachOther) {
  const size_t before = CurrentPoolUsage().inUse;
  std::vector<TGObjectList> made(4);
  {
    std::vector<std::thread> threads;
    for (auto& list : made)
      threads.emplace_back([&list] {
        for (int i = 0; i < 5000; ++i) {
          list.push_back(std::make_unique<TGPoligono>());
          for (int k = 0; k <= i % 9; ++k) list.back()->Points.push_back({double(i), double(k)});
        }
      });
    for (auto& t : threads) t.join();
  }
  {
    // Each thread frees what another made.
    std::vector<std::thread> threads;
    for (size_t t = 0; t < made.size(); ++t)
      threads.emplace_back([&made, t] {
        TGObjectList& list = made[(t + 1) % made.size()];
        for (size_t i = 0; i < list.size(); ++i) {
          ASSERT_EQ(list[i]->Points.size(), i % 9 + 1);
          EXPECT_EQ(list[i]->Points.back().X, static_cast<double>(i));
        }
        list.clear();
      });
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(CurrentPoolUsage().inUse, before);
}

}  // namespace
}  // namespace pel
