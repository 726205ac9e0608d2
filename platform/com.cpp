/*
 * Gives the standard IUnknown interface id its one definition.
 */
#include "platform/com.h"

const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
