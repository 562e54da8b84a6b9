#pragma once

// libjpeg's error guard, shared by the program's decoders and by the tools, tests and
// benchmarks that write or read JPEG files. It needs libjpeg and nothing else (target jpegguard).

#include <csetjmp>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace picture {

// libjpeg reports a failure by calling error_exit, which must not return: it jumps back to the
// guard that runs the failing call sequence, with the failure's message code in pub.msg_code.
struct JpegErrors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] inline void jumpOnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// Makes errors the error manager of a compressor or decompressor, before it is created.
template<typename JpegObject> void useJpegErrors(JpegObject &object, JpegErrors &errors)
{
    object.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jumpOnJpegError;
}

// Runs one libjpeg call sequence; returns 0 when it ends, libjpeg's message code when it fails
// (noCode for a failure without one). The longjmp out of libjpeg skips every destructor between
// here and the failure, so step and all it calls hold only trivially destructible objects; a
// C++ exception for the failure is thrown only after this has returned.
template<typename Step>
int runJpegGuarded(JpegErrors &errors, const Step &step, int noCode = -1) noexcept
{
    if (setjmp(errors.jump) != 0)
        return errors.pub.msg_code != 0 ? errors.pub.msg_code : noCode;
    step();
    return 0;
}

} // namespace picture
