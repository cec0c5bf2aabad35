#include "hx/tree_source.h"

namespace hx {

// Defined here, so that every library and program shares one type of it.
TreeSource::~TreeSource() = default;

}  // namespace hx
