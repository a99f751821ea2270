function(zuv_strict_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wformat=2 -Werror)
    if(ZUV_SANITIZE)
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined -fsanitize-recover=nonnull-attribute)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
        target_compile_definitions(${target} PUBLIC ZUV_SANITIZE=1)
        # The instrumentation makes GCC's bounds analysis follow paths that cannot run, such as a
        # read past the shared byte of an empty QByteArray after its size was checked.
        target_compile_options(${target} PRIVATE -Wno-array-bounds)
        get_target_property(target_type ${target} TYPE)
        if(target_type STREQUAL "EXECUTABLE")
            target_link_libraries(${target} PRIVATE zuvsanitizerdefaults)
        endif()
    endif()
    if(ZUV_FUZZ)
        # Coverage for libFuzzer in all of our code; only the fuzz targets link its main.
        target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined
            -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()

# Every program of the sanitizer build (the tests, their discovery runs and the programs they
# start) gets the same sanitizer defaults, without depending on the caller's environment.
if(ZUV_SANITIZE)
    add_library(zuvsanitizerdefaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer-defaults.c)
    target_compile_definitions(zuvsanitizerdefaults PRIVATE
        ZUV_UBSAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/ubsan.supp")
endif()
