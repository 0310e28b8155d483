// The stand-in's table of live objects by id: look-ups after insertions and
// erasures in any order, through growth and long probe runs.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <random>

#include "src/IdTable.h"

namespace orvane_test {
namespace {

using host::detail::Id;
using host::detail::IdTable;

struct Item {
  Id id = 0;
};

// Every id from 1 to last is found exactly when the reference holds it, and
// finds its own item.
void ExpectSame(const IdTable<Item>& table, const std::map<Id, const Item*>& reference, Id last) {
  for (Id id = 0; id <= last + 1; ++id) {
    auto it = reference.find(id);
    const Item* found = table.Find(id);
    if (it == reference.end()) {
      ASSERT_EQ(found, nullptr) << "id " << id;
    } else {
      ASSERT_EQ(found, it->second) << "id " << id;
    }
  }
}

TEST(IdTableTest, FindsWhatIsLiveAfterInsertionsAndErasuresInAnyOrder) {
  struct Case {
    const char* what;
    int steps;
    int eraseOneIn;  // an erasure every n steps on average
  };
  // clang-format off
  const Case cases[] = {
      // what                                       steps  eraseOneIn
      {"insertions only, through several growths",  3000,  0},
      {"few erasures",                              3000,  8},
      {"as many erasures as insertions",            3000,  2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdTable<Item> table;
    std::map<Id, const Item*> reference;
    std::mt19937 random(7);
    Id next = 1;
    for (int step = 0; step < c.steps; ++step) {
      if (c.eraseOneIn > 0 && !reference.empty() &&
          std::uniform_int_distribution<int>(0, c.eraseOneIn - 1)(random) == 0) {
        auto victim = reference.begin();
        std::advance(victim,
                     std::uniform_int_distribution<size_t>(0, reference.size() - 1)(random));
        table.Erase(victim->first);
        reference.erase(victim);
      } else {
        auto item = std::make_unique<Item>();
        item->id = next;
        reference[next] = item.get();
        table.Insert(next, std::move(item));
        ++next;
      }
      if (step % 97 == 0) ExpectSame(table, reference, next);
    }
    ExpectSame(table, reference, next);
    size_t visited = 0;
    table.VisitAll([&](const Item& item) {
      ++visited;
      EXPECT_EQ(reference.count(item.id), 1u);
    });
    EXPECT_EQ(visited, reference.size());
  }
}

TEST(IdTableTest, ErasingAnAbsentIdChangesNothing) {
  IdTable<Item> table;
  EXPECT_EQ(table.Find(1), nullptr);
  table.Erase(1);  // empty table
  auto item = std::make_unique<Item>();
  item->id = 5;
  const Item* five = item.get();
  table.Insert(5, std::move(item));
  table.Erase(0);
  table.Erase(6);
  table.Erase(5 + 64);  // the same slot modulo the first size
  EXPECT_EQ(table.Find(5), five);
  table.Erase(5);
  EXPECT_EQ(table.Find(5), nullptr);
}

}  // namespace
}  // namespace orvane_test
