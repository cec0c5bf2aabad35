# A test that fails with MESSAGE: a C++ block of the docs that cannot be built as written.
message("${MESSAGE}")
message(FATAL_ERROR "this block is not run")
