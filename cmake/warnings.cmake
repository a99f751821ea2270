function(zuv_strict_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wformat=2 -Werror)
    if(ZUV_SANITIZE)
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
        # The instrumentation makes GCC's bounds analysis follow paths that cannot run, such as a
        # read past the shared byte of an empty QByteArray after its size was checked.
        target_compile_options(${target} PRIVATE -Wno-array-bounds)
    endif()
    if(ZUV_FUZZ)
        # Coverage for libFuzzer in all of our code; only the fuzz targets link its main.
        target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined
            -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()
