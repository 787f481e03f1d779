/*
 * Exercises an owning pointer list through items that record their own deletion together with the
 * list's contents at that instant. The fixture fills the list and flattens it to a string of
 * names, while the shared log shows when an object died and whether it had already left the list.
 * That lets the tests tell deletion apart from handing ownership out, and pin the order of removal
 * and destruction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/OwnedList.h"

namespace {

struct Item;
using List = base::OwnedList<Item>;

// Logs its deletion with what the list holds at that moment.
struct Item {
  Item(std::string n, std::vector<std::string>& l, const List* in) : name(std::move(n)), log(l), list(in) {}
  // Walks the list from inside the destructor, so the list must still be iterable while it
  // deletes. A null slot prints as "-": dropping b from abcd during keepIf logs [a-cd].
  ~Item() {
    std::string held;
    for (Item* other : *list) held += other != nullptr ? other->name : "-";
    log.push_back("delete " + name + " [" + held + "]");
  }
  std::string name;
  std::vector<std::string>& log;
  const List* list;
};

class OwnedListTest : public ::testing::Test {
 protected:
  Item* add(const std::string& name) { return list.emplace_back(name, log, &list); }
  std::string names() const {
    std::string s;
    for (Item* item : list) s += item->name;
    return s;
  }
  // Declared before the list so that it outlives it: items still held when a test ends write here
  // while the list is destroyed.
  std::vector<std::string> log;
  List list;
};

TEST_F(OwnedListTest, ClearDeletesFrontToBackEachOutOfTheListFirst) {
  for (const char* n : {"a", "b", "c"}) add(n);
  list.push_back(new Item("d", log, &list));
  list.push_back(std::make_unique<Item>("e", log, &list));
  list.insert(list.begin() + 1, new Item("x", log, &list));
  ASSERT_EQ(names(), "axbcde");
  list.reverse();
  ASSERT_EQ(names(), "edcbxa");
  EXPECT_EQ(list[1]->name, "d");
  EXPECT_EQ(list.front()->name, "e");
  EXPECT_EQ(list.back()->name, "a");
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"delete e [dcbxa]", "delete d [cbxa]", "delete c [bxa]", "delete b [xa]",
                                           "delete x [a]", "delete a []"}));
}

TEST_F(OwnedListTest, KeepIfDeletesEachDroppedObjectBeforeAskingTheNextAndWalksLateComers) {
  for (const char* n : {"a", "b", "c", "d"}) add(n);
  std::vector<std::size_t> indices;
  list.keepIf([&](Item* item, std::size_t i) {
    // The index counts steps of the walk, not the slot a kept item ends in: d is asked as 3 but
    // comes to rest in slot 2.
    indices.push_back(i);
    log.push_back("ask " + item->name);
    if (item->name == "c") add("x");  // joins during the walk, and is walked
    return item->name != "b" && item->name != "x";
  });
  EXPECT_EQ(names(), "acd");
  EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // The dropped one's slot is empty while it goes; the kept ones have moved down so far.
  EXPECT_EQ(log, (std::vector<std::string>{"ask a", "ask b", "delete b [a-cd]", "ask c", "ask d", "ask x",
                                           "delete x [acd--]"}));
}

TEST_F(OwnedListTest, EraseDeletesWhileTakeAndTakeUnlessHandOutAndSortKeepsTies) {
  for (const char* n : {"b2", "a1", "b1", "a2"}) add(n);
  // Compares the first letter only, so b2 and b1 tie and must keep their input order.
  list.stableSort([](const Item* x, const Item* y) { return x->name[0] < y->name[0]; });
  EXPECT_EQ(names(), "a1a2b2b1");

  auto next = list.erase(std::find_if(list.begin(), list.end(), [](Item* i) { return i->name == "a2"; }));
  EXPECT_EQ((*next)->name, "b2");
  EXPECT_EQ(log, (std::vector<std::string>{"delete a2 [a1b2b1]"}));

  std::unique_ptr<Item> out = list.take(list.begin() + 1);
  EXPECT_EQ(out->name, "b2");
  EXPECT_EQ(names(), "a1b1");
  EXPECT_EQ(log.size(), 1u);  // handed out, not deleted
  out.reset();
  EXPECT_EQ(log.back(), "delete b2 [a1b1]");

  // Taken out in order and deleted by the caller, once the list is whole again.
  add("c1");
  add("a3");
  // True means the item stays, so b1 remains and the others come out in list order.
  std::vector<std::unique_ptr<Item>> gone = list.takeUnless([](const Item* i) { return i->name[0] == 'b'; });
  ASSERT_EQ(gone.size(), 3u);
  EXPECT_EQ(gone[0]->name + gone[1]->name + gone[2]->name, "a1c1a3");
  EXPECT_EQ(names(), "b1");
  EXPECT_EQ(log.size(), 2u);
  for (std::unique_ptr<Item>& item : gone) item.reset();
  EXPECT_EQ(log.back(), "delete a3 [b1]");

  List more;
  more.push_back(new Item("d1", log, &list));
  more.push_back(new Item("d2", log, &list));
  list.append(std::move(more));
  EXPECT_TRUE(more.empty());
  EXPECT_EQ(names(), "b1d1d2");
  // The five entries are a2, b2, a1, c1 and a3.
  EXPECT_EQ(log.size(), 5u);  // taken over, not deleted
}

}  // namespace
