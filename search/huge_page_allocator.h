// The huge-page allocators now live in platform/, where the fiche loader uses
// them too; this header stays for the search files that still include it here.
#ifndef QUILLANE_SEARCH_HUGE_PAGE_ALLOCATOR_H_
#define QUILLANE_SEARCH_HUGE_PAGE_ALLOCATOR_H_

#include "platform/huge_page_allocator.h"

#endif  // QUILLANE_SEARCH_HUGE_PAGE_ALLOCATOR_H_
