// Everything of the Windows layer in one include.
#pragma once

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "platform/wintypes.h"
