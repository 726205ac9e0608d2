// libjpeg's error handling for the decoder and the writer: an error jumps
// back to the caller's setjmp with its text kept; a warning (a damaged or
// cut-off stream that libjpeg mends) is counted, the first one's text kept.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

inline jpeg_error_mgr* InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr info) {
        auto* e = reinterpret_cast<ErrorManager*>(info->err);
        (*info->err->format_message)(info, e->message);
        std::longjmp(e->jump, 1);
    };
    err.pub.emit_message = [](j_common_ptr info, int level) {
        if (level >= 0) return;  // trace output
        auto* e = reinterpret_cast<ErrorManager*>(info->err);
        if (info->err->num_warnings++ == 0) (*info->err->format_message)(info, e->message);
    };
    return &err.pub;
}

}  // namespace jpeg
