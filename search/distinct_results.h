// The distinct results of a search in their order, visited without being put
// together: the sorted items merged and read in batches, each result that shows
// the same text as the one before it left out.
#ifndef QUILLANE_SEARCH_DISTINCT_RESULTS_H_
#define QUILLANE_SEARCH_DISTINCT_RESULTS_H_

#include <cstddef>
#include <functional>

#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "search/raw_results.h"

namespace quillane {

// What BuildResultList keeps, without putting it together: calls `visit` for each
// distinct result in order with its shown text, as the parts whose concatenation
// it is (valid during the call), and the index in `raw.fiches` of its fiche (the
// first in walk order of those that show this text). Returns the number of
// distinct results.
size_t ForEachDistinctResult(
    const RawResults& raw, const CodePage& code_page, const Collation& collation,
    const std::function<void(const RawResults::Parts& shown, size_t fiche)>& visit);

// The same with up to `lanes` threads visiting: the distinct results, in order,
// are cut into consecutive batches, each visited by one thread, its "lane" (0
// to `lanes` - 1), as `visit(shown, fiche, lane)`. Each batch is then closed
// by `batch_done(lane)` of its lane, in the batches' order, one call at a
// time, on the thread of that lane or of another while that lane waits. So
// `visit` may gather a lane's results and `batch_done` hand them on, in order;
// at most `lanes` batches are gathered at once. A batch whose texts grow long
// (past 2^18 units) has batch_done called in its course as well, on its lane's
// thread, each time for what was visited since. A list of few batches uses
// fewer lanes. Returns the number of distinct results; rethrows what `visit` or
// `batch_done` threw.
size_t ForEachDistinctResultOnLanes(
    const RawResults& raw, const CodePage& code_page, const Collation& collation, size_t lanes,
    const std::function<void(const RawResults::Parts& shown, size_t fiche, size_t lane)>& visit,
    const std::function<void(size_t lane)>& batch_done);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_DISTINCT_RESULTS_H_
