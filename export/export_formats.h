// The formats that write a file a fiche, in one table: what the command line
// calls each, the extension of its files and its writer. A format is exported
// only through its entry, so one that is not in the table cannot be.
#ifndef QUILLANE_EXPORT_EXPORT_FORMATS_H_
#define QUILLANE_EXPORT_EXPORT_FORMATS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/kvtml_writer.h"
#include "fiche/fiche_lines.h"

namespace quillane {

struct ExportFormat {
  std::string_view name;    // "kvtml", as the command line and its usage name it
  std::string_view ending;  // ".kvtml", of each file written
  bool takes_locales;       // whether --locales names the languages of its columns
  // The bytes of the file of `fiche`; sets `replaced` when some of its
  // characters could not be carried and were written as U+FFFD.
  std::string (*write)(const FicheLines& fiche, const std::optional<KvtmlLocales>& locales,
                       bool& replaced);
};

// Every such format, in the order the usage lists them: kvtml, tsv.
std::span<const ExportFormat> ExportFormats();

// The format that the command line calls `name`; null when there is none.
const ExportFormat* FindExportFormat(std::string_view name);

}  // namespace quillane

#endif  // QUILLANE_EXPORT_EXPORT_FORMATS_H_
