#include "fullscreenview.h"

bool FullScreenView::m_isOpen = false;
