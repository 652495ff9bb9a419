/*
 * Implements the folder-choosing window and the small form control that opens it. The window wraps
 * a directory tree, and its answer is read from the tree's current node. The form control keeps
 * its value as the text of its edit field: the text is turned into a full path when the window
 * opens, and the chosen folder is turned back into a relative one when it lies below the root.
 * Both typing and choosing end in the same posted change event.
 */
#include "gui/filesel/ypathselectionwindow.h"

#include "gui/controls/ybutton.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yedit.h"
#include "gui/filesel/ywindowids.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

}  // namespace

bool IsPathInside(const YString& path, const YString& base) {
  if (base.IsEmpty() || path.GetLength() < base.GetLength()) return false;
  if (path.Mid(0, base.GetLength()) != base) return false;
  if (path.GetLength() == base.GetLength()) return true;
  // The path is longer than the base here, so reading the unit after the base is in range. With
  // base "/x/Samples" and path "/x/SamplesOld" unit 10 is 'O', so the answer is false. A base that
  // ends in a slash, such as "/", has its boundary already and needs no second one.
  return base.GetAt(base.GetLength() - 1) == u'/' || path.GetAt(base.GetLength()) == u'/';
}

YPathSelectionWindow::YPathSelectionWindow(YControl* parentControl, const YString& windowName, const YString& title,
                                           const YString& rootPath, bool withOkCancel)
    : YWindowControl(nullptr, yfilesel::PrefixedId("Directory_", windowName)) {
  controlType = kControlWindow;
  ycontrolwindow::CreateWindow(this, DialogOwnerWindow(parentControl), title, 1, YPoint{}, YExtent{1, 1}, false);
  GiveDialogAStyle(this);
  tree = new YDirectoryTree(this, Ascii("tree"), rootPath, true);
  tree->minimalClientSize = {300, 300};
  tree->AddToolButtons(nullptr, false);
  SetClientControl(tree);
  customPanel = new YPanel(this, Ascii("custom"), false);
  if (withOkCancel) AddOkCancelButtons(this, kDefaultOk);
  (new YSideLayout(this, YSideLayout::kBottom))->AddControlDefault(customPanel);
  SizeDialogFromContent(this);
}

YString YPathSelectionWindow::GetChosenPath() const { return tree->GetPath(tree->GetCurrentNode()); }

bool YPathSelectionWindow::SaveWindowState(YXmlItem& state) {
  YWindowControl::SaveWindowState(state);
  state.SetAttribute(YHashedName(Ascii("Root")), yfilesel::TextValue(tree->GetPath(nullptr)));
  state.SetAttribute(YHashedName(Ascii("Path")), yfilesel::TextValue(GetChosenPath()));
  return true;
}

void YPathSelectionWindow::LoadWindowState(const YXmlItem& state) {
  YWindowControl::LoadWindowState(state);
  if (!tree->flags.enableSaveState) return;
  const YHashedName rootKey(Ascii("Root"));
  // The root goes in before the path is selected, because the selection is made in the tree under
  // that root.
  if (state.HasAttribute(rootKey)) tree->SetRootPath(state.GetAttributeText(rootKey, YString()), false, false);
  const YHashedName pathKey(Ascii("Path"));
  if (state.HasAttribute(pathKey)) {
    tree->SelectPath(state.GetAttributeText(pathKey, YString()), false);
    // Clearing the flag makes a later load stop at the check above. A state without "Path" leaves
    // it set, so a later state can still be applied.
    tree->flags.enableSaveState = 0;
  }
}

YPathSelector::YPathSelector(YControl* parentControl, const YString& controlName,
                             const YString& root)
    : YPanel(parentControl, controlName, false), rootPath(root) {
  pathEdit = new YEdit(this, Ascii("path"), YString(), false);
  pathEdit->flags.useParentHelp = 1;
  pathEdit->changeEvent.AddHandler(this, &YPathSelector::OnEditChanged);
  SetClientControl(pathEdit);
  YCaptionHandle icon(YString(), 24);
  icon.Edit().SetStandardIcon(FindIconName(Ascii("search")));
  selectButton = new YButton(this, Ascii("select"), icon);
  selectButton->flags.useParentHelp = 1;
  selectButton->layoutRatio.x = 0;
  selectButton->minimalClientSize.x = 50;
  selectButton->buttonClickEvent.AddHandler(this, &YPathSelector::OnSelect);
  (new YSideLayout(this, YSideLayout::kRight))->AddControlDefault(selectButton);
}

YString YPathSelector::GetPath() const { return pathEdit->GetText(); }

void YPathSelector::SetPath(const YString& path) { pathEdit->SetText(path); }

void YPathSelector::PostChange() {
  YEventArgs args;
  args.sender = this;
  // Listeners are reached through the event queue, unlike the value-restored event, whose handlers
  // have run before LoadWindowState returns.
  changeEvent.Post(&GlobalEventQueue, &args);
}

void YPathSelector::OnEditChanged(YEventArgs* args) {
  static_cast<void>(args);
  PostChange();
}

void YPathSelector::OnSelect(YControlPositionArgs* args) {
  static_cast<void>(args);
  // The control's own name goes into the window's id, so selectors with different names get
  // different window ids.
  YPathSelectionWindow targetWindow(this, name, Ascii("Select path"), rootPath, true);
  // The window starts at the edit's folder, not at the one stored from its last run.
  targetWindow.tree->flags.enableSaveState = 0;
  const YString text = pathEdit->GetText();
  // Text without a leading slash counts as relative: with root "/x/Samples", "Drums" selects
  // "/x/Samples/Drums". The empty test comes first because GetAt(0) needs a character.
  targetWindow.tree->SelectPath(text.IsEmpty() || text.GetAt(0) != u'/' ? YFile::CombinePath(rootPath, text) : text, false);
  // Any other way out of the window leaves the text as it was and posts nothing.
  if (ycontrolwindow::ShowModal(&targetWindow) != kModalAccepted) return;
  const YString chosen = targetWindow.GetChosenPath();
  pathEdit->SetText(IsPathInside(chosen, rootPath) ? YFile::GetRelativePath(chosen, rootPath) : chosen);
  PostChange();
}

void YPathSelector::LoadWindowState(const YXmlItem& state) {
  YPanel::LoadWindowState(state);
  YEventArgs args;
  args.sender = this;
  stateRestoredEvent.ExecuteImmediately(&args);
}
