// The description types of the file selector's controls. Each is built for the whole
// computer or an empty folder; its owner gives it the folder to show.
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yfilelistbox.h"
#include "gui/controls/yfileselector.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ylayout.h"
#include "io/yxmlitem.h"

namespace {

// The options of the file selection window.
constexpr uint16_t kDescriptionOptions = 0x3E;

// One class serves all the types registered below: the callable held in make supplies the
// constructor call, and Create adds the steps they share.
template <typename Make>
class FileControlCreator : public YGuiTypeCreator {
 public:
  FileControlCreator(const char* typeName, Make maker) : YGuiTypeCreator(YString::ConstructFromAscii(typeName)), make(maker) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    // Without a parent nothing is built, so the callables and JoinLayout can count on a parent
    // that is not null.
    if (parent == nullptr) return;
    YControl* control = make(parent, element.GetAttributeText("name", YString()));
    // The description is read before the control joins the layout, so JoinLayout meets a control
    // that has already loaded its attributes.
    control->LoadDescription(element);
    YGuiTypeRegistry::JoinLayout(parent, control, element, addToLayout);
  }
  Make make;
};

// Exists so that Make can be deduced: the type of a lambda has no name that could be written
// between the angle brackets.
template <typename Make>
YGuiTypeCreator* MakeCreator(const char* typeName, Make maker) {
  return new FileControlCreator<Make>(typeName, maker);
}

}  // namespace

void RegisterFileSelectorControls(YGuiTypeRegistry& registry) {
  registry.InsertCreator(MakeCreator("directorytree",
                                     [](YControl* parent, const YString& name) -> YControl* {
                                       return new YDirectoryTree(parent, name, YString(), true);
                                     }),
                         false);
  registry.InsertCreator(MakeCreator("filelistbox",
                                     [](YControl* parent, const YString& name) -> YControl* {
                                       return new YFileListBox(parent, name, true);
                                     }),
                         false);
  registry.InsertCreator(MakeCreator("fileselector",
                                     [](YControl* parent, const YString& name) -> YControl* {
                                       // 0x3E is 0x02 + 0x04 + 0x08 + 0x10 + 0x20, the five
                                       // options of the selector together. The null filter and
                                       // empty root are what the control starts with until its
                                       // owner sets others.
                                       return new YFileSelector(parent, name, YString(), nullptr, kDescriptionOptions);
                                     }),
                         false);
}
