/*
 * Defines the interface's virtual destructor out of line.
 */
#include "platform/folder_picker.h"

FolderPicker::~FolderPicker() = default;
