#include "ui/paneltab/paneltab.h"

int32_t PaneltabReference = 0;

int Paneltab(HINSTANCE, HWND, int) { return 0; }
