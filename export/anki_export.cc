#include "export/anki_export.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "export/anki_notes.h"
#include "export/tsv_writer.h"
#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/free_name.h"
#include "platform/keyed_hash.h"
#include "platform/path.h"
#include "platform/utf.h"
#include "walk/folder_walk.h"
#include "work/in_order_work.h"

namespace quillane {

namespace {

// Output is handed to the file in pieces of about this size.
constexpr size_t kWriteSize = size_t{1} << 20;
// A folder's fiches are kept between its two passes up to this many bytes; the
// others are read again.
constexpr size_t kKeptBytes = size_t{8} << 20;
// The bytes made ahead of the fiche taken next, in either pass.
constexpr size_t kHeldBytes = size_t{16} << 20;
// A title is decoded from this many first bytes when they hold a line end.
constexpr size_t kTitleBytes = 4096;

std::string PartOfName(std::string_view name) { return AnkiDeckPart(Utf8ToUtf16(name)); }

// A fiche's base name as a deck name part; its whole name when that is empty.
std::string BasePart(const std::string& name) {
  std::string part = PartOfName(std::string_view(name).substr(0, name.size() - 4));
  return part.empty() ? PartOfName(name) : part;
}

// Counts the fiches of a walk.
class FicheCounter : public WalkVisitor {
 public:
  void OnFolder(const std::string&, const std::string&, bool) override {}
  void OnFiche(const std::shared_ptr<const Folder>&, const std::string&,
               const std::string&) override {
    ++count;
  }
  size_t count = 0;
};

// Writes the notes of each folder's fiches as the walk gives them.
class AnkiWriter : public WalkVisitor {
 public:
  AnkiWriter(AnkiExportPlan& plan, const AnkiExportSetup& setup, const ExportObserver& observer,
             size_t total)
      : plan_(plan), setup_(setup), observer_(observer), total_(total) {
    out_ = kAnkiHeader;
  }

  void OnFolder(const std::string& path, const std::string& relative, bool entered) override {
    WriteFolder();
    relative_ = relative;
    if (relative.empty()) {
      root_entered_ = entered;
    } else if (!entered && observer_.folder_not_entered) {
      observer_.folder_not_entered(path);
    }
    if (entered) NameFolderDeck(relative);
  }
  void OnFiche(const std::shared_ptr<const Folder>& folder, const std::string& name,
               const std::string& path) override {
    folder_ = folder;
    Fiche& fiche = fiches_.emplace_back();
    fiche.name = name;
    fiche.path = path;
  }

  // Writes what is left, names the file and returns its path.
  std::string Finish() {
    WriteFolder();
    if (!root_entered_) throw FolderNotFound(plan_.folder);
    Write();
    const std::string name = PlaceUnderFreeName(setup_.file_system, *plan_.target, *plan_.file,
                                                plan_.base, plan_.ending);
    return JoinPath(plan_.target->path(), name);
  }

 private:
  struct Fiche {
    std::string name;
    std::string path;
    std::string deck_part;      // its part of the deck name
    bool read = true;           // false once it could not be read
    size_t kept_at = kNotKept;  // where its bytes are in kept_
    size_t kept_size = 0;
  };
  static constexpr size_t kNotKept = std::string::npos;

  // What a thread makes of a fiche of the folder in hand, in either pass:
  // whether it was read, its deck part (the first pass) or its notes (the
  // second), and what ends the run there.
  struct Made {
    bool read = false;
    std::string bytes;  // the fiche's (first pass), its notes (second)
    std::string deck_part;
    std::exception_ptr failure;
  };
  // The buffers that one thread keeps from fiche to fiche.
  struct Buffers {
    FicheLines fiche;
    std::string utf8, deck_field;
    std::unordered_map<std::u16string_view, size_t, TextHash> ranks;  // views into fiche
  };

  // Makes `pass(fiche, alone, made, buffers)` of each fiche of the folder in
  // hand on several threads and hands each result to `take(fiche, made)` in
  // order. A pass that is not `alone` and could not read or decode its fiche
  // (short of memory or of descriptors) returns false: the fiche is then made
  // again alone, so that the run fares as on one thread.
  template <typename Pass, typename Take>
  void EachFiche(Pass pass, Take take) {
    // No more threads than fiches: a folder's threads end with its pass.
    const size_t threads = std::min(setup_.threads, fiches_.size());
    MakeInOrder<Made>(
        fiches_.size(), threads, WorkWindow{4 * threads, kHeldBytes},
        [&] {
          return [&, buffers = Buffers()](size_t i, bool alone) mutable -> std::optional<Made> {
            Made made;
            try {
              if (!pass(fiches_[i], alone, made, buffers)) return std::nullopt;
            } catch (...) {
              if (!alone) return std::nullopt;
              made.failure = std::current_exception();
            }
            return made;
          };
        },
        [](const Made& made) { return made.bytes.size(); },
        [&](size_t i, Made& made) { take(fiches_[i], made); });
  }

  // Reads the bytes of a fiche of the folder in hand into `bytes`; decodes
  // `bytes` into `fiche` (only the first `prefix` bytes when they hold a line
  // end: enough for the title). Each returns false when it cannot, or when
  // the fiche would not fit in memory.
  bool ReadBytes(const Fiche& fiche, std::string& bytes) const {
    return setup_.file_system.ReadFile(*folder_, fiche.name, bytes,
                                       FicheLines::kLoadMemoryFactor) == ReadFailure::kNone;
  }
  bool Decode(std::string_view bytes, FicheLines& fiche, size_t prefix = std::string::npos) const {
    try {
      MemoryRoom& memory = setup_.file_system.Memory();
      fiche.Decode(bytes.substr(0, prefix), setup_.code_page, &memory);
      if (fiche.Count() < 2 && prefix < bytes.size())
        fiche.Decode(bytes, setup_.code_page, &memory);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  void NotRead(Fiche& fiche) {
    fiche.read = false;
    if (observer_.fiche_not_opened) observer_.fiche_not_opened(fiche.path);
  }

  // Names the deck of the folder `relative` below the exported one, just
  // entered: the root deck, or its parent's deck and a part that Anki keeps
  // apart from its siblings'. The walk gives a folder's sub-folders one after
  // the other, and in the order of their folders.
  void NameFolderDeck(const std::string& relative) {
    if (relative.empty()) {
      folder_deck_ = plan_.root_deck;
    } else {
      const size_t slash = relative.rfind('/');
      const std::string_view parent = slash == std::string::npos
                                          ? std::string_view()
                                          : std::string_view(relative).substr(0, slash);
      if (parents_.front().relative != parent) {
        while (parents_.front().relative != parent) parents_.pop_front();
        siblings_ = {};
      }
      const std::string part = PartOfName(std::string_view(relative).substr(slash + 1));
      folder_deck_ = parents_.front().deck + "::" + siblings_.Take(part.empty() ? "_" : part);
    }
    parents_.push_back({relative, folder_deck_});
  }

  // The fiche's path below the exported folder.
  std::string RelativePath(const Fiche& fiche) const {
    return relative_.empty() ? fiche.name : relative_ + "/" + fiche.name;
  }

  // Both passes over the fiches of the folder in hand: their titles, which
  // decide the deck names, then their notes.
  void WriteFolder() {
    if (fiches_.empty()) return;
    std::unordered_map<std::u16string, size_t, TextHash> titles;
    kept_.clear();
    EachFiche(
        [&](const Fiche& fiche, bool alone, Made& made, Buffers& buffers) {
          made.read =
              ReadBytes(fiche, made.bytes) && Decode(made.bytes, buffers.fiche, kTitleBytes);
          if (!made.read) return alone;
          made.deck_part = AnkiDeckPart(buffers.fiche.Line(0));
          if (made.deck_part.empty()) made.deck_part = BasePart(fiche.name);
          return true;
        },
        [&](Fiche& fiche, Made& made) {
          if (made.failure) std::rethrow_exception(made.failure);
          if (!made.read) return NotRead(fiche);
          fiche.deck_part = std::move(made.deck_part);
          ++titles[AnkiDeckKey(fiche.deck_part)];
          if (kept_.size() + made.bytes.size() <= kKeptBytes) {
            fiche.kept_at = kept_.size();
            fiche.kept_size = made.bytes.size();
            kept_ += made.bytes;
          }
        });
    AnkiDeckParts parts;
    for (Fiche& fiche : fiches_) {
      if (!fiche.read) continue;
      std::string part = std::move(fiche.deck_part);
      if (titles[AnkiDeckKey(part)] > 1) part += " (" + BasePart(fiche.name) + ")";
      fiche.deck_part = parts.Take(part);
    }
    EachFiche(
        [&](const Fiche& fiche, bool alone, Made& made, Buffers& buffers) {
          if (!fiche.read) return true;
          std::string_view bytes;
          if (fiche.kept_at != kNotKept) {
            bytes = std::string_view(kept_).substr(fiche.kept_at, fiche.kept_size);
          } else if (ReadBytes(fiche, made.bytes)) {
            bytes = made.bytes;
          } else {
            return alone;
          }
          made.read = Decode(bytes, buffers.fiche);
          if (!made.read) return alone;
          made.bytes.clear();
          AppendNotes(folder_deck_ + "::" + fiche.deck_part, RelativePath(fiche), buffers,
                      made.bytes);
          return true;
        },
        [&](Fiche& fiche, Made& made) {
          ++done_;
          if (observer_.progress) observer_.progress(done_, std::max(done_, total_));
          if (made.failure) std::rethrow_exception(made.failure);
          if (!fiche.read) return;
          if (!made.read) return NotRead(fiche);
          out_ += made.bytes;
          if (out_.size() >= kWriteSize) Write();
        });
    fiches_.clear();
    folder_.reset();
  }

  // Appends to `out` the note lines of the fiche in `buffers`.
  void AppendNotes(std::string_view deck, const std::string& fiche_path, Buffers& buffers,
                   std::string& out) const {
    buffers.deck_field.clear();
    AppendTsvField(deck, buffers.deck_field);
    buffers.ranks.clear();
    const FicheLines& fiche = buffers.fiche;
    const AnkiFicheGuids guids(plan_.root_deck, fiche_path);
    for (size_t k = 1; k < fiche.Count(); k += 2) {
      const std::u16string_view term = fiche.Line(k);
      AppendTsvField(term, buffers.utf8, out);
      out += '\t';
      AppendTsvField(fiche.Line(k + 1), buffers.utf8, out);
      out += '\t';
      out += buffers.deck_field;
      out += '\t';
      out += guids.Of(term, buffers.ranks[term]++);
      out += '\n';
    }
  }

  void Write() {
    if (!plan_.file->Write(out_)) {
      throw CannotCreateFile(JoinPath(plan_.target->path(), plan_.base + plan_.ending), errno);
    }
    out_.clear();
  }

  AnkiExportPlan& plan_;
  const AnkiExportSetup& setup_;
  const ExportObserver& observer_;
  const size_t total_;
  size_t done_ = 0;
  bool root_entered_ = false;
  std::string relative_;                  // the folder whose fiches are in hand,
  std::shared_ptr<const Folder> folder_;  // below the exported folder and open
  std::string folder_deck_;               // its deck
  // The folders entered whose sub-folders may still come, in walk order, with
  // their decks; the parts given to the sub-folders of the first.
  struct FolderDeck {
    std::string relative, deck;
  };
  std::deque<FolderDeck> parents_;
  AnkiDeckParts siblings_;
  std::vector<Fiche> fiches_;
  std::string kept_;  // the bytes of the folder's first fiches, between the passes
  std::string out_;
};

}  // namespace

AnkiExportPlan PlanAnkiExport(const std::string& folder, const std::string& file,
                              const std::optional<std::string>& deck, FileSystem& file_system) {
  AnkiExportPlan plan;
  plan.folder = folder;
  if (!file_system.OpenFolder(folder)) throw FolderNotFound(folder);

  const std::string deck_name = deck ? *deck : folder.substr(folder.rfind('/') + 1);
  size_t parts = 0, empty_parts = 0;
  size_t first_empty = 0;  // the number of the first empty part, from 1
  for (size_t at = 0;;) {
    const size_t end = std::min(deck_name.find("::", at), deck_name.size());
    const std::string part = PartOfName(std::string_view(deck_name).substr(at, end - at));
    ++parts;
    if (part.empty() && ++empty_parts == 1) first_empty = parts;
    plan.root_deck += (parts == 1 ? "" : "::") + part;
    if (end == deck_name.size()) break;
    at = end + 2;
  }
  if (empty_parts == parts) {
    throw Error("Nom de paquet vide / Empty deck name: " + PrintableUtf8(deck_name));
  }
  if (empty_parts != 0) {
    const std::string number = std::to_string(first_empty);
    throw Error("Partie " + number + " du nom de paquet vide / Part " + number +
                " of the deck name is empty: " + PrintableUtf8(deck_name));
  }

  const size_t slash = file.rfind('/');
  const std::string name = file.substr(slash + 1);
  if (name.empty() || file_system.KindOf(file) == PathKind::kFolder) {
    throw CannotCreateFile(file, EISDIR);
  }
  const size_t dot = name.rfind('.');
  plan.base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  plan.ending = name.substr(plan.base.size());
  plan.target = file_system.OpenFolder(slash == 0 ? "/" : file.substr(0, slash));
  if (plan.target) plan.file = file_system.StartNewFile(*plan.target);
  if (!plan.file) throw CannotCreateFile(file, errno);
  return plan;
}

std::string ExportAnki(AnkiExportPlan& plan, const AnkiExportSetup& setup,
                       const ExportObserver& observer) {
  size_t total = 0;
  if (observer.progress) {
    FicheCounter counter;
    WalkFolders(plan.folder, setup.file_system, setup.collation, counter);
    total = counter.count;
    observer.progress(0, total);
  }
  AnkiWriter writer(plan, setup, observer, total);
  WalkFolders(plan.folder, setup.file_system, setup.collation, writer);
  const std::string path = writer.Finish();
  plan.file.reset();
  if (observer.file_written) observer.file_written(path);
  return path;
}

}  // namespace quillane
