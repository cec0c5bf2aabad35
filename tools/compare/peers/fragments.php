<?php
// The comparison's PHP peer (PHP-FPM behind nginx): the three fragment pages built from the
// demo's data on every request, byte for byte what the controls write for the settings of the
// fragment site (classic markup, a11y=0). It implements only those settings. The page comes in
// HX_PAGE (monthview, treeview, listview), the data in HX_PEER_DATA: a file that
// `php fragments.php --prepare demo_data.php` writes once from the demo's data (the tree's nodes
// and the folders by key), which the opcode cache keeps as it keeps the code.
declare(strict_types=1);

const HTML_REFERENCES = ['&' => '&amp;', '<' => '&lt;', '>' => '&gt;', '"' => '&quot;',
                         "'" => '&#39;'];

// Text the page set, with & < > " ' as references.
function page_text(string $text): string { return strtr($text, HTML_REFERENCES); }

// The demo's settings, each name=value percent-encoded, joined by &.
function settings_query(array $settings): string {
  $parts = [];
  foreach ($settings as [$name, $value]) $parts[] = $name . '=' . rawurlencode($value);
  return implode('&', $parts);
}

// The values of one name in the query, in their order (PHP's own parser keeps only the last).
function query_values(string $query, string $wanted): array {
  $values = [];
  foreach (explode('&', $query) as $pair) {
    [$name, $value] = array_pad(explode('=', $pair, 2), 2, '');
    if (urldecode($name) === $wanted) $values[] = urldecode($value);
  }
  return $values;
}

function is_folder(array $entry): bool {
  return $entry['icon'] === 'folder' || $entry['icon'] === 'drive' || $entry['icon'] === 'computer';
}

// ---------------------------------------------------------------------------------------------
// The calendar: the month grid from Monday, trailing days of both neighbours, the today row.

const MONTH_NAMES = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
                     'September', 'October', 'November', 'December'];

function days_in(int $m, int $y): int {
  if ($m === 2) return (($y % 4 === 0 && $y % 100 !== 0) || $y % 400 === 0) ? 29 : 28;
  return in_array($m, [4, 6, 9, 11], true) ? 30 : 31;
}

// 1 for Monday .. 7 for Sunday.
function weekday(int $y, int $m, int $d): int {
  if ($m < 3) { $m += 12; $y -= 1; }
  $k = $y % 100; $j = intdiv($y, 100);
  $h = ($d + intdiv(13 * ($m + 1), 5) + $k + intdiv($k, 4) + intdiv($j, 4) + 5 * $j) % 7;
  return ($h + 5) % 7 + 1;
}

// The same day in the month $step away, clamped to that month's last day.
function shifted(int $y, int $m, int $d, int $step): array {
  $m += $step;
  if ($m < 1) { $m = 12; $y -= 1; } elseif ($m > 12) { $m = 1; $y += 1; }
  return [$y, $m, min($d, days_in($m, $y))];
}

function calendar(array $today, array $shown, string $query): string {
  [$y, $m, $d] = $shown;
  [$ty, $tm, $td] = $today;
  $tail = $query !== '' ? '&amp;' . page_text($query) : '';
  $address = fn(string $page, int $cy, int $cm, int $cd) => "\"$page?MV=$cm/$cd/$cy$tail\"";
  [$py, $pm, $pd] = shifted($y, $m, $d, -1);
  [$ny, $nm, $nd] = shifted($y, $m, $d, 1);
  $out = '<TABLE WIDTH="180" HEIGHT="180" BORDER=1 CELLPADDING=0 CELLSPACING=0  BORDERCOLOR=#C0C0C0><TR><TD>'
    . '<TABLE WIDTH=100% BORDER=0 HEIGHT=28 CELLPADDING=0 CELLSPACING=0 ><TR BGCOLOR="#C0C0C0">'
    . '<TD ALIGN=CENTER WIDTH=30><A CLASS="mv" HREF=' . $address('monthview', $py, $pm, $pd)
    . '><FONT COLOR="#000000"><B>&nbsp;<&nbsp;</B></FONT></A></TD>'
    . '<TD CLASS="mv" ALIGN=CENTER WIDTH="115"><B><FONT COLOR="#000000">' . MONTH_NAMES[$m - 1]
    . " $y</FONT></B></TD>"
    . '<TD ALIGN=CENTER WIDTH=30><A CLASS="mv" HREF=' . $address('monthview', $ny, $nm, $nd)
    . '><FONT COLOR="#000000"><B>&nbsp;>&nbsp;</B></FONT></A></TD></TR></TABLE>'
    . '<TABLE BGCOLOR="#FFFFFF" WIDTH=100% HEIGHT="130" BORDER=0 CELLPADDING=0 CELLSPACING=1 ><TR>';
  foreach (['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as $name) {
    $out .= '<TD CLASS="mv" ALIGN=CENTER><FONT COLOR="#C0C0C0">' . $name . '</FONT></TD>';
  }
  $out .= '</TR><TR>';
  $neighbour = fn(int $cy, int $cm, int $cd) => '<TD CLASS="mv" ALIGN=CENTER><A STYLE="text-decoration:none" HREF='
    . $address('monthview', $cy, $cm, $cd) . '><FONT COLOR="#C0C0C0">' . $cd . '</FONT></A></TD>';
  $first = weekday($y, $m, 1);
  [$lastYear, $lastMonth] = shifted($y, $m, 1, -1);
  $previousDays = days_in($lastMonth, $lastYear);
  for ($cd = $previousDays - $first + 2; $cd <= $previousDays; ++$cd) {
    $out .= $neighbour($lastYear, $lastMonth, $cd);
  }
  $todaysMonth = $y === $ty && $m === $tm;
  $cells = $first - 1;
  for ($i = 1, $days = days_in($m, $y); $i <= $days; ++$i) {
    if ($cells % 7 === 0 && $cells > 0) $out .= '<TR>';
    $out .= ($todaysMonth && $i === $d ? '<TD ALIGN=CENTER ><A CLASS="mv"  HREF=' : '<TD ALIGN=CENTER><A CLASS="mv"  HREF=')
      . $address('day', $y, $m, $i) . '  >' . $i . '</A></TD>';
    if (++$cells % 7 === 0) $out .= '</TR>';
  }
  [$nextYear, $nextMonth] = shifted($y, $m, 1, 1);
  $open = false;
  for ($cd = 1; $cells % 7 !== 0; ++$cd, ++$cells) {
    $out .= $neighbour($nextYear, $nextMonth, $cd);
    $open = true;
  }
  if ($open) $out .= '</TR>';
  return $out . '</TABLE><TABLE BGCOLOR="#FFFFFF" WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=2 >'
    . '<TR><TD CLASS="mv" ALIGN=RIGHT><A STYLE="text-decoration:none" HREF='
    . $address('monthview', $ty, $tm, $td) . "><FONT COLOR=\"#000000\"><B>Today:&nbsp;$tm/$td/$ty"
    . '&nbsp;</B></FONT></A></TD></TR></TABLE></TD></TR></TABLE>';
}

// The fragment site's MonthView page: the month of MV ("m/d/yyyy") when it names a day.
function month_view(string $query, array $today): string {
  $shown = $today;
  $mv = query_values($query, 'MV');
  if ($mv && preg_match('~^(\d\d?)/(\d\d?)/(\d{4})$~', end($mv), $p)) {
    [$sm, $sd, $sy] = [(int)$p[1], (int)$p[2], (int)$p[3]];
    if ($sm >= 1 && $sm <= 12 && $sd >= 1 && $sd <= days_in($sm, $sy)) $shown = [$sy, $sm, $sd];
  }
  return calendar($today, $shown, settings_query([['scheme', '0'], ['today', '1'], ['wide', '0'],
    ['labels', '0'], ['first', '0'], ['range', '0'], ['a11y', '0'], ['markup', 'classic']]));
}

// ---------------------------------------------------------------------------------------------
// The tree: the demo computer, a network, favourites and help, style 7 with root lines.

function node(string $key, string $text, string $image, array $fields = []): array {
  return $fields + ['key' => $key, 'text' => $text, 'image' => $image, 'children' => []];
}

function entry_node(array $entry): array {
  if (is_folder($entry)) {
    $node = node($entry['key'], $entry['name'], $entry['icon'] . '16.gif', [
      'expandedImage' => $entry['icon'] === 'folder' ? 'folderopen16.gif' : null,
      'url' => 'listview?folder=' . $entry['key'], 'tip' => 'Show ' . $entry['name'] . ' as a list']);
  } else {
    $node = node($entry['key'], $entry['name'], $entry['icon'] . '16.gif', [
      'tip' => $entry['type'] . ', ' . $entry['sizeKb'] . ' KB, changed ' . $entry['modified']]);
  }
  $node['bold'] = $entry['recent'] ?? false;
  if ($entry['hidden'] ?? false) $node['color'] = '#6E6E6E';
  foreach ($entry['children'] as $child) $node['children'][] = entry_node($child);
  return $node;
}

function leaves(string $parentKey, array $names, callable $image, string $tip): array {
  return array_map(fn($name) => node("$parentKey-$name", $name, $image($name), ['tip' => $tip]), $names);
}

// The roots, as the demo page adds them.
function tree_roots(array $computer): array {
  $root = node($computer['key'], $computer['name'], 'computer16.gif', [
    'url' => 'listview?folder=computer', 'tip' => 'Everything on this machine', 'bold' => true]);
  foreach ($computer['children'] as $drive) $root['children'][] = entry_node($drive);
  $byFirstLetter = fn($name) => $name[0] === 'f' ? 'picture16.gif' : ($name[0] === 'p' ? 'sheet16.gif' : 'document16.gif');
  $network = node('net', 'Network', 'globe16.gif', ['children' => [
    node('net-files', 'File server', 'drive16.gif', ['children' => [
      node('net-public', 'public', 'folder16.gif', ['expandedImage' => 'folderopen16.gif',
        'children' => leaves('net-public', ['price-list.csv', 'floor-plan.png', 'visitors.txt'],
                             $byFirstLetter, 'On the file server, readable by everyone')]),
      node('net-backup', 'backup', 'folder16.gif', ['expandedImage' => 'folderopen16.gif',
        'children' => leaves('net-backup', ['monday.zip', 'tuesday.zip', 'wednesday.zip'],
                             fn($name) => 'archive16.gif', 'Nightly backup')])]]),
    node('net-print', 'Print server', 'computer16.gif', ['tip' => 'Two jobs waiting',
      'color' => '#C0392B', 'children' => [
        node('net-print-1', 'quarterly-report.doc', 'document16.gif'),
        node('net-print-2', 'poster.png', 'picture16.gif')]])]]);
  $favourites = node('fav', 'Favourites', 'star16.gif', ['bold' => true, 'children' => [
    node('fav-apollo', 'Apollo, report view', 'folder16.gif', [
      'url' => 'listview?folder=d-projects-apollo&view=3', 'tip' => 'The Apollo project as a table',
      'color' => '#1F3F66']),
    node('fav-pictures', "Anna's pictures as icons", 'picture16.gif', [
      'url' => 'listview?folder=c-users-anna-pictures&view=0', 'tip' => 'Large icons',
      'color' => '#2E6B2A']),
    node('fav-calendar', 'This month', 'calendar16.gif', ['url' => 'monthview', 'target' => '_blank',
      'tip' => 'Opens the calendar in a new window', 'color' => '#C0392B']),
    node('fav-overview', 'Overview of the controls', 'book16.gif', ['url' => '/',
      'tip' => 'The start page'])]]);
  $help = node('help', 'Help', 'help16.gif', ['children' => [
    node('help-start', 'Getting started', 'book16.gif', ['url' => '/', 'target' => '_blank',
      'tip' => 'Opens in a new window']),
    node('help-state', 'How the tree keeps its state', 'book16.gif', [
      'tip' => 'Every toggle link carries the open nodes in its query string: no session']),
    node('help-mail', 'Write to support', 'mail16.gif', ['tip' => 'support@example.invalid',
      'color' => '#8E5BA8'])]]);
  return [$root, $network, $favourites, $help];
}

// Every node's key and its parent's key.
function parents(array $nodes, ?string $parent, array &$parentOf): void {
  foreach ($nodes as $node) {
    $parentOf[$node['key']] = $parent;
    parents($node['children'], $node['key'], $parentOf);
  }
}

// The lines of a node and of its open descendants.
function tree_lines(array $node, bool $isFirst, bool $isLast, string $columns, array $open,
                    string $toggleStart, string &$out): void {
  $out .= $columns;
  $expanded = isset($open[$node['key']]);
  if ($node['children']) {
    $connector = ($expanded ? 'tv_minusdots' : 'tv_plusdots')
      . ($isLast ? ($isFirst ? 'bt' : 'b') : ($isFirst ? 't' : ''));
    $out .= $toggleStart . rawurlencode($node['key']) . ($expanded ? '&Exp=N' : '&Exp=Y')
      . '" ><IMG ALIGN=ABSMIDDLE SRC="images/' . $connector . '.gif" WIDTH=16 HEIGHT=20 BORDER=0></A>';
  } else {
    $out .= '<IMG ALIGN=ABSMIDDLE SRC="images/' . ($isLast ? 'tv_dotsb' : ($isFirst ? 'tv_dotst' : 'tv_dots'))
      . '.gif" WIDTH=16 HEIGHT=20 BORDER=0>';
  }
  $tip = isset($node['tip']) ? page_text($node['tip']) : null;
  $url = $node['url'] ?? null;
  if ($url !== null) {
    $out .= '<A  HREF="' . page_text($url) . '" ' . ($tip !== null ? "TITLE=\"$tip\"" : '') . ' '
      . (isset($node['target']) ? 'TARGET="' . page_text($node['target']) . '"' : '') . '  >';
  }
  $image = $expanded && isset($node['expandedImage']) ? $node['expandedImage'] : $node['image'];
  $out .= '<IMG ALIGN=ABSMIDDLE ' . ($tip !== null ? "ALT=\"$tip\"" : '') . ' SRC="images/'
    . page_text($image) . '" WIDTH=16 HEIGHT=16 BORDER=0>&nbsp;';
  $text = page_text($node['text']);
  if ($node['bold'] ?? false) $text = "<B>$text</B>";
  if (isset($node['color'])) $text = '<FONT Color="' . page_text($node['color']) . "\" >$text</FONT>";
  $out .= $text . ($url !== null ? '</A><BR>' : '<BR>');
  if ($expanded) {
    $columns .= '<IMG ALIGN=ABSMIDDLE SRC="images/' . ($isLast ? 'tv_space' : 'tv_dotsl')
      . '.gif" WIDTH=16 HEIGHT=20 BORDER=0>';
    $last = count($node['children']) - 1;
    foreach ($node['children'] as $i => $child) {
      tree_lines($child, false, $i === $last, $columns, $open, $toggleStart, $out);
    }
  }
}

// The fragment site's TreeView page for the Node values of the request (no sNode).
function tree_view(array $roots, array $parentOf, array $nodeValues): string {
  $open = [];
  foreach ($nodeValues as $value) {
    for ($key = $value; $key !== null && array_key_exists($key, $parentOf); $key = $parentOf[$key]) {
      $open[$key] = true;
    }
  }
  $selected = $roots[0]['key'];
  $state = '';
  foreach ($nodeValues as $value) {
    if (array_key_exists($value, $parentOf) && $value !== $selected) $state .= '&Node=' . rawurlencode($value);
  }
  if (isset($open[$selected])) $state .= '&Node=' . rawurlencode($selected);
  $query = settings_query([['style', '7'], ['lines', '1'], ['single', '0'], ['scroll', '0'],
                           ['class', '0'], ['a11y', '0'], ['markup', 'classic']]);
  $state = $state === '' ? "?$query" : '?' . substr($state, 1) . "&$query";
  $toggleStart = '<A  HREF="treeview' . page_text($state) . '&sNode=';
  $out = '<NOBR><SPAN  >';
  $last = count($roots) - 1;
  foreach ($roots as $i => $root) tree_lines($root, $i === 0, $i === $last, '', $open, $toggleStart, $out);
  return $out . '</SPAN></NOBR>';
}

// ---------------------------------------------------------------------------------------------
// The list: one folder in the Report view, four columns, the remainder cell up to 620.

function size_text(array $entry): string {
  return is_folder($entry) ? count($entry['children']) . ' items' : $entry['sizeKb'] . ' KB';
}

// Every folder of the computer by key.
function folders(array $entry, array &$byKey): void {
  if (!is_folder($entry)) return;
  $byKey[$entry['key']] = $entry;
  foreach ($entry['children'] as $child) folders($child, $byKey);
}

// Text in its colour and weight, or greyed for a ghosted item.
function styled(string $text, ?string $color, bool $bold, bool $ghosted): string {
  $text = page_text($text);
  if ($ghosted) return "<FONT COLOR=C0C0C0 >$text</FONT>";
  if ($bold) $text = "<B>$text</B>";
  return $color !== null ? '<FONT COLOR="' . page_text($color) . "\" >$text</FONT>" : $text;
}

// The fragment site's ListView page: the demo's default folder.
function list_view(array $folders): string {
  $out = '<TABLE WIDTH=620 CELLPADDING=1 CELLSPACING=1 BGCOLOR="#FFFFFF"   >'
    . '<TR BGCOLOR=C0C0C0 ><TD CLASS="lv" WIDTH=210 ALIGN=LEFT  >&nbsp;<IMG SRC="images/'
    . 'document16.gif" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;Name</TD><TD CLASS="lv" '
    . 'WIDTH=90 ALIGN=RIGHT  >&nbsp;Size</TD><TD CLASS="lv" WIDTH=170 ALIGN=CENTER  >&nbsp;Type</TD>'
    . '<TD CLASS="lv" WIDTH=130 ALIGN=LEFT  >&nbsp;<IMG SRC="images/calendar16.gif" ALIGN=ABSMIDDLE '
    . 'WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;Modified</TD><TD WIDTH=20 ALIGN=LEFT>&nbsp;</TD></TR>';
  foreach ($folders['d-projects-apollo']['children'] as $entry) {
    $folder = is_folder($entry);
    $size = size_text($entry);
    $tip = page_text($entry['type'] . ($folder ? '' : ", $size"));
    $ghosted = $entry['hidden'] ?? false;
    $recent = $entry['recent'] ?? false;
    $icon = page_text($entry['icon'] . '16.gif');
    $linked = $folder && !$ghosted;
    $out .= '<TR><TD CLASS="lv" ALIGN=LEFT  >&nbsp;';
    if ($linked) {
      $out .= '<A CLASS="lv" HREF="listview?' . page_text(settings_query([['folder', $entry['key']],
        ['view', '3'], ['grid', '0'], ['headers', '0'], ['picture', '0'], ['wrap', '1'],
        ['a11y', '0'], ['markup', 'classic']])) . "\" TITLE=\"$tip\" >";
    }
    $out .= "<IMG SRC=\"images/$icon\" ALT=\"$tip\" ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;"
      . styled($entry['name'], $entry['icon'] === 'archive' ? '#8B5A2B' : null, $recent, $ghosted)
      . ($linked ? '</A>' : '')
      . '</TD><TD CLASS="lv" ALIGN=RIGHT  >&nbsp;' . styled($size, null, false, $ghosted)
      . "</TD><TD CLASS=\"lv\" ALIGN=CENTER  >&nbsp;<IMG SRC=\"images/$icon\"  ALIGN=ABSMIDDLE WIDTH=16 HEIGHT=16 BORDER=0 >&nbsp;"
      . styled($entry['type'], null, false, $ghosted)
      . '</TD><TD CLASS="lv" ALIGN=LEFT  >&nbsp;'
      . styled($entry['modified'], $recent ? '#C0392B' : null, false, $ghosted)
      . '</TD><TD WIDTH=20 ALIGN=LEFT>&nbsp;</TD></TR>';
  }
  return $out . '</TABLE>';
}

// ---------------------------------------------------------------------------------------------

if (PHP_SAPI === 'cli' && ($argv[1] ?? '') === '--prepare') {
  $computer = include $argv[2];
  $roots = tree_roots($computer);
  $parentOf = [];
  parents($roots, null, $parentOf);
  $folders = [];
  folders($computer, $folders);
  echo '<?php return ', var_export(['roots' => $roots, 'parentOf' => $parentOf,
                                    'folders' => $folders], true), ";\n";
  exit(0);
}

$data = include $_SERVER['HX_PEER_DATA'];
$query = $_SERVER['QUERY_STRING'] ?? '';
$page = $_SERVER['HX_PAGE'] ?? '';
if ($page === 'monthview') {
  echo month_view($query, [2026, 12, 24]);
} elseif ($page === 'treeview') {
  echo tree_view($data['roots'], $data['parentOf'], query_values($query, 'Node'));
} elseif ($page === 'listview') {
  echo list_view($data['folders']);
} else {
  http_response_code(404);
}
