// The "drives" of a Linux desktop: the mounted volumes.
#ifndef QUILLANE_DESKTOP_VOLUMES_H_
#define QUILLANE_DESKTOP_VOLUMES_H_

#include <QString>
#include <functional>
#include <vector>

namespace quillane {

struct Volume {
  QString top_folder;  // the mount point, as a folder path ("/", "/home")
  QString label;       // the volume's name; may be empty
};

// Where a folder tree or a drive selector takes its volumes from; tests give a
// fixed list.
using VolumeSource = std::function<std::vector<Volume>()>;

// QStorageInfo::mountedVolumes() that are valid and ready, sorted by top folder.
std::vector<Volume> MountedVolumes();

// True when the absolute `path` is `folder` or lies below it, by whole names
// ("/home" holds "/home/ana", not "/homework"; "/" holds every path).
bool FolderHolds(const QString& folder, const QString& path);

// The top folder of the volume that holds the absolute `path`: the longest top
// folder that is `path` itself or one of its parent folders, compared by whole
// names ("/home" holds "/home/ana", not "/homework"). "/" when none holds it.
QString TopFolderOf(const QString& path, const std::vector<Volume>& volumes);

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_VOLUMES_H_
