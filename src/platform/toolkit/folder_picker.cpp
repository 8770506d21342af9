#include "platform/toolkit/folder_picker.h"

FolderPicker::~FolderPicker() = default;
