// The text store behind the collections' elements and the pool that holds their objects: texts
// read back as written, shared records part on a write, a materialised text keeps its reference,
// replaced texts reuse their space, and a pool reuses places and destroys what it still holds.

#include "hx/frame/text_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heap_in_use.h"
#include "hx/frame/pool.h"

namespace {

using hx::frame::StoredText;
using hx::frame::TextStore;

TEST(TextStore, TextsOfEverySizeReadBackAsWritten) {
  TextStore store;
  // Across the size classes, the largest class and the records allocated alone.
  for (const std::size_t size : {0, 1, 3, 4, 5, 10, 60, 61, 4091, 4092, 4093, 70000}) {
    StoredText field;
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    store.Assign(field, text);
    EXPECT_EQ(field.View(), text) << size;
    EXPECT_EQ(field.empty(), size == 0);
    // Written over by a shorter and a longer text, and by itself.
    store.Assign(field, text.substr(0, size / 2));
    EXPECT_EQ(field.View(), text.substr(0, size / 2)) << size;
    store.Assign(field, text + "!");
    EXPECT_EQ(field.View(), text + "!") << size;
    store.Assign(field, field.View().substr(1));
    EXPECT_EQ(field.View(), (text + "!").substr(1)) << size;
    store.Release(field);
    EXPECT_TRUE(field.empty());
  }
}

TEST(TextStore, EmptyTextsTakeNoSpace) {
  TextStore store;
  StoredText a, b;
  store.Assign(a, "warm");  // the first chunk
  store.Release(a);
  const std::size_t before = hxtest::HeapInUse();
  store.Assign(a, "");
  store.Share(b, a);
  EXPECT_EQ(hxtest::HeapInUse(), before);
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(b.empty());
}

TEST(TextStore, ASharedRecordPartsOnAWrite) {
  TextStore store;
  StoredText parentKey, key;
  store.Assign(key, "folder");
  store.Share(parentKey, key);
  EXPECT_EQ(parentKey.View(), "folder");
  store.Assign(key, "renamed");
  EXPECT_EQ(key.View(), "renamed");
  EXPECT_EQ(parentKey.View(), "folder");
  store.Release(key);
  EXPECT_EQ(parentKey.View(), "folder");
  store.Release(parentKey);
}

TEST(TextStore, AMaterialisedTextKeepsItsReferenceAndFollowsWrites) {
  TextStore store;
  StoredText field, other;
  store.Assign(field, "first");
  store.Share(other, field);
  const std::string& text = store.Materialize(field);
  EXPECT_EQ(text, "first");
  EXPECT_EQ(&store.Materialize(field), &text);
  store.Assign(field, std::string(100, 'y'));
  EXPECT_EQ(text, std::string(100, 'y'));
  store.Assign(field, "");
  EXPECT_EQ(text, "");
  EXPECT_EQ(&store.Materialize(field), &text);
  // The record it shared before is the other field's alone now.
  EXPECT_EQ(other.View(), "first");
  store.Release(field);
  store.Release(other);
}

TEST(TextStore, ReplacedTextsReuseTheirSpace) {
  TextStore store;
  std::vector<StoredText> fields(100);
  for (auto& field : fields) store.Assign(field, "a text of some length");
  const std::size_t before = hxtest::HeapInUse();
  for (int round = 0; round < 1000; ++round) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Lengths that move between size classes, and now and then a large one.
      const std::size_t size = (round + i) % 7 == 0 ? 5000 : 1 + (round * 7 + i) % 40;
      store.Assign(fields[i], std::string(size, 'z'));
    }
  }
  EXPECT_LT(hxtest::HeapInUse(), before + 64 * 1024 + 100 * 5100);
  for (auto& field : fields) store.Release(field);
}

struct Counted {
  explicit Counted(int& live) : live_(live) { ++live_; }
  ~Counted() { --live_; }
  int& live_;
};

TEST(Pool, ReusesPlacesAndDestroysWhatItHolds) {
  int live = 0;
  {
    hx::frame::Pool<Counted> pool;
    std::vector<Counted*> objects;
    for (int i = 0; i < 5000; ++i) objects.push_back(pool.New(live));
    EXPECT_EQ(live, 5000);
    Counted* freed = objects[1234];
    pool.Delete(freed);
    EXPECT_EQ(live, 4999);
    EXPECT_EQ(pool.New(live), freed);
    for (int i = 0; i < 5000; i += 2) pool.Delete(objects[static_cast<std::size_t>(i)]);
    EXPECT_EQ(live, 2500);
    hx::frame::Pool<Counted> moved(std::move(pool));
    EXPECT_EQ(live, 2500);
  }
  EXPECT_EQ(live, 0);
}

}  // namespace
