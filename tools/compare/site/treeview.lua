-- The tree of the TreeView demo page alone, from the demo's data as the demo page shows it:
-- style 7, root lines, no single select or auto scrolling, no class; Node values open nodes.
-- Populate walks the data module's tree in C++ and adds the roots and the open branches only.
-- Every fixed text is a literal, made once per version of the script.
local accessible = Request.QueryString("a11y") ~= "0"
local demo = Server.SharedData("_demo_data.lua")

local tree = Server.CreateObject("HXTREE.ASPTreeView")
tree.EncodeTexts = true
tree.ImagePath = "images"
tree.Style = 7
tree.LineStyle = 1
tree.SingleSelect = false
tree.AutoScrolling = false
tree.QueryString = accessible and
                   "style=7&lines=1&single=0&scroll=0&class=0&a11y=1&markup=classic" or
                   "style=7&lines=1&single=0&scroll=0&class=0&a11y=0&markup=classic"
tree.AccessibleMarkup = accessible
tree.Markup = 0

tree.Populate(demo.tree)
tree.Show()
