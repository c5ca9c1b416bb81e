#include "desktop/volumes.h"

#include <QStorageInfo>
#include <algorithm>

namespace quillane {

std::vector<Volume> MountedVolumes() {
  std::vector<Volume> volumes;
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
    if (storage.isValid() && storage.isReady()) {
      volumes.push_back({storage.rootPath(), storage.name()});
    }
  }
  std::sort(volumes.begin(), volumes.end(),
            [](const Volume& a, const Volume& b) { return a.top_folder < b.top_folder; });
  return volumes;
}

bool FolderHolds(const QString& folder, const QString& path) {
  return path == folder || path.startsWith(folder == "/" ? folder : folder + "/");
}

QString TopFolderOf(const QString& path, const std::vector<Volume>& volumes) {
  QString best = "/";
  for (const Volume& volume : volumes) {
    const QString& top = volume.top_folder;
    if (FolderHolds(top, path) && top.size() > best.size()) best = top;
  }
  return best;
}

}  // namespace quillane
