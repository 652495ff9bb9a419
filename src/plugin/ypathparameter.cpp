/*
 * Keeps the path text under pathLock and carries it between controls, callers and the archive.
 * SetPathText only stores the text; the change is announced by the OnPathEdited call that follows
 * it.
 */
#include "plugin/ypathparameter.h"

#include "core/yvariant.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

// Holders of the link share this cell and may outlive the parameter; the null tells them that it
// is gone.
YPathParameter::~YPathParameter() { *link = nullptr; }

YString YPathParameter::GetPathText() const {
  YLock lock(&pathLock, true, true);
  return path;
}

void YPathParameter::SetPathText(const YString& newPath) {
  YLock lock(&pathLock, true, true);
  path = newPath;
}

YString YPathParameter::GetAbsolutePath() const {
  YLock lock(&pathLock, true, true);
  return YFile::GetAbsolutePath(YFile::CombinePath(customPath ? YString() : baseFolder, path));
}

void YPathParameter::OnPathEdited() {
  if ((optionsA & kImmediate) != 0) {
    NotifyChange();
  } else {
    SetNormalized(GetNormalized());
  }
  // Then the user's edit is reported, as every edited value is.
  YEventArgs args;
  args.sender = this;
  ValueChanged.ExecuteImmediately(&args);
}

void YPathParameter::Store(YArchive& archive, bool force) {
  if (!MayStore(archive) || archive.item == nullptr) return;
  const YString key = GetStoreKey(archive.IsStoring() || (archive.flags & YArchive::HashKeys) != 0, force);
  // The switch is stored beside the path: a path under "Folder" has its switch under
  // "FolderCustomPath".
  YString customKey = key;
  customKey.Append(YString("CustomPath"));
  const bool panel = (kind & kDirectoryPanel) != 0;
  YLock lock(&pathLock, true, true);
  if (archive.IsStoring()) {
    archive.item->SetAttribute(YHashedName(key), YVariant()).SetText(path);
    // Written only when on; the load below reads a missing attribute as off.
    if (panel && customPath) archive.item->SetAttribute(YHashedName(customKey), YVariant()).SetInt32(1);
    return;
  }
  path = archive.item->HasAttribute(YHashedName(key)) ? archive.item->GetAttribute().ToString() : YString();
  if (panel) customPath = archive.item->HasAttribute(YHashedName(customKey)) && archive.item->GetAttribute().ToInt() != 0;
}
