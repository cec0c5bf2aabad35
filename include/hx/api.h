#pragma once

// Marks what a library exports. Libraries are built with hidden visibility by default, so only
// the control API, the shared vocabulary types and the registration entry point leave them.
#define HX_API __attribute__((visibility("default")))
