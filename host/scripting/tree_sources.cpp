// Tree sources for tree:Populate in a page script. A data module's tree is indexed once per
// data version, so a request's walk over its open branches runs in C++ without a Lua call; a
// table of four functions is asked one node at a time, as a computed hierarchy needs.
//
// A data module's node is a table named by the node's properties: Key, Text, Image,
// ExpandedImage, URL, Target, ToolTipText, Bold, ForeColor, Tag, and Children (a sequence of
// nodes); Expandable = true on a node without Children says it has children not known yet. The
// module's table (or any table of it) holds the roots as its sequence.

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "hx/class_builder.h"
#include "hx/keys.h"
#include "hx/tree_source.h"
#include "run_state.h"

namespace hx::scripting {

struct SharedTreeIndex {
  struct Entry {
    hx::TreeNode node;
    std::int64_t parent = -1;
    std::vector<std::uint32_t> children;
    bool expandable = false;
  };
  std::vector<Entry> entries;
  std::vector<std::uint32_t> roots;
  std::unordered_map<std::string_view, std::uint32_t> exact;
  std::unordered_map<std::string, std::uint32_t> folded;  // by hx::FoldKey
};

namespace {

const SharedValue* FieldOf(const SharedTable& table, std::string_view name) {
  const auto found = std::lower_bound(
      table.fields.begin(), table.fields.end(), name,
      [](const auto& field, std::string_view wanted) { return field.first < wanted; });
  return found != table.fields.end() && found->first == name ? &found->second : nullptr;
}

// A text, number or boolean of the data as the automation value a node's property takes.
hx::Variant ValueOf(const SharedValue& value) {
  switch (value.kind) {
    case SharedValue::Kind::Boolean:
      return hx::Variant(value.boolean);
    case SharedValue::Kind::Integer:
      return hx::Variant(static_cast<double>(value.integer));
    case SharedValue::Kind::Number:
      return hx::Variant(static_cast<double>(value.number));
    case SharedValue::Kind::Text:
      return hx::Variant(value.text);
    case SharedValue::Kind::Table:
      break;
  }
  throw hx::AutomationError(hx::ErrorCode::TypeMismatch, "a node's property is a table");
}

std::string TextField(const SharedTable& table, std::string_view name) {
  const SharedValue* value = FieldOf(table, name);
  return value ? ValueOf(*value).ToText() : std::string();
}

bool BoolField(const SharedTable& table, std::string_view name) {
  const SharedValue* value = FieldOf(table, name);
  return value && ValueOf(*value).ToBool();
}

hx::TreeNode NodeOf(const SharedTable& table) {
  hx::TreeNode node{.key = TextField(table, "Key"),
                    .text = TextField(table, "Text"),
                    .image = TextField(table, "Image"),
                    .expandedImage = TextField(table, "ExpandedImage"),
                    .url = TextField(table, "URL"),
                    .target = TextField(table, "Target"),
                    .toolTipText = TextField(table, "ToolTipText"),
                    .bold = BoolField(table, "Bold"),
                    .foreColor = TextField(table, "ForeColor")};
  if (const SharedValue* tag = FieldOf(table, "Tag")) node.tag = ValueOf(*tag);
  return node;
}

// Every node below the table of roots, parents before children.
std::shared_ptr<const SharedTreeIndex> BuildIndex(const SharedTable& roots) {
  auto index = std::make_shared<SharedTreeIndex>();
  struct Pending {
    const SharedTable* table;
    std::int64_t parent;
  };
  std::vector<Pending> pending;
  const auto take = [&](const SharedTable& list, std::int64_t parent) {
    for (auto value = list.sequence.rbegin(); value != list.sequence.rend(); ++value) {
      if (value->kind != SharedValue::Kind::Table) {
        throw hx::AutomationError(hx::ErrorCode::TypeMismatch, "a tree's node is not a table");
      }
      pending.push_back({value->table, parent});
    }
  };
  take(roots, -1);
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    const auto place = static_cast<std::uint32_t>(index->entries.size());
    // A table met twice (a node referred to from two places) would repeat its key: Populate's
    // Add refuses that as it refuses any duplicate key.
    index->entries.push_back(
        {NodeOf(*at.table), at.parent, {}, BoolField(*at.table, "Expandable")});
    if (at.parent < 0) {
      index->roots.push_back(place);
    } else {
      index->entries[static_cast<std::size_t>(at.parent)].children.push_back(place);
    }
    if (const SharedValue* children = FieldOf(*at.table, "Children")) {
      if (children->kind != SharedValue::Kind::Table) {
        throw hx::AutomationError(hx::ErrorCode::TypeMismatch, "a node's Children is no table");
      }
      take(*children->table, place);
    }
  }
  for (std::uint32_t i = 0; i < index->entries.size(); ++i) {
    const std::string& key = index->entries[i].node.key;
    index->exact.try_emplace(key, i);
    index->folded.try_emplace(hx::FoldKey(key), i);
  }
  return index;
}

class SharedTreeSource final : public hx::Object, public hx::TreeSource {
 public:
  SharedTreeSource(std::shared_ptr<const SharedData> data,
                   std::shared_ptr<const SharedTreeIndex> index)
      : data_(std::move(data)), index_(std::move(index)) {}

  std::vector<hx::TreeNode> Roots() const override { return NodesOf(index_->roots); }
  std::vector<hx::TreeNode> Children(std::string_view key) const override {
    const Entry* entry = Find(key);
    return entry ? NodesOf(entry->children) : std::vector<hx::TreeNode>{};
  }
  std::optional<hx::TreeNode> Parent(std::string_view key) const override {
    const Entry* entry = Find(key);
    if (!entry || entry->parent < 0) return std::nullopt;
    return index_->entries[static_cast<std::size_t>(entry->parent)].node;
  }
  bool HasChildren(std::string_view key) const override {
    const Entry* entry = Find(key);
    return entry && (!entry->children.empty() || entry->expandable);
  }

  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info =
        hx::ClassBuilder<SharedTreeSource>("TreeData", "{5D0E8C7A-2B1F-4E63-9A4D-7C1B2E3F4A50}",
                                           "{5D0E8C7A-2B1F-4E63-9A4D-7C1B2E3F4A51}")
            .Build();
    return info;
  }

 private:
  using Entry = SharedTreeIndex::Entry;

  // The exact key first; then as the tree's Nodes ignore letter case.
  const Entry* Find(std::string_view key) const {
    if (const auto found = index_->exact.find(key); found != index_->exact.end()) {
      return &index_->entries[found->second];
    }
    const auto folded = index_->folded.find(hx::FoldKey(key));
    return folded == index_->folded.end() ? nullptr : &index_->entries[folded->second];
  }
  std::vector<hx::TreeNode> NodesOf(const std::vector<std::uint32_t>& places) const {
    std::vector<hx::TreeNode> nodes;
    nodes.reserve(places.size());
    for (const std::uint32_t place : places) nodes.push_back(index_->entries[place].node);
    return nodes;
  }

  std::shared_ptr<const SharedData> data_;  // keeps the index's texts alive
  std::shared_ptr<const SharedTreeIndex> index_;
};

std::shared_ptr<const SharedTreeIndex> IndexOf(const SharedData& data, const SharedTable& roots) {
  std::lock_guard lock(data.treesMutex);
  auto& kept = data.trees[&roots];
  if (!kept) kept = BuildIndex(roots);
  return kept;
}

// The page's four functions, called back for each question while the call that lent the table
// runs. Everything that touches Lua runs protected: AskProtected calls the function, and
// PushFieldsProtected leaves the fields of a batch of the answer's nodes on the stack, ten for
// each node, which C++ then reads without a Lua call.
constexpr const char* kNodeFields[] = {"Key",    "Text",        "Image", "ExpandedImage", "URL",
                                       "Target", "ToolTipText", "Bold",  "ForeColor",     "Tag"};
constexpr int kFieldCount = 10;
// Nodes read per protected call: their fields stay well inside Lua's stack.
constexpr lua_Integer kBatch = 256;

struct Question {
  const char* name;
  std::string_view key;
  bool hasKey;
};

// stack: question, table -> answer
int AskProtected(lua_State* L) {
  const auto& q = *static_cast<const Question*>(lua_touserdata(L, 1));
  lua_pushstring(L, q.name);
  if (lua_rawget(L, 2) != LUA_TFUNCTION) {
    return luaL_error(L, "the tree source has no function %s", q.name);
  }
  if (q.hasKey) lua_pushlstring(L, q.key.data(), q.key.size());
  lua_call(L, q.hasKey ? 1 : 0, 1);
  return 1;
}

// The answer's nodes from..to (a sequence), or the answer itself as one node (from = 0).
struct Batch {
  lua_Integer from;
  lua_Integer to;
};

// stack: batch, answer -> the fields of each node of the batch
int PushFieldsProtected(lua_State* L) {
  const auto& batch = *static_cast<const Batch*>(lua_touserdata(L, 1));
  const auto pushNode = [&](int node) {
    luaL_checkstack(L, kFieldCount + 4, nullptr);
    for (const char* field : kNodeFields) {
      lua_pushstring(L, field);
      lua_rawget(L, node);
    }
  };
  if (batch.from == 0) {
    pushNode(2);
    return kFieldCount;
  }
  for (lua_Integer i = batch.from; i <= batch.to; ++i) {
    luaL_checkstack(L, 2, nullptr);
    lua_rawgeti(L, 2, i);
    const int node = lua_gettop(L);
    if (lua_type(L, node) == LUA_TTABLE) pushNode(node);
    lua_remove(L, node);
  }
  return lua_gettop(L) - 2;
}

class LuaTreeSource final : public hx::Object, public hx::TreeSource {
 public:
  LuaTreeSource(lua_State* L, int index, std::shared_ptr<bool> lent)
      : L_(L), index_(index), lent_(std::move(lent)) {}

  std::vector<hx::TreeNode> Roots() const override { return Nodes({"Roots", {}, false}); }
  std::vector<hx::TreeNode> Children(std::string_view key) const override {
    return Nodes({"Children", key, true});
  }
  std::optional<hx::TreeNode> Parent(std::string_view key) const override {
    std::optional<hx::TreeNode> node;
    Ask({"Parent", key, true}, [&](int answer) {
      if (lua_type(L_, answer) != LUA_TTABLE) return;
      Fields(answer, {0, 0}, [&](int first, int count) {
        if (count == kFieldCount) node = ReadNode(first);
      });
    });
    return node;
  }
  bool HasChildren(std::string_view key) const override {
    bool has = false;
    Ask({"HasChildren", key, true}, [&](int answer) { has = lua_toboolean(L_, answer) != 0; });
    return has;
  }

  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info =
        hx::ClassBuilder<LuaTreeSource>("TreeFunctions", "{5D0E8C7A-2B1F-4E63-9A4D-7C1B2E3F4A52}",
                                        "{5D0E8C7A-2B1F-4E63-9A4D-7C1B2E3F4A53}")
            .Build();
    return info;
  }

 private:
  // A question whose answer is a sequence of nodes.
  std::vector<hx::TreeNode> Nodes(Question question) const {
    std::vector<hx::TreeNode> nodes;
    Ask(question, [&](int answer) {
      if (lua_type(L_, answer) != LUA_TTABLE) return;
      const auto count = static_cast<lua_Integer>(lua_rawlen(L_, answer));
      for (lua_Integer from = 1; from <= count; from += kBatch) {
        Fields(answer, {from, std::min(count, from + kBatch - 1)}, [&](int first, int values) {
          for (int at = first; at + kFieldCount <= first + values; at += kFieldCount) {
            nodes.push_back(ReadNode(at));
          }
        });
      }
    });
    return nodes;
  }

  // Calls the function protected; `read` gets the index of its answer.
  template <class Read>
  void Ask(Question question, Read&& read) const {
    if (!*lent_) throw hx::AutomationError(hx::ErrorCode::ObjectNotSet, "the lent table is gone");
    const int top = lua_gettop(L_);
    if (!lua_checkstack(L_, 4)) throw std::bad_alloc();
    lua_pushcfunction(L_, AskProtected);
    lua_pushlightuserdata(L_, &question);
    lua_pushvalue(L_, index_);
    Protected(top, question.name, lua_pcall(L_, 2, 1, 0));
    Keep(top, [&] { read(top + 1); });
  }

  // Pushes the batch's fields protected; `read` gets the first index and how many there are.
  template <class Read>
  void Fields(int answer, Batch batch, Read&& read) const {
    const int top = lua_gettop(L_);
    if (!lua_checkstack(L_, 4)) throw std::bad_alloc();
    lua_pushcfunction(L_, PushFieldsProtected);
    lua_pushlightuserdata(L_, &batch);
    lua_pushvalue(L_, answer);
    Protected(top, "answer", lua_pcall(L_, 2, LUA_MULTRET, 0));
    Keep(top, [&] { read(top + 1, lua_gettop(L_) - top); });
  }

  // A failed call's error as the page's failure: an automation error raised inside goes on as
  // it was; any other error names what failed.
  void Protected(int top, const char* what, int status) const {
    if (status == LUA_OK) return;
    std::int32_t number = 0;
    std::string description;
    std::string where;
    if (!ReadAutomationError(L_, -1, number, description, where)) {
      description = lua_type(L_, -1) == LUA_TSTRING ? lua_tostring(L_, -1) : "an error";
    }
    lua_settop(L_, top);
    throw hx::AutomationError(hx::ErrorCode::InvalidArgument,
                              std::string("the tree source's ") + what + " failed: " + description);
  }

  // Runs `work` with the stack put back to `top` after it, however it ends.
  template <class Work>
  void Keep(int top, Work&& work) const {
    try {
      work();
    } catch (...) {
      lua_settop(L_, top);
      throw;
    }
    lua_settop(L_, top);
  }

  // A value of the answer; strings read in place, numbers and booleans as values.
  hx::Variant Value(int at) const {
    switch (lua_type(L_, at)) {
      case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L_, at, &length);
        return hx::Variant(std::string_view(text, length));
      }
      case LUA_TNUMBER:
        if (lua_isinteger(L_, at)) return hx::Variant(static_cast<double>(lua_tointeger(L_, at)));
        return hx::Variant(static_cast<double>(lua_tonumber(L_, at)));
      case LUA_TBOOLEAN:
        return hx::Variant(lua_toboolean(L_, at) != 0);
      default:
        return hx::Variant();
    }
  }
  std::string Text(int at) const {
    const hx::Variant value = Value(at);
    return value.IsEmpty() ? std::string() : value.ToText();
  }

  hx::TreeNode ReadNode(int first) const {
    const hx::Variant bold = Value(first + 7);
    return {.key = Text(first),
            .text = Text(first + 1),
            .image = Text(first + 2),
            .expandedImage = Text(first + 3),
            .url = Text(first + 4),
            .target = Text(first + 5),
            .toolTipText = Text(first + 6),
            .bold = !bold.IsEmpty() && bold.ToBool(),
            .foreColor = Text(first + 8),
            .tag = Value(first + 9)};
  }

  lua_State* L_;
  int index_;
  std::shared_ptr<bool> lent_;
};

// A Lua sequence of texts as a collection (Count, Item from 1): Populate's page keys.
class TextList final : public hx::Object {
 public:
  explicit TextList(std::vector<std::string> texts) : texts_(std::move(texts)) {}
  std::int32_t Count() const { return static_cast<std::int32_t>(texts_.size()); }
  const std::string& Item(std::int32_t position) const {
    if (position < 1 || position > Count()) {
      throw hx::AutomationError(hx::ErrorCode::OutOfRange, std::to_string(position));
    }
    return texts_[static_cast<std::size_t>(position - 1)];
  }
  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info =
        hx::ClassBuilder<TextList>("TextList", "{5D0E8C7A-2B1F-4E63-9A4D-7C1B2E3F4A54}",
                                   "{5D0E8C7A-2B1F-4E63-9A4D-7C1B2E3F4A55}")
            .Get("Count", &TextList::Count)
            .Get("Item", &TextList::Item)
            .Default()
            .Build();
    return info;
  }

 private:
  std::vector<std::string> texts_;
};

// The texts of a sequence made of texts alone (an empty table too), else none. Reads raw.
std::optional<std::vector<std::string>> TextsOf(lua_State* L, int index) {
  const auto count = static_cast<lua_Integer>(lua_rawlen(L, index));
  if (!lua_checkstack(L, 1)) return std::nullopt;
  std::vector<std::string> texts;
  for (lua_Integer i = 1; i <= count; ++i) {
    const bool text = lua_rawgeti(L, index, i) == LUA_TSTRING;
    if (text) {
      std::size_t length = 0;
      const char* value = lua_tolstring(L, -1, &length);
      texts.emplace_back(value, length);
    }
    lua_pop(L, 1);
    if (!text) return std::nullopt;
  }
  return texts;
}

}  // namespace

hx::Variant LendTable(lua_State* L, int index, PageRun& run) {
  index = lua_absindex(L, index);
  std::shared_ptr<const SharedData> data;
  if (const SharedTable* roots = SharedTableOf(L, index, data)) {
    return hx::Variant(
        hx::ObjectRef(std::make_shared<SharedTreeSource>(data, IndexOf(*data, *roots))));
  }
  lua_pushliteral(L, "Roots");
  const bool functions = lua_rawget(L, index) == LUA_TFUNCTION;
  lua_pop(L, 1);
  if (!functions) {
    if (auto texts = TextsOf(L, index)) {
      return hx::Variant(hx::ObjectRef(std::make_shared<TextList>(std::move(*texts))));
    }
    throw hx::AutomationError(hx::ErrorCode::TypeMismatch,
                              "a Lua table passed to an automation object is a data module's tree "
                              "or holds the functions Roots, Children, Parent and HasChildren");
  }
  auto lent = std::make_shared<bool>(true);
  run.lentTables.push_back(lent);
  return hx::Variant(hx::ObjectRef(std::make_shared<LuaTreeSource>(L, index, std::move(lent))));
}

void EndLentTables(PageRun& run, std::size_t from) noexcept {
  for (std::size_t i = from; i < run.lentTables.size(); ++i) *run.lentTables[i] = false;
  run.lentTables.resize(std::min(from, run.lentTables.size()));
}

}  // namespace hx::scripting
