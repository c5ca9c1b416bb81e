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

// The same with two threads visiting: the distinct results, in order, are cut
// into consecutive batches, each visited by one thread, its "lane" (0 or 1), as
// `visit(shown, fiche, lane)`, then closed by `batch_done(lane)` on that thread
// once every earlier batch's batch_done has returned. So `visit` may gather a
// lane's results and `batch_done` hand them on, in order. A batch whose texts
// grow long (past 2^18 units) has batch_done called in its course as well, each
// time for what was visited since. Returns the number of distinct results;
// rethrows what `visit` or `batch_done` threw.
size_t ForEachDistinctResultOnTwoThreads(
    const RawResults& raw, const CodePage& code_page, const Collation& collation,
    const std::function<void(const RawResults::Parts& shown, size_t fiche, int lane)>& visit,
    const std::function<void(int lane)>& batch_done);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_DISTINCT_RESULTS_H_
