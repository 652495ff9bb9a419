#include "plugin/ypathparameter.h"

#include "core/yvariant.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/filesel/ypathparametercontrols.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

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
  YString customKey = key;
  customKey.Append(YString("CustomPath"));
  const bool panel = (kind & kDirectoryPanel) != 0;
  YLock lock(&pathLock, true, true);
  if (archive.IsStoring()) {
    archive.item->SetAttribute(YHashedName(key), YVariant()).SetText(path);
    if (panel && customPath) archive.item->SetAttribute(YHashedName(customKey), YVariant()).SetInt32(1);
    return;
  }
  path = archive.item->HasAttribute(YHashedName(key)) ? archive.item->GetAttribute().ToString() : YString();
  if (panel) customPath = archive.item->HasAttribute(YHashedName(customKey)) && archive.item->GetAttribute().ToInt() != 0;
}

YControl* YPathParameter::CreateControl(YControl* parent, int32_t& layoutHint) {
  // Shown in an editor or heading its group: the field or the edit is laid out as one row.
  layoutHint = (optionsE & (kVisible | kGroupHead)) != 0 ? 2 : 0;
  const YString controlName(name);
  YControl* made = nullptr;
  if ((kind & kDirectoryPanel) != 0) {
    auto* panel = new YPathParameterSelector(parent, controlName, *this, filter, kPanelOptions);
    panel->SetMinimalRows(selectorRows);
    panel->minimalClientSize.x = kPanelMinimalWidth;
    Changed.AddHandler(panel, &YPathParameterSelector::OnModelChanged);
    layoutHint = 3;
    made = panel;
  } else if ((kind & kPathField) != 0) {
    auto* field = new YPathParameterField(parent, controlName, *this);
    Changed.AddHandler(field, &YPathParameterField::OnModelChanged);
    made = field;
  } else {
    auto* edit = new YPathParameterEdit(parent, controlName, *this);
    Changed.AddHandler(edit, &YPathParameterEdit::OnModelChanged);
    made = edit;
  }
  if (controlWidth > 0) made->minimalClientSize.x = controlWidth;
  made->SetHelp(GetHelpText());
  control = made;
  if ((kind & (kDirectoryPanel | kPathField)) == 0 && (kind & kCaptionEdit) != 0) {
    // The edit is the parent's client under the parameter's name (the name it had before
    // any prefix), so the caller places nothing.
    made->SetCaption(alternateName.IsEmpty() ? YString(name) : YString(alternateName), 1);
    parent->SetClientControl(made);
    return nullptr;
  }
  return made;
}
