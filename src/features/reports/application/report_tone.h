#pragma once

namespace velora {

// What a figure of a report page means; the page picks the colours. A rise,
// a profit or a good margin is `ok`, a fall or a weak margin `warn`, a loss
// `danger`, the brand's own figures `accent`, secondary facts `muted`.
enum class ReportTone { plain, accent, ok, warn, danger, muted };

}  // namespace velora
