/*
 * Defines the exported factory that makes armed::Object from its type number.
 */
#include "tests/world/armed.h"

#include "world/factory.h"

VEX_OBJECT_FACTORY(Create_ArmedObject, armed::Object);
