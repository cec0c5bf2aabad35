-- The statements of the site's databases (--database NAME=...), by database and name. The host
-- runs this module once per version of the file, without any request, and prepares each
-- statement once per connection; a page runs one by name with values bound to its ? parameters
-- (Server.Database("packages"):Run("bySection", section)) and never writes SQL.
--   sql    the statement, one SELECT with ? parameters
--   sort   the columns a bound list may sort it by (ORDER BY one of these, chosen by position)
--   key    a column unique to each row (here the rowid, under the name id): with it, Next and
--          Previous links carry the boundary row, so the page after a far one starts where an
--          index on (section, sort column) leads instead of stepping over every row before it
--   total  false: a bound list's pager shows no total (the rows are never counted)
return {
  packages = {
    sections = {
      sql = "SELECT name, component, packages FROM sections ORDER BY component, name",
    },
    bySection = {
      sql = "SELECT id, name, version, size FROM packages WHERE section = ?",
      sort = {"name", "version", "size"},
      key = "id",
    },
    package = {
      sql = "SELECT name, version, section, size, architecture, priority, maintainer, " ..
            "homepage, depends, summary, description FROM packages WHERE name = ?",
    },
  },
}
