#pragma once

/// \file
/// The export mark of the libraries' public API.

/// \namespace hx
/// The controls, and the automation layer they stand on: values, errors, late binding, the page
/// context and creation by programmatic identifier.

/// Marks what a library exports. Libraries are built with hidden visibility by default, so only
/// the control API, the shared vocabulary types and the registration entry point leave them.
#define HX_API __attribute__((visibility("default")))
