-- The tree of the TreeView demo page alone, from the demo's data as the demo page shows it:
-- style 7, root lines, no single select or auto scrolling, no class; Node values open nodes.
-- Populate walks the data module's tree in C++ and adds the roots and the open branches only.
local fragment = Server.Include("_fragment.lua")
local accessible = fragment.Accessible()
local demo = Server.SharedData("_demo_data.lua")

local tree = Server.CreateObject("HXTREE.ASPTreeView")
tree.EncodeTexts = true
tree.ImagePath = "images"
tree.Style = 7
tree.LineStyle = 1
tree.SingleSelect = false
tree.AutoScrolling = false
tree.QueryString = fragment.Query({{"style", 7}, {"lines", 1}, {"single", 0}, {"scroll", 0},
                                   {"class", 0}, {"a11y", accessible}, {"markup", "classic"}})
tree.AccessibleMarkup = accessible == 1
tree.Markup = 0

tree.Populate(demo.tree)
tree.Show()
