/*
 * Keeps the formats in one static constant table and finds them by exact, case-sensitive name; the
 * spans and pointers handed out stay valid throughout the run.
 */
#include "export/export_formats.h"

#include <algorithm>

#include "export/tsv_writer.h"

namespace quillane {

std::span<const ExportFormat> ExportFormats() {
  static constexpr ExportFormat kFormats[] = {
      {"kvtml", ".kvtml", true, KvtmlBytes},
      {"tsv", ".tsv", false,
       [](const FicheLines& fiche, const std::optional<KvtmlLocales>&, bool&) {
         // Leaves the `replaced` flag as it was and ignores the locales.
         return TsvBytes(fiche);
       }},
  };
  return kFormats;
}

const ExportFormat* FindExportFormat(std::string_view name) {
  const std::span<const ExportFormat> formats = ExportFormats();
  const auto found = std::find_if(formats.begin(), formats.end(),
                                  [&](const ExportFormat& format) { return format.name == name; });
  return found == formats.end() ? nullptr : &*found;
}

}  // namespace quillane
