/*
 * Fills a pending folder with one fiche per deck, then tries final names for it until one is free.
 * FicheMaker makes the bytes on other threads and TreeWriter writes them on the calling one. Only
 * their order links the two, so each Next call must be paired with the deck at the same place in
 * the list. Both hold references, to the decks and to the pending folder, which have to outlive
 * them.
 */
#include "convert/anki_folder.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <system_error>
#include <thread>

#include "convert/anki_field_text.h"
#include "convert/anki_names.h"
#include "fiche/fiche_lines.h"
#include "fiche/nfc.h"
#include "platform/error.h"
#include "platform/free_name.h"
#include "platform/memory_budget.h"
#include "platform/path.h"
#include "platform/usable_cpus.h"
#include "platform/utf.h"

namespace quillane {

namespace {

constexpr std::string_view kFicheEnding = ".fic";

// A folder of the tree being written: its path below the new folder and the
// names it holds.
struct TreeFolder {
  std::string relative;
  FolderNames names;
};

// A deck part as a title line: line ends as blanks, composed to NFC.
std::u16string TitleOf(std::string_view part) {
  std::u16string title = Utf8ToUtf16(part);
  for (char16_t& unit : title) {
    // Unit for unit, so a CR LF gives two blanks.
    if (unit == u'\r' || unit == u'\n' || unit == u'\u2028') unit = u' ';
  }
  return ComposeNfc(title);
}

// The saved form of `deck`'s fiche: its title, then its notes' fields as text.
std::string FicheBytes(const AnkiDeck& deck) {
  FicheLines fiche;
  fiche.Append(TitleOf(deck.path.back()));
  for (size_t note = 0; note < deck.NoteCount(); ++note) {
    fiche.Append(AnkiFieldText(deck.Term(note)));
    fiche.Append(AnkiFieldText(deck.Translation(note)));
  }
  return fiche.Bytes();
}

// The fiches of `decks`, made on a few threads ahead of the one that writes
// them, handed out in order: at most that few are held at once.
class FicheMaker {
 public:
  explicit FicheMaker(const std::vector<AnkiDeck>& decks)
      : decks_(decks), ahead_(std::clamp(ThreadsThatFit(UsableCpus()), 1u, 4u)) {}

  // Fills the queue up to ahead_, then waits for its oldest entry, so the decks' order holds
  // whichever thread ends first. With ten decks and ahead_ 4, the first call starts decks 0 to 3
  // and returns deck 0; the second starts deck 4 and returns deck 1. REQUIRES: at most one call
  // per deck, as the queue is empty after the last.
  std::string Next() {
    while (started_ < decks_.size() && made_.size() < ahead_) {
      const AnkiDeck& deck = decks_[started_++];
      try {
        made_.push_back(std::async(std::launch::async, FicheBytes, std::cref(deck)));
      } catch (const std::system_error&) {  // no thread to be had: made here, when asked
        made_.push_back(std::async(std::launch::deferred, FicheBytes, std::cref(deck)));
      }
    }
    // An exception from FicheBytes comes out here, on the writing thread.
    std::string bytes = made_.front().get();
    made_.pop_front();
    return bytes;
  }

 private:
  const std::vector<AnkiDeck>& decks_;
  // At least 1, or the queue could be empty when Next reads its front.
  const size_t ahead_;
  size_t started_ = 0;
  std::deque<std::future<std::string>> made_;  // waited for when it goes
};

// Makes folders on demand and keeps them in folders_, keyed by the decks' own parts, not by the
// names on disk. Decks with the same parents so share a folder, while "Verbes" and "verbes" are
// two keys, the second folder being named "verbes+".
class TreeWriter {
 public:
  TreeWriter(FileSystem& file_system, const Folder& root, std::string shown_root)
      : file_system_(file_system), root_(root), shown_root_(std::move(shown_root)) {
    folders_.emplace(std::vector<std::string>(),
                     TreeFolder{"", FolderNames(file_system.NameLimit(root))});
  }

  // Writes `bytes` as the fiche of `deck`; returns its path below the root.
  std::string Write(const AnkiDeck& deck, std::string_view bytes) {
    std::vector<std::string> parts;
    TreeFolder* parent = &folders_.at(parts);
    // Every part but the last is a folder: {"Verbes", "Groupe 1"} makes or finds "Verbes" and
    // leaves "Groupe 1" for the fiche. The path must hold at least one part.
    for (size_t i = 0; i + 1 < deck.path.size(); ++i) {
      parts.push_back(deck.path[i]);
      auto found = folders_.find(parts);
      if (found == folders_.end())
        found = folders_.emplace(parts, MakeFolder(*parent, parts.back())).first;
      // Stays valid as deeper folders are added: a std::map does not move its elements.
      parent = &found->second;
    }
    std::unique_ptr<Folder> opened;
    const Folder& folder = parent->relative.empty() ? root_ : *(opened = Open(parent->relative));
    std::string name = parent->names.Take(deck.path.back(), kFicheEnding);
    if (name.empty()) throw CannotCreateFile(Shown(parent->relative, deck.path.back()));
    // CreateUnderFreeName takes the ending apart from the name, and the name it returns is the one
    // reported.
    name.resize(name.size() - kFicheEnding.size());
    name = CreateUnderFreeName(file_system_, folder, name, kFicheEnding, bytes);
    return parent->relative.empty() ? name : parent->relative + "/" + name;
  }

 private:
  std::string Shown(const std::string& relative, std::string_view name) const {
    return JoinPath(relative.empty() ? shown_root_ : JoinPath(shown_root_, relative), name);
  }

  std::unique_ptr<Folder> Open(const std::string& relative) {
    std::unique_ptr<Folder> folder = file_system_.OpenFolderBelow(root_, relative);
    if (!folder) throw CannotCreateFolder(Shown(relative, ""));
    return folder;
  }

  TreeFolder MakeFolder(TreeFolder& parent, const std::string& part) {
    const std::string name = parent.names.Take(part, "");
    const std::string relative = parent.relative.empty() ? name : parent.relative + "/" + name;
    if (name.empty()) throw CannotCreateFolder(Shown(parent.relative, part));
    std::unique_ptr<Folder> made;
    if (parent.relative.empty()) {
      made = file_system_.MakeFolderBelow(root_, name);
    } else {
      made = file_system_.MakeFolderBelow(*Open(parent.relative), name);
    }
    if (!made) throw CannotCreateFolder(Shown(relative, ""));
    return TreeFolder{relative, FolderNames(file_system_.NameLimit(*made))};
  }

  FileSystem& file_system_;
  const Folder& root_;
  std::string shown_root_;
  std::map<std::vector<std::string>, TreeFolder> folders_;
};

}  // namespace

AnkiFolder WriteAnkiFolder(FileSystem& file_system, const Folder& folder, const std::string& base,
                           const std::vector<AnkiDeck>& decks) {
  const std::unique_ptr<PendingFolder> pending = file_system.StartNewFolder(folder);
  if (!pending) throw CannotCreateFolder(JoinPath(folder.path(), base));
  AnkiFolder written;
  // Errors show paths under `base`, not under the hidden name.
  TreeWriter writer(file_system, pending->folder(), JoinPath(folder.path(), base));
  FicheMaker maker(decks);
  for (const AnkiDeck& deck : decks) written.fiches.push_back(writer.Write(deck, maker.Next()));

  const size_t limit = file_system.NameLimit(folder);
  // With a limit of 10 bytes and a 12-byte ASCII base, the tries are 10 bytes, then 9 and "+",
  // then 8 and "++".
  for (size_t pluses = 0; pluses < limit; ++pluses) {
    std::string name(CutAtCharacter(base, limit - pluses));
    if (name.empty()) break;
    name.append(pluses, '+');
    switch (pending->Place(name)) {
      case NewFileResult::kWritten:
        written.name = std::move(name);
        return written;
      case NewFileResult::kTaken:
        continue;
      case NewFileResult::kFailed:
        throw CannotCreateFolder(JoinPath(folder.path(), name));
    }
  }
  // Reached when every try was taken, or when no character of `base` fits.
  throw CannotCreateFolder(JoinPath(folder.path(), base));
}

}  // namespace quillane
