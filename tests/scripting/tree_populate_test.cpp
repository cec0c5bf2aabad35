// tree.Populate in a page script writes what the page that adds the whole tree writes: from a
// data module's tree (the whole walk in C++) and from four Lua functions, for random
// hierarchies and random requests, with nodes the page opens and selects itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "script_test_support.h"

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

// Turns text into a double-quoted Lua literal by putting a backslash before quotes and
// backslashes: the three characters a"b become "a\"b". Other characters pass through as they are,
// so a line break in the text would end the literal early; the keys made below contain none.
std::string LuaText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Children are indexes into Hierarchy's folders_, not pointers, so they stay valid when that
// vector grows and moves its elements.
struct Folder {
  std::string key;
  std::vector<int> children;
};

// A random hierarchy as a data module: keys unique ignoring letter case (ASCII, so that the
// four functions may match them with string.lower), some needing encoding in links.
class Hierarchy {
 public:
  explicit Hierarchy(std::mt19937& random) {
    std::uniform_int_distribution<int> percent(0, 99);
    const int count = std::uniform_int_distribution<int>(1, 30)(random);
    std::vector<std::string> lower;
    const std::string alphabet = "aAbBcC01 &\"";
    // Keys are redrawn until enough distinct ones exist; a duplicate is skipped and doesn't count.
    // The loop ends because the alphabet folds to 8 characters, which gives 8 + 64 + 512 = 584
    // keys of one to three characters for at most 30 folders.
    while (static_cast<int>(folders_.size()) < count) {
      std::string key;
      for (int i = std::uniform_int_distribution<int>(1, 3)(random); i > 0; --i) {
        key += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
      }
      std::string folded = key;
      // std::tolower is undefined for negative values other than EOF, hence the step through
      // unsigned char.
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (std::find(lower.begin(), lower.end(), folded) != lower.end()) continue;
      lower.push_back(folded);
      // The parent is drawn before the new folder is stored, so it is an earlier one and the tree
      // can't contain a cycle. The first folder is always a root; later ones are roots a quarter
      // of the time.
      const int parent = folders_.empty() || percent(random) < 25
                             ? -1
                             : std::uniform_int_distribution<int>(
                                   0, static_cast<int>(folders_.size()) - 1)(random);
      // The folder is stored before it is linked: push_back may move the vector, so the reference
      // to the parent's children must be taken afterwards. The new folder's index is then size() -
      // 1.
      folders_.push_back({key, {}});
      (parent < 0 ? roots_ : folders_[static_cast<std::size_t>(parent)].children)
          .push_back(static_cast<int>(folders_.size()) - 1);
      std::string fields = "Key = " + LuaText(key) + ", Text = " + LuaText("T " + key);
      if (percent(random) < 60) fields += ", Image = \"f.gif\"";
      if (percent(random) < 30) fields += ", ExpandedImage = \"o.gif\"";
      if (percent(random) < 30) fields += ", URL = \"u.html\", Target = \"_top\"";
      if (percent(random) < 20) fields += ", ToolTipText = \"tip\"";
      if (percent(random) < 20) fields += ", Bold = true";
      if (percent(random) < 20) fields += ", ForeColor = \"#C0392B\"";
      // Drawn for folders with and without children alike. kWhole sets Expandable only on nodes
      // without Children, while HasChildren in kFromFunctions answers true for either.
      if (percent(random) < 10) fields += ", Expandable = true";
      // Kept at the same index as the folder in folders_, and without the closing brace, so that
      // Node can still append Children.
      fields_.push_back(fields);
    }
  }

  // Roots come out in the order they were made, which is their order in the tree. Lua accepts the
  // comma after the last one.
  std::string Module() const {
    std::string lua = "return {";
    for (const int root : roots_) lua += Node(root) + ",\n";
    return lua + "}\n";
  }
  // Needs at least one folder, as the range would wrap around below zero otherwise; the
  // constructor makes one or more.
  std::string AnyKey(std::mt19937& random) const {
    return folders_[std::uniform_int_distribution<std::size_t>(0, folders_.size() - 1)(random)].key;
  }

 private:
  // Writes the node and its subtree by recursion, which ends because a child's index is higher
  // than its parent's. Children is left out when there are none, so the scripts can tell a leaf by
  // nil: {Key = "a", Text = "T a"}.
  std::string Node(int at) const {
    const Folder& f = folders_[static_cast<std::size_t>(at)];
    std::string lua = "{" + fields_[static_cast<std::size_t>(at)];
    if (!f.children.empty()) {
      lua += ", Children = {";
      for (const int child : f.children) lua += Node(child) + ", ";
      lua += "}";
    }
    return lua + "}";
  }

  std::vector<Folder> folders_;
  std::vector<std::string> fields_;
  std::vector<int> roots_;
};

// The page around every way of building: settings, the page's own marks, the render and what
// the pass selected. BUILD stands for the building.
constexpr const char* kPage = R"lua(
local data = Server.SharedData('_tree.lua')
local tree = Server.CreateObject('HXTREE.ASPTreeView')
tree.Style = STYLE
tree.SingleSelect = SINGLE
tree.AutoScrolling = SCROLL
local nodes = tree.Nodes
local marks = PAGEKEYS
local selected = SELECTED
local pageKeys = {table.unpack(marks)}
if selected ~= '' then pageKeys[#pageKeys + 1] = selected end
BUILD
for i, key in ipairs(marks) do
  if i == 1 then nodes.Item(key).EnsureVisible() else nodes.Item(key).Expanded = true end
end
if selected ~= '' then nodes.Item(selected).Selected = true end
tree.Show()
Response.Write('|', tree.SelectedItem.Key, '|', tree.SelectedItem.FullPath, '|', tree.StateQuery)
)lua";

// Every node, through Nodes.Add, parents before children.
constexpr const char* kWhole = R"lua(
local function Add(parent, node)
  local added = nodes.Add(parent and parent.Key, parent and 4, node.Key, node.Text, node.Image,
                          node.ExpandedImage, node.URL, node.Target, node.ToolTipText)
  if node.Bold then added.Bold = true end
  if node.ForeColor then added.ForeColor = node.ForeColor end
  if node.Expandable and not node.Children then added.Expandable = true end
  for _, child in ipairs(node.Children or {}) do Add(node, child) end
end
for _, root in ipairs(data) do Add(nil, root) end
)lua";

// pageKeys holds the keys that kPage looks up with nodes.Item after the building. kWhole has no
// use for them, since it adds the complete tree.
constexpr const char* kFromModule = "tree.Populate(data, pageKeys)\n";

// The four questions over the same data, keys matched ignoring letter case.
constexpr const char* kFromFunctions = R"lua(
local byKey, parentOf = {}, {}
local function Index(parent, node)
  byKey[node.Key:lower()] = node
  parentOf[node.Key:lower()] = parent
  for _, child in ipairs(node.Children or {}) do Index(node, child) end
end
for _, root in ipairs(data) do Index(nil, root) end
local function Copy(list)
  local copies = {}
  for i, node in ipairs(list or {}) do copies[i] = node end
  return copies
end
tree.Populate({
  Roots = function() return Copy(data) end,
  Children = function(key) local n = byKey[key:lower()] return Copy(n and n.Children) end,
  Parent = function(key) return parentOf[key:lower()] end,
  HasChildren = function(key)
    local n = byKey[key:lower()]
    return n ~= nil and (n.Children ~= nil or n.Expandable == true)
  end,
}, pageKeys)
)lua";

class TreePopulate : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Runs one page against a context of its own, with the same URL each time so that links can be
  // compared between runs. A page that fails is reported here, and what it wrote so far is still
  // returned.
  std::string Run(std::string page, const Query& query) {
    auto context = std::make_shared<hx::MemoryContext>();
    context->request->url = "/site/tree.lua";
    context->request->query = query;
    const auto script = hx::scripting::CompileScript("page.lua", page);
    const auto outcome =
        hx::scripting::RunScript(*script, hxtest::ScriptLoader(), context, {}, &modules_);
    EXPECT_EQ(outcome.status, hx::scripting::ScriptOutcome::Status::Done) << outcome.message;
    return context->response->Body();
  }

  // Replaces the first occurrence only, and the placeholder must be there: otherwise find gives
  // npos and replace throws std::out_of_range.
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  }

  int Percent() { return std::uniform_int_distribution<int>(0, 99)(random_); }

  // A key as a request may carry it: 20 in 100 are upper-cased, to be matched ignoring letter
  // case, and 10 in 100 name no folder, since "gone" makes them at least five characters long and
  // real keys have at most three.
  std::string RandomKey(const Hierarchy& h) {
    std::string key = h.AnyKey(random_);
    const int kind = Percent();
    if (kind < 20) {
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (kind >= 20 && kind < 30) key += "gone";
    return key;
  }

  // The process id keeps test processes running at the same time out of each other's folder.
  // Declared before modules_, which is initialised from it.
  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("hx-tree-populate-" + std::to_string(::getpid()));
  hx::scripting::SharedDataCache modules_{folder_, hxtest::ScriptLoader(), {}};
  // The fixed seed repeats the same sequence on each run with the same standard library.
  // GoogleTest makes a new fixture for each test, so each starts from the seed.
  std::mt19937 random_{20270103};
};

// Up to 150 hierarchies with 5 requests each, every request rendered three ways. HasFailure stops
// the loops after the first request that differs, so the output shows one case.
TEST_F(TreePopulate, DataModulesAndFunctionsWriteWhatTheWholeTreeWrites) {
  for (int round = 0; round < 150 && !HasFailure(); ++round) {
    const Hierarchy h(random_);
    // The temporary stream is closed at the end of this statement, so the module is complete on
    // disk before a page reads it. The name is the same each round, so modules_ must serve the new
    // content: the keys used below come from the new hierarchy.
    std::ofstream(folder_ / "_tree.lua", std::ios::trunc) << h.Module();
    for (int request = 0; request < 5 && !HasFailure(); ++request) {
      Query query;
      if (Percent() < 80) {
        query.emplace_back("sNode", RandomKey(h));
        query.emplace_back("Exp", Percent() < 70 ? "Y" : "N");
      }
      for (int i = std::uniform_int_distribution<int>(0, 4)(random_); i > 0; --i) {
        query.emplace_back("Node", RandomKey(h));
      }
      std::string pageKeys = "{";
      // AnyKey rather than RandomKey: the page calls nodes.Item on these, so they must name
      // folders that exist. The same key may come twice.
      for (int i = std::uniform_int_distribution<int>(0, 2)(random_); i > 0; --i) {
        pageKeys += LuaText(h.AnyKey(random_)) + ",";
      }
      pageKeys += "}";
      // Gives the styles 0 to 7.
      std::string page = Replace(kPage, "STYLE", std::to_string(Percent() % 8));
      page = Replace(page, "SINGLE", Percent() < 30 ? "true" : "false");
      page = Replace(page, "SCROLL", Percent() < 30 ? "true" : "false");
      page = Replace(page, "PAGEKEYS", pageKeys);
      page = Replace(page, "SELECTED", Percent() < 30 ? LuaText(h.AnyKey(random_)) : "''");

      // The reference for both comparisons. The three pages differ only in what replaces BUILD, so
      // a difference in output comes from the way the tree was built.
      const std::string whole = Run(Replace(page, "BUILD", kWhole), query);
      // Only for the failure message. Values aren't encoded, so a key such as a&b looks like two
      // parameters here.
      std::string where;
      for (const auto& [name, value] : query) where += "&" + name + "=" + value;
      EXPECT_EQ(Run(Replace(page, "BUILD", kFromModule), query), whole) << where << "\n" << page;
      EXPECT_EQ(Run(Replace(page, "BUILD", kFromFunctions), query), whole) << where << "\n" << page;
    }
  }
}

// Folders named alike but for letter case, from a data module into Nodes that compare keys
// byte for byte: each opens and is selected by its own link.
TEST_F(TreePopulate, CaseSensitiveKeysFromADataModule) {
  std::ofstream(folder_ / "_tree.lua", std::ios::trunc)
      << "return {{Key = 'Docs', Text = 'Docs', Children = {{Key = 'Docs/a', Text = 'upper'}}},\n"
         "        {Key = 'docs', Text = 'docs', Children = {{Key = 'docs/b', Text = 'lower'}}}}\n";
  // CaseSensitiveKeys is set before Populate, so it already applies when 'Docs' and 'docs' are
  // added side by side.
  const std::string page =
      "local tree = Server.CreateObject('HXTREE.ASPTreeView')\n"
      "tree.Nodes.CaseSensitiveKeys = true\n"
      "tree.Populate(Server.SharedData('_tree.lua'))\n"
      "tree.Show()\n"
      "Response.Write('|', tree.SelectedItem.Key, '|', tree.Nodes.Count)";
  // selected is the key and the node count the page writes last. The tree has four nodes, and only
  // those of open folders are added: with docs open, two roots and docs/b make 3; with both open,
  // 4. DOCS matches neither, which leaves the 2 roots and the first of them selected.
  const struct {
    Query query;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    const char* selected;
  } cases[] = {
      {{{"sNode", "docs"}, {"Exp", "Y"}},
       {"lower", "sNode=Docs&", "sNode=docs&"},
       {"upper"},
       "|docs|3"},
      {{{"Node", "docs"}, {"sNode", "Docs"}, {"Exp", "Y"}},
       {"upper", "lower", "?Node=docs&Node=Docs&sNode="},
       {},
       "|Docs|4"},
      {{{"Node", "DOCS"}, {"sNode", "DOCS"}, {"Exp", "Y"}}, {}, {"upper", "lower"}, "|Docs|2"},
  };
  for (const auto& c : cases) {
    const std::string body = Run(page, c.query);
    for (const char* text : c.shown) EXPECT_NE(body.find(text), std::string::npos) << text;
    for (const char* text : c.hidden) EXPECT_EQ(body.find(text), std::string::npos) << text;
    EXPECT_NE(body.find(c.selected), std::string::npos) << body;
  }
}

// What the page may pass, and what it may not.
TEST_F(TreePopulate, RefusesWhatIsNoSource) {
  std::ofstream(folder_ / "_tree.lua", std::ios::trunc) << "return {{Key = 'a', Text = 'A'}}";
  // written is the result of pcall: "false" where Populate raises an error. A plain Lua table is
  // no data module, a Roots function that fails or returns a node without Key is an error, and the
  // last case shows that Children, Parent and a node's Text may be left out.
  const struct {
    const char* populate;
    const char* written;
  } cases[] = {
      {"tree.Populate({})", "false"},
      {"tree.Populate({1, 2})", "false"},
      {"tree.Populate('a')", "false"},
      {"tree.Populate({Roots = function() error('no roots') end})", "false"},
      {"tree.Populate({Roots = function() return {{Text = 'no key'}} end})", "false"},
      {"tree.Populate(Server.SharedData('_tree.lua'))", "true"},
      {"tree.Populate({Roots = function() return {{Key = 'a'}} end, HasChildren = function() "
       "return false end})",
       "true"},
  };
  for (const auto& c : cases) {
    // pcall catches the refusal, so the page still runs to its end as Run expects, and the body is
    // exactly "true" or "false".
    const std::string page = std::string(
                                 "local tree = Server.CreateObject('HXTREE.ASPTreeView')\n"
                                 "local ok = pcall(function() ") +
                             c.populate + " end)\nResponse.Write(tostring(ok))";
    EXPECT_EQ(Run(page, {}), c.written) << c.populate;
  }
}

}  // namespace
