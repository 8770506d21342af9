#include "ui/screens/home/home_page.h"

#include "platform/dialog_folder_picker.h"

HomePage::HomePage(std::shared_ptr<FolderPicker> folderPicker, QWidget *parent)
    : QWidget(parent)
{
    if (!folderPicker) folderPicker = std::make_shared<DialogFolderPicker>(this);
    m_state = new HomePageState(std::move(folderPicker), this);
}
