#include "utils/modals/app_modals/toaster.h"

void Toaster::showStaticModal(QWidget *)
{
}

void Toaster::showSuccessModal(QWidget *)
{
}
