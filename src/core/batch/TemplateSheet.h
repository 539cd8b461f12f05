#pragma once

#include "core/page/Pages.h"

#include <QString>

#include <optional>

namespace batch {

// The sheet staff fill in, as CSV text (UTF-8 with a byte order mark, for Excel): the header row
// and one example row of the page, or of both pages when none is given.
QString templateSheet(std::optional<Page> page);

} // namespace batch
