// Automation objects in page scripts: tables of member-access cases per class. Each case is a
// page whose Response.Write output (or error) is compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "hx/object.h"
#include "script_test_support.h"

namespace {

using Status = hx::scripting::ScriptOutcome::Status;

// One page and the body it must produce. The script is a fragment: it may use the locals that its
// table's prelude declares.
struct Case {
  const char* what;
  const char* script;
  const char* expected;  // the page's body
};

// Runs each case as a page of its own, the prelude followed by the script, so objects and keys
// made by one case are not there for the next. Both checks are EXPECTs: a page that fails reports
// its message, its body is still compared, and the remaining cases still run.
void ExpectPages(const std::vector<Case>& cases, const char* prelude) {
  for (const auto& c : cases) {
    const auto run = hxtest::RunPage(std::string(prelude) + c.script);
    EXPECT_EQ(run.outcome.status, Status::Done) << c.what << ": " << run.outcome.message;
    EXPECT_EQ(run.body, c.expected) << c.what;
  }
}

constexpr const char* kTestControl = "local c = Server.CreateObject('HXTEST.TestControl')\n";

TEST(BindingTestControl, MemberAccess) {
  // Two rows need working out. In Lua 2^31 - 1 is a float, since ^ gives floats, so reading back
  // an integer shows that the control stored a whole number. The 12 of ViewSource is the length of
  // page[v]<100>, the form the Show row expects: 4 for page, 3 for [v] and 5 for <100>.
  ExpectPages(
      {
          {"read after OnStartPage", "Response.Write(c.Width)", "100"},
          {"names ignore letter case", "c.wIdTh = 7 Response.Write(c.WIDTH)", "7"},
          {"write and read text", "c.Caption = 'hi' Response.Write(c.caption)", "hi"},
          {"integer stays an integer", "c.Width = 2^31 - 1 Response.Write(math.type(c.Width))",
           "integer"},
          {"default member by calling", "c.Caption = 'x' Response.Write(c())", "x"},
          {"default member as text", "c.Caption = 'y' Response.Write(tostring(c))", "y"},
          {"method with dot", "Response.Write(c.Greet('Ann'))", "Hello, Ann!"},
          {"method with colon", "Response.Write(c:Greet('Ann', '?'))", "Hello, Ann?"},
          {"bound method kept", "local g = c.Greet Response.Write(g('Bo'))", "Hello, Bo!"},
          {"trailing nil is an omitted argument", "Response.Write(c.Greet('Cy', nil))",
           "Hello, Cy!"},
          {"object stored by reference",
           "local d = Server.CreateObject('HXTEST.TestControl') d.Caption = 'inner' "
           "c.Tag = d d.Caption = 'changed' Response.Write(c.Tag.Caption, ' ', "
           "tostring(c.Tag == d))",
           "changed true"},
          {"Nothing as a value", "c.Tag = Nothing Response.Write(tostring(c.Tag == Nothing))",
           "true"},
          {"Empty as a value", "c.Tag = Empty Response.Write(tostring(c.Tag == Empty))", "true"},
          {"Show writes through the page context", "c.Caption = 'p' c.Show()", "page[p]<100>"},
          {"ViewSource returns the markup", "c.Caption = 'v' Response.Write(#c:ViewSource())",
           "12"},
      },
      kTestControl);
}

TEST(BindingTestControl, Errors) {
  struct ErrorCase {
    const char* what;
    const char* script;
    int number;
  };
  // Each script runs twice below, once inside pcall and once bare, so it must be valid Lua in both
  // places and raise its error on its first line.
  const ErrorCase cases[] = {
      {"failing method", "c.Fail()", 6},
      {"unknown member read", "local x = c.Nonsense", 438},
      {"unknown member write", "c.Nonsense = 1", 438},
      {"too many arguments", "c.Greet('a', 'b', 'c')", 450},
      {"text that is no number", "c.Width = 'wide'", 13},
      {"number beyond 32 bits", "c.Width = 2^40", 6},
      {"a table is no automation value", "c.Caption = {}", 13},
  };
  for (const auto& c : cases) {
    // Caught with pcall: number and description are readable.
    const auto caught =
        hxtest::RunPage(std::string(kTestControl) + "local ok, err = pcall(function() " + c.script +
                        " end) Response.Write(tostring(ok), ' ', err.number, ' ', "
                        "type(err.description))");
    // The three parts are pcall's result, the error's number and the type of its description, as
    // in "false 438 string" for an unknown member.
    EXPECT_EQ(caught.body, "false " + std::to_string(c.number) + " string") << c.what;
    // Uncaught: the page fails with the automation error, its line in the message.
    const auto failed = hxtest::RunPage(std::string(kTestControl) + c.script);
    // The same error left uncaught must end the page as Failed and reach the host marked as an
    // automation error with its number intact.
    EXPECT_EQ(failed.outcome.status, Status::Failed) << c.what;
    EXPECT_TRUE(failed.outcome.automation) << c.what;
    EXPECT_EQ(failed.outcome.number, c.number) << c.what;
    EXPECT_EQ(failed.outcome.message.rfind("page.lua:2: Error ", 0), 0u)
        << c.what << ": " << failed.outcome.message;
  }
}

// A name a page gives may hold a NUL: the error's description, its text and the page's failure
// keep what follows it.
TEST(BindingErrors, TextsKeepWhatFollowsANul) {
  using namespace std::string_literals;
  // The scripts can be plain char pointers because \\0 in C++ leaves a backslash and a zero for
  // Lua to turn into the NUL. The expected errors hold a real NUL, so they need std::string and
  // the s suffix, or they would end there. In a new row keep digits away from right after \0: both
  // languages would read them as part of the escape.
  const struct {
    const char* what;
    const char* script;
    std::string error;  // "Error 429: description"
  } cases[] = {
      {"unknown programmatic identifier", "Server.CreateObject('HXTREE.ASPTreeView\\0x')",
       "Error 429: Cannot create object: no loaded library registers 'HXTREE.ASPTreeView\0x'"s},
      {"unknown member", "local x = Server.CreateObject('HXTEST.TestControl')['Wi\\0dth']",
       "Error 438: Object doesn't support this property or method: TestControl.Wi\0dth"s},
      {"unknown key", "Server.CreateObject('HXTREE.ASPTreeView').Nodes('k\\0ey')",
       "Error 35601: Element not found: k\0ey"s},
  };
  for (const auto& c : cases) {
    // Cuts at the first ": ", the one after the number, so a later one stays in the description:
    // "Error 35601: Element not found: k..." gives "Element not found: k...".
    const std::string description = c.error.substr(c.error.find(": ") + 2);
    // The last value written looks up a key that starts with number, then has a NUL and an x. It
    // must be nil; a lookup that stopped at the NUL would find the error's number instead.
    const auto caught = hxtest::RunPage(
        std::string("local ok, err = pcall(function() ") + c.script +
        " end)\n"
        "Response.Write(err.description, '|', tostring(err), '|', tostring(err['number\\0x']))");
    EXPECT_EQ(caught.body, description + "|page.lua:1: " + c.error + "|nil") << c.what;
    const auto failed = hxtest::RunPage(c.script);
    EXPECT_EQ(failed.outcome.description, description) << c.what;
    EXPECT_EQ(failed.outcome.message, "page.lua:1: " + c.error) << c.what;
  }
  // RE2 names the part of a pattern it refuses.
  const auto refused = hxtest::RunPage("regex.find('x', 'a\\0(')");
  EXPECT_EQ(refused.outcome.status, Status::Failed);
  // The s suffix keeps the searched text three characters long. As a char pointer it would be just
  // "a", which nearly any message contains.
  EXPECT_NE(refused.outcome.message.find("a\0("s), std::string::npos) << refused.outcome.message;
}

TEST(BindingTreeView, MemberAccess) {
  // Each row starts with a new tree, so the key a can be used again from row to row; within one
  // tree a second a is an error, as the next test shows. Values are written without separators:
  // RootRoot is the same node found by key and by index 1, and 30 is Style 3 followed by LineStyle
  // 0.
  ExpectPages(
      {
          {"omitted arguments as nil",
           "local n = tv.Nodes.Add(nil, nil, 'a', 'Root') "
           "Response.Write(n.Key, '=', n.Text)",
           "a=Root"},
          {"children and parents",
           "tv.Nodes.Add(nil, nil, 'a', 'Root') local b = tv.Nodes:Add('a', 4, 'b', 'Kid') "
           "Response.Write(b.Parent.Key, ' ', b.Root.Text, ' ', tv.Nodes.Count)",
           "a Root 2"},
          {"collection default member by key and index",
           "tv.Nodes.Add(nil, nil, 'a', 'Root') Response.Write(tv.Nodes('a').Text, "
           "tv.Nodes(1).Text)",
           "RootRoot"},
          {"node's default member",
           "local n = tv.Nodes.Add(nil, nil, 'a', 'Root') Response.Write(n())", "Root"},
          {"for-each through NewEnum",
           "for _, k in ipairs({'x', 'y', 'z'}) do tv.Nodes.Add(nil, nil, k, k:upper()) end "
           "for node in each(tv.Nodes) do Response.Write(node.Text) end",
           "XYZ"},
          {"no selected node is Nothing", "Response.Write(tostring(tv.SelectedItem == Nothing))",
           "true"},
          {"property write", "tv.Style = 3 tv.LineStyle = 0 Response.Write(tv.Style, tv.LineStyle)",
           "30"},
          {"a boolean is a boolean",
           "tv.SingleSelect = true Response.Write(tostring(tv.SingleSelect))", "true"},
      },
      "local tv = Server.CreateObject('HXTREE.ASPTreeView')\n");
}

TEST(BindingTreeView, Errors) {
  // Add is handed to pcall without its object, which works because reading a method gives a
  // function already bound to it. The missing key is looked up on the page's fifth line, and the
  // first 10 characters of the error's text are exactly page.lua:5.
  const auto duplicate = hxtest::RunPage(
      "local tv = Server.CreateObject('HXTREE.ASPTreeView')\n"
      "tv.Nodes.Add(nil, nil, 'a', 'A')\n"
      "local ok, err = pcall(tv.Nodes.Add, nil, nil, 'a', 'again')\n"
      "Response.Write(err.number)\n"
      "local ok2, err2 = pcall(function() return tv.Nodes('missing') end)\n"
      "Response.Write(' ', err2.number, ' ', tostring(err2):sub(1, 10))\n");
  EXPECT_EQ(duplicate.body, "457 35601 page.lua:5") << duplicate.outcome.message;
}

TEST(BindingListView, MemberAccess) {
  // Each row starts with a new list. The text '1' finds the item whose key is k, so it serves as
  // an index there. The reference row renames the node after storing it in Tag, and only a stored
  // reference can show the new name. 1T12T23T3 is index and text of three items: 1 T1, 2 T2, 3 T3.
  ExpectPages(
      {
          {"default member with an index",
           "lv.ListItems.Add(nil, 'k', 'First') Response.Write(lv.ListItems(1).Text)", "First"},
          {"collection called with its index key",
           "local items = lv.ListItems items.Add(nil, 'k', 'First') Response.Write(items('1').Key)",
           "k"},
          {"item's Tag by reference",
           "local tv = Server.CreateObject('HXTREE.ASPTreeView') "
           "local node = tv.Nodes.Add(nil, nil, 'n', 'Node') "
           "local item = lv.ListItems.Add(nil, 'k', 'First') item.Tag = node "
           "node.Text = 'Renamed' Response.Write(item.Tag.Text)",
           "Renamed"},
          {"item's Tag by value",
           "local item = lv.ListItems.Add() item.Tag = 42 "
           "Response.Write(item.Tag + 1)",
           "43"},
          {"for-each over items",
           "for i = 1, 3 do lv.ListItems.Add(nil, 'k' .. i, 'T' .. i) end "
           "for item in each(lv.ListItems) do Response.Write(item.Index, item.Text) end",
           "1T12T23T3"},
          {"sub-items",
           "local item = lv.ListItems.Add(nil, 'k', 'First') "
           "item.ListSubItems.Add(nil, 's', 'Sub') "
           "Response.Write(item.ListSubItems(1).Text, item.ListSubItems.Count)",
           "Sub1"},
          {"a whole number beyond 32 bits goes as a double",
           "lv.Width = 2^31 + 0.0 - 2^31 + 5 Response.Write(lv.Width)", "5"},
      },
      "local lv = Server.CreateObject('HXLIST.ASPListView')\n");
}

// Every member whose getter takes an argument, on an object of every class the loaded controls
// make: read from a page it is a function bound to the object, as a method is, which gives what
// a late-bound get with the same arguments gives (and, for the default member, what calling the
// object gives). Getters without arguments are read as values.
namespace argument_getters {

// A valid argument for each such getter, by name: one added later fails below until it has one.
struct SampleArgument {
  // Matched by name alone, whatever the class, so one entry has to be valid for each class that
  // has a getter of this name.
  const char* member;
  // The same argument twice: as Lua source for the page, and below as the value for the native
  // call. The two must agree, or the page and its twin are asked different questions.
  const char* lua;
  hx::Variant value;
};
// Index 1 is valid because the walk adds a first element to the collections whose Add needs no
// argument, and the query string supplies one key.
const SampleArgument kSampleArguments[] = {{"Item", "1", hx::Variant(1)}};

// The request every page and its twin objects see: RequestedKeys holds one key.
constexpr const char* kQuery = "sNode=a";

struct Sample {
  hx::ObjectRef object;  // the twin of the page's o[i]
  std::string lua;       // "o[3]"
};

// Reaches an object of every class from the loaded controls: each control, each object its
// getters without arguments give, and the element each collection's Add makes with every
// argument left out (so that its first element exists). `page` gets the statements that make
// the same objects in the same order, so that the page's o[i] matches samples[i - 1].
struct ObjectWalk {
  // Shared by the twin controls; the page under test has a context of its own, made from the same
  // query string.
  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  std::vector<Sample> samples;
  // Declares the table o before anything else. The page's functions refer to this local, so they
  // have to come after this text.
  std::string page = "local o = {}\n";
  // Names of the classes already visited; this is what ends the recursion.
  std::set<std::string> classes;

  // Page text is appended as the twins are made, so both sides follow the loader's order.
  ObjectWalk() {
    context->SetQuery(kQuery);
    for (const auto& entry : hxtest::ScriptLoader().Classes()) {
      hx::ObjectRef control = hxtest::ScriptLoader().Create(entry.programmaticId);
      const hx::Variant started{hx::ObjectRef(context)};
      // The twin is created through the loader, not through Server.CreateObject, so the walk has
      // to make the call that a page's control receives on creation.
      hx::Invoke(*control, "OnStartPage", hx::InvokeKind::Method, std::span(&started, 1));
      Visit(control, std::string("Server.CreateObject('") + entry.programmaticId + "')");
    }
  }

  // Goes depth first: records the object, then calls its getters without arguments and its Add,
  // and descends into each object whose class is new. The parameter made is the Lua expression
  // that yields the same object on the page, such as o[1].Nodes.
  void Visit(const hx::ObjectRef& object, const std::string& made) {
    const hx::ClassInfo& info = object->Describe();
    // The name is entered before the members are read. Objects refer back to each other, as a node
    // does to its parent, and without this the walk would not end.
    if (!classes.insert(info.name).second) return;
    // The place is worked out before the push, so the first sample is o[1], matching Lua's
    // counting from 1.
    samples.push_back({object, "o[" + std::to_string(samples.size() + 1) + "]"});
    // A copy on purpose: the nested Visit calls below push to samples, which may move its elements
    // and leave a reference dangling.
    const std::string self = samples.back().lua;
    page += self + " = " + made + "\n";
    for (const auto& member : info.members) {
      const bool getter = member.kind == hx::InvokeKind::Get && member.arity == 0;
      // Add is the one method called here, and only where it has no required argument. Other
      // methods are left alone, since their effects would have to be repeated on the page.
      const bool filler =
          member.kind == hx::InvokeKind::Method && member.name == "Add" && member.required == 0;
      if (!getter && !filler) continue;
      hx::Variant value;
      try {
        value = member.call(*object, {});
      } catch (const hx::AutomationError&) {
        // A getter that fails without arguments or state leads to no object, so it is passed over
        // and the page gets no statement for it.
        continue;
      }
      const std::string step = self + (getter ? "." + member.name : ".Add()");
      hx::ObjectRef reached = value.IsObject() ? value.ToObject() : nullptr;
      if (reached && !classes.contains(reached->Describe().name)) {
        // Visit writes the step itself, as in o[3] = o[2].Add(), so the page runs this Add once,
        // as the twin did.
        Visit(reached, step);
      } else if (filler) {
        // Add returned nothing new to visit, but it has changed the twin's collection. The page
        // must repeat it as a bare statement or the two would hold different elements. A getter in
        // the same position needs no statement.
        page += step + "\n";
      }
    }
  }

  // A value as the page's `show` writes it: a sample by its place, any other object as its text.
  std::string Shown(const hx::Variant& value) const {
    // Has to stay in step with show in kPageFunctions, because the two texts are compared
    // literally. A change to how one of them writes a value needs the same change in the other.
    switch (value.Type()) {
      case hx::VarType::Empty:
        return "Empty";
      // A page sees both as nil, so they cannot be told apart here either.
      case hx::VarType::Missing:
      case hx::VarType::Null:
        return "nil";
      case hx::VarType::Bool:
        return value.ToBool() ? "true" : "false";
      case hx::VarType::Object:
        break;
      default:
        return value.ToText();
    }
    const hx::ObjectRef object = value.ToObject();
    if (!object) return "Nothing";
    // Compared by identity, and before the default member is tried: a sample that has a default
    // member must appear by its place, as it does on the page, and not as its text.
    for (const auto& sample : samples) {
      if (sample.object == object) return sample.lua;
    }
    try {
      return hx::InvokeDefault(*object).ToText();
    } catch (const hx::AutomationError&) {
      // Stands for what tostring gives on the page for an object whose default member cannot be
      // read.
      return object->Describe().name + " object";
    }
  }

  // A late-bound get as the page's `outcome` writes it.
  std::string Outcome(const Sample& sample, const std::string& member,
                      std::span<const hx::Variant> args) const {
    // A failed get becomes "error" and its number, so a call that ought to fail can be compared
    // with the page's own failure.
    try {
      return Shown(hx::Invoke(*sample.object, member, hx::InvokeKind::Get, args));
    } catch (const hx::AutomationError& error) {
      return "error " + std::to_string(error.Number());
    }
  }
};

// What each line of the page is made of.
constexpr const char* kPageFunctions = R"lua(
local function show(v)
  if v == nil then return 'nil' end
  if v == Empty then return 'Empty' end
  if v == Nothing then return 'Nothing' end
  for i = 1, #o do
    if o[i] == v then return 'o[' .. i .. ']' end
  end
  return tostring(v)
end
local function outcome(f)
  local ok, v = pcall(f)
  if ok then return show(v) end
  return 'error ' .. tostring(type(v) == 'userdata' and v.number or v)
end
-- A getter with arguments: how it reads, called with the argument (dot and colon), without.
local function getter(label, x, name, arg, default)
  local parts = {label, outcome(function() return type(x[name]) end),
                 outcome(function() return x[name](arg) end),
                 outcome(function() return x[name](x, arg) end),
                 outcome(function() return x[name]() end)}
  if default then
    parts[#parts + 1] = outcome(function() return x(arg) end)
    parts[#parts + 1] = outcome(function() return x() end)
  end
  Response.Write(table.concat(parts, ' '), '\n')
end
-- Getters without arguments: those that read as a function.
local function values(label, x, names)
  local functions = {}
  for _, name in ipairs(names) do
    local ok, v = pcall(function() return x[name] end)
    if ok and type(v) == 'function' then functions[#functions + 1] = name end
  end
  Response.Write(label, ' values:', table.concat(functions, ','), '\n')
end
)lua";

}  // namespace argument_getters

TEST(BindingEveryClass, GettersWithArgumentsReadAsBoundFunctions) {
  using namespace argument_getters;
  // The twins are built first, and the page text that rebuilds them comes out of the same walk.
  const ObjectWalk walk;
  // The order is fixed: the objects, then the functions that use o, then the calls appended below.
  // Each call writes one line, and the loop adds one expected line for it.
  std::string page = walk.page + kPageFunctions;
  std::vector<std::string> expected;
  for (const auto& sample : walk.samples) {
    const hx::ClassInfo& info = sample.object->Describe();
    std::string plain;
    for (const auto& member : info.members) {
      if (member.kind != hx::InvokeKind::Get) continue;
      const std::string label = info.name + "." + member.name;
      if (member.arity == 0) {
        // Collects quoted names separated by commas, ready to stand inside a Lua table in the
        // values call below.
        plain += (plain.empty() ? "'" : ", '") + member.name + "'";
        continue;
      }
      const auto argument =
          std::find_if(std::begin(kSampleArguments), std::end(kSampleArguments),
                       [&](const SampleArgument& a) { return member.name == a.member; });
      if (argument == std::end(kSampleArguments)) {
        ADD_FAILURE() << label << " takes arguments: give it a valid one in kSampleArguments";
        // Neither a call nor an expected line is added, so the remaining lines still pair up.
        continue;
      }
      // Asks the twin for both answers. The one without the argument may well be an error; the
      // page must then give the same number.
      const std::string with = walk.Outcome(sample, member.name, std::span(&argument->value, 1));
      const std::string none = walk.Outcome(sample, member.name, {});
      // Without this check a bad sample argument would go unnoticed: both sides would fail with
      // the same number and the lines would match.
      EXPECT_EQ(with.rfind("error", 0), std::string::npos)
          << label << "(" << argument->lua << ") is no valid call: " << with;
      // Laid out as getter writes it: label, type of the member, the call with a dot, the call
      // with a colon, the call without the argument. The second and third results must agree, so
      // the same text stands twice. A default member adds two more, from calling the object
      // itself.
      std::string line = label + " function " + with + " " + with + " " + none;
      if (member.isDefault) line += " " + with + " " + none;
      expected.push_back(line);
      page += "getter('" + label + "', " + sample.lua + ", '" + member.name + "', " +
              argument->lua + (member.isDefault ? ", true" : "") + ")\n";
    }
    // Nothing may follow the colon: a name there would be a getter without arguments that read as
    // a function.
    expected.push_back(info.name + " values:");
    page += "values('" + info.name + "', " + sample.lua + ", {" + plain + "})\n";
  }
  // Every class of the libraries with such getters is reached: the collections and their items.
  for (const char* name :
       {"ASPNodes", "ASPRequestedKeys", "ASPListItems", "ASPListSubItems", "ASPColumnHeaders",
        "ASPNode", "ASPListItem", "ASPListSubItem", "ASPColumnHeader", "TestControl"}) {
    // The comparison below cannot notice a class that the walk missed, because the page and the
    // expected lines would both lack it.
    EXPECT_TRUE(walk.classes.contains(name)) << name;
  }
#ifdef HX_MONTH_LIBRARY
  // Expected only in builds that define the month library's macro.
  EXPECT_TRUE(walk.classes.contains("ASPMonthView"));
#endif

  // Must be the query string the walk gave its context, or the requested keys would differ between
  // page and twins.
  const auto run = hxtest::RunPage(page, kQuery);
  ASSERT_EQ(run.outcome.status, Status::Done) << run.outcome.message << "\n" << page;
  std::vector<std::string> lines;
  std::istringstream body(run.body);
  for (std::string line; std::getline(body, line);) lines.push_back(line);
  // An ASSERT, because the loop below indexes both vectors by the same count.
  ASSERT_EQ(lines.size(), expected.size()) << run.body;
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
}

TEST(PageObjects, RequestAndServer) {
  // The query gives v and V, which count as one name: its text joins the values as "1, two" and
  // its list has two, counted from 1. A name that was not sent gives empty text and an empty list,
  // not an error. The Lua long brackets let the encoded text hold both kinds of quote.
  const auto run = hxtest::RunPage(
      "Response.Write(Request.QueryString('v'), '|', #Request.QueryValues('v'), '|', "
      "Request.QueryValues('v')[2], '|', Request.QueryString('none'), '|', "
      "#Request.QueryValues('none'), '|', Request.ServerVariables('URL'), '|', "
      "Server.HTMLEncode([[\"'<x>&]]), '|', Server.URLEncode('a b/\"~'))\n"
      "Response:Write('|colon')",
      "v=1&V=two");
  EXPECT_EQ(run.body, "1, two|2|two||0|/app/page|&quot;&#39;&lt;x&gt;&amp;|a%20b%2F%22~|colon")
      << run.outcome.message;
}

// A context whose request is not the host's shows a GET without form, files, cookies or header
// fields; the members work called with a colon too.
TEST(PageObjects, RequestWithoutTheHostsFacts) {
  // The query does hold a=1, and Form('a') is still empty, so query values are not taken for form
  // values. A file that was not sent reads as nil, while a form field, cookie or header reads as
  // empty text.
  const auto run = hxtest::RunPage(
      "Response.Write(Request.Method, '|', Request.Form('a'), '|', #Request.FormValues('a'), '|', "
      "tostring(Request.Files('up')), '|', Request:Cookies('c'), '|', Request.Headers('Host'), "
      "'|', Request:Form('a'))",
      "a=1");
  EXPECT_EQ(run.body, "GET||0|nil|||") << run.outcome.message;
}

// OnStartPage with the page's context when created, OnEndPage for each when the page ends,
// also when it fails.
TEST(PageObjects, ControlsEndWithThePage) {
  // The second round raises an error after Show has written, so the output must survive the
  // failure. The global keeps the control referenced until the script's own state is gone, which
  // makes the release harder than with a local.
  for (const char* ending : {"", "error('stop')"}) {
    const auto run = hxtest::RunPage(
        std::string("local c = Server.CreateObject('HXTEST.TestControl') c.Pieces = 1 c.Show()\n"
                    "_G.kept = c\n") +
        ending);
    EXPECT_EQ(run.body, "page") << ending;
    // Nothing of the page holds its context any more.
    EXPECT_EQ(run.context.use_count(), 1) << ending;
  }
}

// Server.PageState: one per page, whose members' links carry each other's state and the kept
// settings; nothing of it outlives the page.
TEST(PageObjects, PageStateJoinsThePagesControls) {
  // The tree is added twice and counted once. Keep names a query setting that belongs to no
  // control, here style, for the links to carry along.
  const auto run = hxtest::RunPage(
      "local tree = Server.CreateObject('HXTREE.ASPTreeView')\n"
      "tree.Nodes.Add(nil, nil, 'a', 'A') tree.Nodes.Add('a', 4, 'b', 'B')\n"
      "local list = Server.CreateObject('HXLIST.ASPListView')\n"
      "list.AllowPaging = true list.PageSize = 1\n"
      "list.ListItems.Add(nil, nil, 'x') list.ListItems.Add(nil, nil, 'y')\n"
      "local state = Server.PageState()\n"
      "state.Add(list) state:Add(tree) state.Add(tree) state.Keep('style')\n"
      "Response.Write(tostring(Server.PageState() == state), ' ', state.Count, '|')\n"
      "tree.Show() Response.Write('|') list.Show()\n"
      "Response.Write('|', tree.LinkState, '|', list.LinkState)",
      "sNode=a&Exp=Y&LVPage=2&style=dark");
  ASSERT_EQ(run.outcome.status, Status::Done) << run.outcome.message;
  EXPECT_EQ(run.body.substr(0, 7), "true 2|") << run.body;
  // The tree's link puts its own Node first, then the list's page and the kept style. The request
  // had Exp=Y, and the link turns it to N.
  EXPECT_NE(run.body.find("HREF=\"page?Node=a&LVPage=2&style=dark&sNode=a&Exp=N\""),
            std::string::npos)
      << run.body;
  // Two items at one per page, with page 2 requested, leave page 1 to link to. The link carries
  // the tree's state unchanged, Exp=Y included.
  EXPECT_NE(run.body.find("HREF=\"page?LVPage=1&Node=a&sNode=a&Exp=Y&style=dark\""),
            std::string::npos)
      << run.body;
  // LinkState holds a control's own part with a leading &. The tree's ends right at the separator,
  // so neither the list's page nor style is in it.
  EXPECT_NE(run.body.find("|&Node=a&sNode=a&Exp=Y|&LVPage=2"), std::string::npos) << run.body;
  // The one reference left is the run's own; a cycle between state, controls and context would
  // show as a higher count.
  EXPECT_EQ(run.context.use_count(), 1);
}

TEST(PageObjects, UnknownProgrammaticIdentifier) {
  const auto run = hxtest::RunPage("Server.CreateObject('HXNONE.Nothing')");
  EXPECT_EQ(run.outcome.status, Status::Failed);
  // The number reaches the outcome although nothing on the page catches the error.
  EXPECT_EQ(run.outcome.number, 429);
}

}  // namespace
