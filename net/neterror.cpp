/*
 * Filters codes on their way into the error and turns the stored one into a text.
 */
#include "net/neterror.h"

#include "outside/settings/settings.h"

void NetError::Set(int code) {
    if (code == -1)
        code_ = -12;
    else if (code >= -31 && code <= 0)
        code_ = code;
}

const char* NetError::GetString() const {
    static char text[100];
    // -16 gives 8319 + 16 = 8335.
    const UINT id = code_ == 0 ? 8320 : (code_ <= -2 && code_ >= -33 ? UINT(8319 - code_) : 8331);
    return SystemSettings::WindowsLoadString(id, text, sizeof text);
}
