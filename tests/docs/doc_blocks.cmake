# The C++ blocks of a markdown file, as programs to build and run.
#
# A block (```cpp or ```c++ ... ```, also indented in a list item) is a whole program when it holds `int main(`; otherwise its first line
# names the fixture it runs in, `// fixture: NAME`, and fixtures/NAME.cpp (blanks as "_") wraps
# it. A fixture is a program with two marker lines: `// @definitions@` at file scope and
# `// @block@` inside main, in a scope of its own (so a block may declare a name the fixture
# has). The block's #include lines and its functions (a line at column 0 that opens a function
# or HX_PAGE_LIBRARY's entry point, up to the `}` at column 0 that closes it), with everything
# before them, go to the first marker; the rest of the block to the second. #line directives keep the markdown's file and
# line numbers in compiler messages and sanitizer reports.

# Markdown text as a CMake list of lines: the characters CMake's lists treat specially are stood
# in for by control characters, and hx_doc_decode puts them back.
string(ASCII 1 hx_doc_semicolon)
string(ASCII 2 hx_doc_open_bracket)
string(ASCII 3 hx_doc_close_bracket)
string(ASCII 4 hx_doc_backslash)

function(hx_doc_lines text out)
  string(REPLACE "\\" "${hx_doc_backslash}" text "${text}")
  string(REPLACE ";" "${hx_doc_semicolon}" text "${text}")
  string(REPLACE "[" "${hx_doc_open_bracket}" text "${text}")
  string(REPLACE "]" "${hx_doc_close_bracket}" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(hx_doc_decode text out)
  string(REPLACE "${hx_doc_semicolon}" ";" text "${text}")
  string(REPLACE "${hx_doc_open_bracket}" "[" text "${text}")
  string(REPLACE "${hx_doc_close_bracket}" "]" text "${text}")
  string(REPLACE "${hx_doc_backslash}" "\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Lines FIRST to LAST (0-based, inclusive) of a list of lines, as text with a line end each.
function(hx_doc_join lines first last out)
  set(text "")
  if(NOT first GREATER last)
    foreach(i RANGE ${first} ${last})
      list(GET lines ${i} line)
      string(APPEND text "${line}\n")
    endforeach()
  endif()
  hx_doc_decode("${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The index of the first line that belongs in main: after the block's last #include line and
# after the closing brace of its last function.
function(hx_doc_body_start lines out)
  set(start 0)
  set(in_function FALSE)
  set(i 0)
  foreach(line IN LISTS lines)
    if(in_function)
      if(line STREQUAL "}")
        set(in_function FALSE)
        math(EXPR start "${i} + 1")
      endif()
    elseif(line MATCHES "^#include ")
      math(EXPR start "${i} + 1")
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>,*& ]* [*&]?[A-Za-z_][A-Za-z0-9_]*\\(.*\\)( const)? {$"
           AND NOT line MATCHES "^(for|if|while|switch|else|do|return|catch) "
           AND NOT line MATCHES " = ")
      set(in_function TRUE)
    elseif(line MATCHES "^HX_PAGE_LIBRARY\\([A-Za-z_][A-Za-z0-9_]*\\) {$")
      # A page library's entry point, which the macro makes a function.
      set(in_function TRUE)
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${start} PARENT_SCOPE)
endfunction()

# The lines with up to INDENT leading blanks taken off each.
function(hx_doc_dedent lines indent out)
  set(result "")
  set(separator "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^ *" blanks "${line}")
    string(LENGTH "${blanks}" cut)
    if(cut GREATER indent)
      set(cut ${indent})
    endif()
    string(SUBSTRING "${line}" ${cut} -1 line)
    string(APPEND result "${separator}${line}")
    set(separator ";")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Counts the lines of a text (its line ends).
function(hx_doc_count_lines text out)
  string(REGEX REPLACE "[^\n]" "" ends "${text}")
  string(LENGTH "${ends}" count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# The program for one block of the file PATH (NAME in messages): the fixture's text with the block's two parts at its markers, or
# the block alone when it is a whole program. Sets OUT to the source text, or ERROR to what is
# wrong with the block.
function(hx_doc_program lines path name line fixtures_dir out error)
  set(${error} "" PARENT_SCOPE)
  list(LENGTH lines count)
  math(EXPR last "${count} - 1")
  hx_doc_join("${lines}" 0 ${last} block)
  if(block MATCHES "int main\\(")
    set(${out} "#line ${line} \"${path}\"\n${block}" PARENT_SCOPE)
    return()
  endif()
  list(GET lines 0 first)
  if(NOT first MATCHES "^// fixture: (.+)$")
    set(${error} "${name}:${line}: a C++ block needs a main or a first line `// fixture: NAME` (tests/docs/fixtures/NAME.cpp)" PARENT_SCOPE)
    return()
  endif()
  set(fixture "${CMAKE_MATCH_1}")
  string(REPLACE " " "_" fixture_file "${fixture}")
  set(fixture_path "${fixtures_dir}/${fixture_file}.cpp")
  if(NOT EXISTS "${fixture_path}")
    set(${error} "${name}:${line}: no fixture \"${fixture}\" (tests/docs/fixtures/${fixture_file}.cpp)" PARENT_SCOPE)
    return()
  endif()
  file(READ "${fixture_path}" wrapper)
  string(FIND "${wrapper}" "// @definitions@\n" at_definitions)
  string(FIND "${wrapper}" "// @block@\n" at_block)
  if(at_definitions LESS 0 OR at_block LESS at_definitions)
    message(FATAL_ERROR "${fixture_path}: needs a line `// @definitions@` and, below it, `// @block@`")
  endif()

  hx_doc_body_start("${lines}" body_start)
  math(EXPR before_body "${body_start} - 1")
  hx_doc_join("${lines}" 0 ${before_body} definitions)
  hx_doc_join("${lines}" ${body_start} ${last} body)
  math(EXPR body_line "${line} + ${body_start}")

  # The fixture's three pieces, each with its own line numbers.
  string(SUBSTRING "${wrapper}" 0 ${at_definitions} head)
  math(EXPR middle_start "${at_definitions} + 17")
  math(EXPR middle_length "${at_block} - ${middle_start}")
  string(SUBSTRING "${wrapper}" ${middle_start} ${middle_length} middle)
  math(EXPR tail_start "${at_block} + 11")
  string(SUBSTRING "${wrapper}" ${tail_start} -1 tail)
  hx_doc_count_lines("${head}" head_lines)
  hx_doc_count_lines("${middle}" middle_lines)
  math(EXPR middle_line "${head_lines} + 2")
  math(EXPR tail_line "${head_lines} + ${middle_lines} + 3")

  set(source "#line 1 \"${fixture_path}\"\n${head}")
  string(APPEND source "#line ${line} \"${path}\"\n${definitions}")
  string(APPEND source "#line ${middle_line} \"${fixture_path}\"\n${middle}")
  string(APPEND source "#line ${body_line} \"${path}\"\n${body}")
  string(APPEND source "#line ${tail_line} \"${fixture_path}\"\n${tail}")
  set(${out} "${source}" PARENT_SCOPE)
endfunction()

# Every C++ block of the markdown file PATH (named NAME in messages), in order: appends to the
# list OUT one entry per block, "LINE|SOURCE" with the program written to SOURCE, or
# "LINE|!MESSAGE" for a block that cannot run. LINE is the line of the block's first line.
function(hx_doc_blocks path name fixtures_dir out_dir out)
  file(READ "${path}" text)
  hx_doc_lines("${text}" lines)
  set(entries "")
  set(open -1)  # the index of the line after the opening fence, while in a block
  set(i 0)
  foreach(line IN LISTS lines)
    if(open LESS 0)
      if(line MATCHES "^( *)```(cpp|c\\+\\+) *$")
        math(EXPR open "${i} + 1")
        string(LENGTH "${CMAKE_MATCH_1}" indent)
      endif()
    elseif(line MATCHES "^ *``` *$")
      set(first ${open})
      set(open -1)
      math(EXPR block_line "${first} + 1")
      math(EXPR length "${i} - ${first}")
      if(length EQUAL 0)
        list(APPEND entries "${block_line}|!${name}:${block_line}: an empty C++ block")
      else()
        list(SUBLIST lines ${first} ${length} block_lines)
        if(indent GREATER 0)  # a block inside a list item: its lines as if at the margin
          hx_doc_dedent("${block_lines}" ${indent} block_lines)
        endif()
        hx_doc_program("${block_lines}" "${path}" "${name}" ${block_line} "${fixtures_dir}" source error)
        if(error)
          list(APPEND entries "${block_line}|!${error}")
        else()
          string(MAKE_C_IDENTIFIER "${name}_${block_line}" id)
          set(file "${out_dir}/${id}.cpp")
          file(WRITE "${file}.new" "${source}")
          file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
          file(REMOVE "${file}.new")
          list(APPEND entries "${block_line}|${file}")
        endif()
      endif()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  if(open GREATER_EQUAL 0)
    math(EXPR block_line "${open} + 1")
    list(APPEND entries "${block_line}|!${name}:${block_line}: a C++ block that is never closed")
  endif()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()
