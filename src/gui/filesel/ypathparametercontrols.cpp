/*
 * Connects a path parameter to one of three controls: a file selector panel, a read-only path
 * field or a text edit. User actions write the path into the parameter and report it with
 * OnPathEdited; the parameter's Changed event leads back to UpdateGeometry, which shows the
 * parameter's path again. Comparing the new text with the stored one, and the following flag in
 * the panel and the edit, keep this circle from running on. CreateControl picks the control,
 * subscribes it to Changed and registers it with the parameter, which the destructor of
 * YPathParameterControl undoes.
 */
#include "gui/filesel/ypathparametercontrols.h"

#include "core/yexception.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yfilelistbox.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/ypathparameter.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

const char* const kFavouritesHelp =
    "<name>Favourites</name> button lets you manage your personal favourites. Since you may have several file "
    "libraries installed on your system, it may be clumsy to search for them every time. Instead you can simply "
    "store them in favourites and then quickly go to the particular location without exploring the whole system.";

// The stock icon of the Favourites button's caption: "heartfull".
constexpr int32_t kFavouritesIcon = 109;

}  // namespace

// model is reached through the parameter's link and may be null later, so the methods that run
// after construction test it before use.
YPathParameterControl::YPathParameterControl(YPathParameter& parameter, YControl* self)
    : link(parameter.GetLink()), model(*link), shown(self) {}

YPathParameterControl::~YPathParameterControl() {
  // Only the control still registered takes itself out; if the parameter has been given another
  // one since, that one stays.
  if (model != nullptr && model->GetControl() == shown) model->SetControl(nullptr);
}

YPathParameterSelector::YPathParameterSelector(YControl* parentControl, const YString& controlName,
                                               YPathParameter& parameter, const YFileFilters* fileFilters,
                                               uint16_t selectorOptions)
    : YFileSelector(parentControl, controlName, parameter.IsCustomPath() ? YString() : parameter.GetBaseFolder(),
                    fileFilters, selectorOptions),
      YPathParameterControl(parameter, this) {
  auto* row = new YSideLayout(this, YSideLayout::kBottom);
  customBox = new YCheckBox(this, Ascii("CustomPath"), YCaptionHandle(Ascii("Custom path"), 24),
                            YBoundBool::Value(model->IsCustomPath() ? 1 : 0));
  customBox->changeEvent.AddHandler(this, &YPathParameterSelector::OnCustomToggled);
  // The caption shows the heart icon left of its text.
  YCaptionHandle favouritesCaption;
  MakeStyledTextCaption(favouritesCaption, "Favourites", kFavouritesIcon, YCaption::kIconLeft);
  favouritesButton = new YButton(this, Ascii("Favourites"), favouritesCaption);
  favouritesButton->SetHelp(Ascii(kFavouritesHelp));
  favouritesButton->buttonClickEvent.AddHandler(this, &YPathParameterSelector::ShowFavouritesMenu);
  row->AddControlDefault(customBox);
  row->AddControlDefault(favouritesButton);
  // The row is arranged before the selector's own layouts.
  layouts.MoveLastToFront();
  changeEvent.AddHandler(this, &YPathParameterSelector::OnSelectionChanged);
}

// Called once the model already holds the new path. When the posted event reaches
// OnSelectionChanged after the tree has moved, the selection equals the stored path and nothing is
// written again.
void YPathParameterSelector::TakeNewPath() {
  // The panel follows the parameter: posted, so the menu or the drop has returned first.
  YEventArgs posted;
  posted.sender = this;
  changeEvent.Post(&GlobalEventQueue, &posted);
  Relayout();
}

void YPathParameterSelector::OnCustomToggled(YEventArgs* args) {
  static_cast<void>(args);
  if (model == nullptr) return;
  // The flag is set before the change event, since OnSelectionChanged reads it to decide between a
  // full and a relative path.
  model->SetCustomPath(customBox->GetState() != 0);
  Relayout();
  ExecuteOnChange(this);
}

void YPathParameterSelector::OnSelectionChanged(YEventArgs* args) {
  static_cast<void>(args);
  // following is set while UpdateGeometry moves the tree; without this test the half-finished
  // selection would be written back as the user's choice.
  if (following || model == nullptr) return;
  // The selection becomes the parameter's path: the folder with the file, or the folder.
  YString folder = tree->GetPath(tree->GetCurrentNode());
  const YString file = list->GetCurrentFileName();
  YString full = file.IsEmpty() ? folder : YFile::CombinePath(folder, file);
  // With the base folder "/lib" and "/lib/drums/a.wav" selected, the parameter stores
  // "drums/a.wav"; with a custom path it stores the full text.
  if (!model->IsCustomPath()) full = YFile::GetRelativePath(full, model->GetBaseFolder());
  // An unchanged path is not reported as an edit, which also ends the circle when the change came
  // from the parameter itself.
  if (full == model->GetPathText()) return;
  model->SetPathText(full);
  model->OnPathEdited();
}

void YPathParameterSelector::ShowFavouritesMenu(YControlPositionArgs* args) {
  static_cast<void>(args);
  if (model == nullptr) return;
  YXmlItem root;
  try {
    yfavouritedirs::Read(yfavouritedirs::GetFile(), root, favourites);
  } catch (const YException& e) {
    // A file that does not read is left as it is: adding to it would lose what it holds.
    ErrorBox(this, MessageText(e.message));
    return;
  }
  currentFavourite = yfavouritedirs::FindCurrent(favourites, model->GetPathText());
  YPopupMenu menu(dynamic_cast<YWindowControl*>(window), Ascii("FavoriteDirectoriesMenu"));
  if (window != nullptr) menu.SetStyleFrom(window);
  for (size_t i = 0; i < favourites.size(); ++i) {
    // The value is the index into favourites, which ApplyFavouriteChoice uses to find the entry
    // again.
    menu.AddItem(new YMenuItem(yfavouritedirs::Caption(favourites[i]), YString(), -1, static_cast<int64_t>(i)));
  }
  menu.AddSeparator();
  // One command serves both ways: it adds the present path when that is not in the list yet, and
  // otherwise deletes the entry FindCurrent found.
  menu.AddItem(new YMenuItem(Ascii(currentFavourite < 0 ? "Create new favorite" : "Delete this favorite"), YString(),
                             -1, yfavouritedirs::kCommandValue));
  if (menu.ShowMenuModal() != YPopupMenu::kChosen) return;
  ApplyFavouriteChoice(menu.chosenValue);
}

void YPathParameterSelector::ApplyFavouriteChoice(int64_t value) {
  if (value < 0 || model == nullptr) return;
  if (value < static_cast<int64_t>(favourites.size())) {
    const yfavouritedirs::YFavouriteDirectory& chosen = favourites[static_cast<size_t>(value)];
    // The flag goes with the text: it says whether the path is relative to the base folder or
    // stands alone, so both are set before the edit is reported.
    model->SetCustomPath(chosen.global);
    model->SetPathText(chosen.path);
    model->OnPathEdited();
    TakeNewPath();
    return;
  }
  if (value != yfavouritedirs::kCommandValue) return;
  try {
    YXmlItem root;
    const YString file = yfavouritedirs::GetFile();
    // Read and searched anew, because the file may have changed while the menu was open; an index
    // from the earlier list could then delete the wrong entry. If reading throws, nothing is
    // saved.
    yfavouritedirs::Read(file, root, favourites);
    currentFavourite = yfavouritedirs::FindCurrent(favourites, model->GetPathText());
    yfavouritedirs::AddOrDelete(file, root, favourites, currentFavourite,
                                {model->GetPathText(), model->IsCustomPath()});
    // Brings favourites and currentFavourite in line with what was just written.
    yfavouritedirs::Read(file, root, favourites);
    currentFavourite = yfavouritedirs::FindCurrent(favourites, model->GetPathText());
  } catch (const YException& e) {
    ErrorBox(this, MessageText(e.message));
  }
}

// Moves the tree, the list and the box to the parameter's state. The root is set first, because
// the relative folder is worked out against the tree's root.
void YPathParameterSelector::UpdateGeometry() {
  if (model == nullptr) {
    YFileSelector::UpdateGeometry();
    return;
  }
  following = true;
  const YString root = model->IsCustomPath() ? YString() : model->GetBaseFolder();
  SetRootPath(root, false);
  const YString path = model->GetPathText();
  const YString full = YFile::CombinePath(root, path);
  // With the root "/lib", the path "drums" names a folder and is selected without a file.
  // "drums/a.wav" is no folder, so "drums" is selected in the tree and "a.wav" in the list; a file
  // that does not exist takes this route too.
  if (YFile::IsDirectory(full)) {
    SelectPath(YFile::GetRelativePath(full, tree->GetPath(nullptr)), YString());
  } else {
    SelectPath(YFile::GetRelativePath(YFile::GetDirectory(full), tree->GetPath(nullptr)), YFile::GetFileName(full));
  }
  // Written straight into the field: OnCustomToggled does not look at following, so a change event
  // from here would be handled as a click by the user.
  customBox->state = YBoundBool::Value(model->IsCustomPath() ? 1 : 0);
  following = false;
  YFileSelector::UpdateGeometry();
}

// Takes the first file only and ignores the rest. Both tests come before the model is touched, so
// a refused file changes nothing.
bool YPathParameterSelector::AcceptFiles(const YStringArray& files) {
  if (files.GetCount() == 0 || model == nullptr) return false;
  const YString& dropped = files[0];
  if (!YFile::Exists(dropped) || !model->AcceptsPath(dropped)) return false;
  const YString base = model->GetBaseFolder();
  // With the base folder "/lib", a dropped "/lib/a.wav" is stored as "a.wav" with the custom flag
  // off, and "/tmp/a.wav" is stored in full with it on.
  if (IsPathInside(dropped, base)) {
    model->SetCustomPath(false);
    model->SetPathText(YFile::GetRelativePath(dropped, base));
  } else {
    model->SetCustomPath(true);
    model->SetPathText(dropped);
  }
  model->OnPathEdited();
  TakeNewPath();
  return false;
}

void YPathParameterSelector::OnModelChanged(YEventArgs* args) {
  static_cast<void>(args);
  Relayout();
}

YPathParameterField::YPathParameterField(YControl* parentControl, const YString& controlName,
                                         YPathParameter& parameter)
    : YPathSelector(parentControl, controlName, YString()), YPathParameterControl(parameter, this) {
  // The text cannot be typed over, so a new path comes from choosing and arrives through OnChosen.
  pathEdit->SetReadOnly(true);
  pathEdit->SetText(model->GetPathText());
  changeEvent.AddHandler(this, &YPathParameterField::OnChosen);
}

void YPathParameterField::OnChosen(YEventArgs* args) {
  static_cast<void>(args);
  if (model == nullptr) return;
  // Undoes the shortening in UpdateGeometry: with the rootPath "/lib", the stored "/lib/a.wav" is
  // shown as "a.wav" and joined again here, so an unchanged field compares equal.
  const YString chosen = YFile::CombinePath(rootPath, pathEdit->GetText());
  if (chosen == model->GetPathText()) return;
  model->SetPathText(chosen);
  model->OnPathEdited();
}

void YPathParameterField::OnModelChanged(YEventArgs* args) {
  static_cast<void>(args);
  UpdateGeometry();
}

void YPathParameterField::UpdateGeometry() {
  if (model != nullptr) pathEdit->SetText(YFile::GetRelativePath(model->GetPathText(), rootPath));
  YControl::UpdateGeometry();
}

YPathParameterEdit::YPathParameterEdit(YControl* parentControl, const YString& controlName,
                                       YPathParameter& parameter)
    : YEdit(parentControl, controlName, parameter.GetPathText(), false), YPathParameterControl(parameter, this) {
  changeEvent.AddHandler(this, &YPathParameterEdit::OnTyped);
}

void YPathParameterEdit::OnTyped(YEventArgs* args) {
  static_cast<void>(args);
  // Passes over the text UpdateGeometry puts in and text equal to the stored path; other changes
  // reach the parameter as soon as the change event arrives.
  if (following || model == nullptr || GetText() == model->GetPathText()) return;
  model->SetPathText(GetText());
  model->OnPathEdited();
}

void YPathParameterEdit::UpdateGeometry() {
  if (model != nullptr) {
    following = true;
    SetText(model->GetPathText());
    following = false;
  }
  YEdit::UpdateGeometry();
}

void YPathParameterEdit::OnModelChanged(YEventArgs* args) {
  static_cast<void>(args);
  UpdateGeometry();
}

// The parameter's own control, made here with the path controls it chooses among.
YControl* YPathParameter::CreateControl(YControl* parent, int32_t& layoutHint) {
  // Shown in an editor or heading its group: the field or the edit is laid out as one row.
  layoutHint = (optionsE & (kVisible | kGroupHead)) != 0 ? 2 : 0;
  const YString controlName(name);
  YControl* made = nullptr;
  // The first matching kind wins: the panel before the field, and the edit when neither bit is
  // set.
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
  // Comes after the panel's own minimal width, so a width given for the parameter replaces it.
  if (controlWidth > 0) made->minimalClientSize.x = controlWidth;
  made->SetHelp(GetHelpText());
  // Registers the control, which lets the destructor of YPathParameterControl recognise it and
  // clear the pointer.
  SetControl(made);
  if ((kind & (kDirectoryPanel | kPathField)) == 0 && (kind & kCaptionEdit) != 0) {
    // The edit is the parent's client under the parameter's name (the name it had before
    // any prefix), so the caller places nothing.
    made->SetCaption(GetAlternateName().IsEmpty() ? YString(name) : YString(GetAlternateName()), 1);
    parent->SetClientControl(made);
    return nullptr;
  }
  return made;
}
