#include "world/objman.h"

ObjectManager* g_ObjectManager = nullptr;
